#include "turn_fixture.h"

#include "core/platform/debug_output.h"
#include "features/agent/chat/chat_archive.h"
#include "features/agent/chat/chat_cards.h"
#include "features/storage/store_notice.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

using namespace quillory;
using namespace quillory::testing;

namespace {

Json ev(const char* text) { return json::parse(text); }

TurnRecord aTurn(const QString& id, const QString& prompt)
{
    TurnRecord turn;
    turn.id = id;
    turn.prompt = prompt;
    turn.startedAt = DateTime::now();
    turn.endedAt = turn.startedAt.addMillis(1000);
    return turn;
}

QByteArray bytesOf(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

// Two hundred threads of many messages after a restart: building the
// controller reads none of them; the open thread's archive comes first,
// then the others in the workspace's order, each whole and writing nothing.
TEST_F(TurnTest, ARestartReadsTheArchivesOnAWorkerTheOpenThreadFirst)
{
    constexpr int kThreads = 200;
    constexpr int kMessages = 60;
    ChatArchive archive(store);
    const DateTime at = DateTime::now();
    for (int t = 0; t < kThreads; ++t) {
        const QString id = QStringLiteral("t%1").arg(t);
        addThread(id, false);
        std::vector<ChatMessage> messages;
        for (int m = 0; m < kMessages; ++m)
            messages.push_back(ChatCards::say(m % 2 ? ChatAuthor::agent() : ChatAuthor::user(),
                QStringLiteral("%1 messaggio %2").arg(id).arg(m), at.addMillis(m), QStringLiteral("%1-m%2").arg(id).arg(m)));
        archive.write(id, messages, {aTurn("turn-" + id, "richiesta " + id)});
    }
    ws.activeThread = "t150";
    const QByteArray openFile = bytesOf(chatFile("t150"));

    awaitArchives = false;
    start();
    QStringList arrived;
    Subscription arrivals = container->listen(agentProvider, [&](const Ptr<AgentState>*, const Ptr<AgentState>& next) {
        for (auto it = next->byThread().begin(); it != next->byThread().end(); ++it)
            if (!it.value()->turns.isEmpty() && !arrived.contains(it.key()))
                arrived << it.key();
    });
    AgentController& c = controller();
    EXPECT_TRUE(c.restoring("t150"));
    EXPECT_TRUE(c.restoring("t0"));
    EXPECT_TRUE(container->read(agentProvider)->byThread().isEmpty()) << "nothing was read while building";

    ASSERT_TRUE(waitUntil([&] { return !c.restoring("t150"); }));
    EXPECT_EQ(c.chatFor("t150")->size(), kMessages);
    ASSERT_TRUE(waitUntil([&] { return !c.restoring(); }, 20000));

    QStringList expected{"t150"};
    for (int t = 0; t < kThreads; ++t)
        if (t != 150)
            expected << QStringLiteral("t%1").arg(t);
    EXPECT_EQ(arrived, expected);
    for (int t = 0; t < kThreads; ++t) {
        const QString id = QStringLiteral("t%1").arg(t);
        const auto chat = c.chatFor(id);
        ASSERT_EQ(chat->size(), kMessages) << id.toStdString();
        EXPECT_EQ(chat->messages().back().text, QStringLiteral("%1 messaggio %2").arg(id).arg(kMessages - 1));
        EXPECT_EQ(state(id)->turns.size(), 1);
        EXPECT_FALSE(c.savePending(id)) << "restoring writes nothing";
    }
    EXPECT_EQ(bytesOf(chatFile("t150")), openFile);
}

// A thread the user reaches while its archive is still being read: what
// the archive holds and what came since both stay, on screen, on disk and
// after another restart, whichever way the thread was used; a thread
// cleared or deleted meanwhile does not get the late archive back.
TEST_F(TurnTest, AThreadUsedWhileItsArchiveIsReadKeepsTheArchiveAndWhatCameSince)
{
    // The lines of the archive on disk as transcript() gives them, "-" for none.
    auto onDisk = [this] {
        std::optional<Json> payload = store->readChat("t1");
        if (!payload)
            return QStringList{"-"};
        QStringList out;
        for (const ChatMessage& m : ChatArchive::fromJson(*payload).messages)
            out << lineOf(m);
        return out;
    };
    const QStringList archived{"user:Prima domanda", "agent:Prima risposta"};
    const QStringList stopped{"user:Ancora?", "card:progress:rejected", "agent:_Interrotto._"};
    const QStringList answered{"user:Ancora?", "card:progress:done", "agent:Seconda risposta"};
    struct Case {
        const char* name;
        // Runs before the event loop turns again, so before the archive came.
        std::function<void(bool& ended)> act;
        QStringList transcript; // once the archive came and every turn ended
        QStringList onDisk;     // the thread's archive after its quiet time ("-": none)
        int runs;               // run requests made
        int turns;              // finished turns in the thread's state
    };
    const QList<Case> cases{
        {"opened", [this](bool& ended) {
             controller().chatFor("t1");
             ended = true;
         },
            archived, archived, 0, 1},
        {"flushed while still empty", [this](bool& ended) {
             controller().chatFor("t1");
             controller().flush();
             ended = true;
         }, archived, archived, 0, 1},
        {"prompt sent", [this](bool& ended) { sendInBackground("t1", "Ancora?", ended); },
            archived + answered, archived + answered, 1, 1},
        {"note added", [this](bool& ended) {
             controller().chatFor("t1")->add(ChatCards::say(ChatAuthor::agent(), "Nota", DateTime::now(), "n1"));
             ended = true;
         }, archived + QStringList{"agent:Nota"}, archived + QStringList{"agent:Nota"}, 0, 1},
        {"note added and saved at once", [this, &onDisk, &archived](bool& ended) {
             controller().chatFor("t1")->add(ChatCards::say(ChatAuthor::agent(), "Nota", DateTime::now(), "n1"));
             controller().flush();
             EXPECT_EQ(onDisk(), archived + QStringList{"agent:Nota"}) << "the archive read then, not written over";
             ended = true;
         }, archived + QStringList{"agent:Nota"}, archived + QStringList{"agent:Nota"}, 0, 1},
        {"prompt stopped", [this](bool& ended) {
             sendInBackground("t1", "Ancora?", ended);
             controller().cancel("t1");
         }, archived + stopped, archived + stopped, 0, 1},
        {"cleared", [this](bool& ended) {
             controller().clearConversation("t1");
             ended = true;
         },
            {}, {}, 0, 0},
        {"deleted with a prompt waiting", [this](bool& ended) {
             sendInBackground("t1", "Ancora?", ended);
             controller().deleteChat("t1");
         }, stopped, {"-"}, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        container.reset();
        ws.threads.clear();
        addThread("t1", false);
        const DateTime at = DateTime::now().addMillis(-60000);
        ChatArchive(store).write("t1",
            {ChatCards::say(ChatAuthor::user(), "Prima domanda", at, "u1"),
                ChatCards::say(ChatAuthor::agent(), "Prima risposta", at.addMillis(1), "a1")},
            {aTurn("turn1", "Prima domanda")});
        script("t1", Json::array({ev(R"({"type":"text","text":"Seconda risposta"})"), ev(R"({"type":"done"})")}));
        const qsizetype runsBefore = service.requests("/v1/agent/runs").size();

        awaitArchives = false;
        start();
        bool ended = false;
        c.act(ended);

        awaitArchives = true;
        ASSERT_TRUE(waitUntil([&] { return ended && !controller().restoring() && !state("t1")->busy(); }));
        EXPECT_EQ(transcript("t1"), c.transcript);
        EXPECT_EQ(state("t1")->turns.size(), c.turns);
        EXPECT_EQ(service.requests("/v1/agent/runs").size() - runsBefore, c.runs);
        if (c.runs > 0) {
            EXPECT_EQ(service.requests("/v1/agent/runs").last().json()["history"],
                json::parse(R"([{"role":"user","text":"Prima domanda"},{"role":"assistant","text":"Prima risposta"}])"))
                << "the turn carries the archived conversation";
        }
        scheduler.advance(300);
        EXPECT_EQ(onDisk(), c.onDisk);

        if (ws.threads.contains("t1")) {
            start();
            EXPECT_EQ(transcript("t1"), c.onDisk) << "a restart finds what was saved";
        }
    }
}

// What the worker finds in the data folder reaches the user as a read on
// the interface thread would: a damaged archive is set aside with its debug
// line and the thread starts empty; an archive of a newer format stops every
// write, with its notice.
TEST_F(TurnTest, WhatTheWorkerFindsInTheArchivesReachesTheApplicationsStore)
{
    addThread("t1", false);
    addThread("t2", false);
    store->writeChat("t1", json::parse(R"({"messages":{"not":"a list"},"turns":[]})"));
    QDir().mkpath(QFileInfo(chatFile("t2")).path());
    QFile newer(chatFile("t2"));
    ASSERT_TRUE(newer.open(QIODevice::WriteOnly));
    newer.write(R"({"version":2,"messages":[],"turns":[]})");
    newer.close();

    QStringList lines;
    ScopedDebugCapture capture([&](const QString& line) { lines << line; });
    awaitArchives = false;
    start();
    auto chat = controller().chatFor("t1");
    ASSERT_TRUE(waitUntil([&] { return !controller().restoring(); }));

    EXPECT_TRUE(chat->isEmpty());
    EXPECT_FALSE(QFile::exists(chatFile("t1")));
    EXPECT_EQ(QDir(QFileInfo(chatFile("t1")).path()).entryList({"t1.json.corrupt-*"}).size(), 1);
    EXPECT_TRUE(lines.filter(QRegularExpression("^Quillory: chat t1 unreadable: .+")).size() == 1) << lines.join('\n').toStdString();

    EXPECT_TRUE(store->newerData());
    ASSERT_TRUE(store->notices().value());
    EXPECT_TRUE(std::dynamic_pointer_cast<const NewerDataNotice>(store->notices().value()));
    chat->add(ChatCards::say(ChatAuthor::user(), "Di nuovo", DateTime::now(), "u9"));
    scheduler.advance(300);
    EXPECT_FALSE(QFile::exists(chatFile("t1"))) << "a folder with newer data is not written";
}

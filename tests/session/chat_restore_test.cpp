#include "turn_fixture.h"

#include "core/platform/debug_output.h"
#include "features/agent/chat/chat_archive.h"
#include "features/agent/chat/chat_cards.h"
#include "features/storage/store_notice.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QRegularExpression>

#include <sys/inotify.h>
#include <unistd.h>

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

// What is done to the archive files of a folder, as the kernel reports it:
// "read:t1" for a file opened for reading and closed, "write:t1" for one
// written or renamed into place.
class ArchiveFiles {
public:
    explicit ArchiveFiles(const QString& folder)
    {
        fd_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (fd_ >= 0)
            // Opens are watched too, though not reported: the kernel folds an
            // event into the same one queued just before it, so two reads in a
            // row would otherwise count as one.
            inotify_add_watch(fd_, QFile::encodeName(folder).constData(),
                IN_OPEN | IN_CLOSE_NOWRITE | IN_CLOSE_WRITE | IN_MOVED_TO);
    }
    ~ArchiveFiles()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    bool watching() const { return fd_ >= 0; }

    // What happened since the last call, in order, one space between.
    std::string take()
    {
        QStringList out;
        alignas(inotify_event) char buffer[16384];
        for (;;) {
            const ssize_t n = ::read(fd_, buffer, sizeof buffer);
            if (n <= 0)
                return out.join(u' ').toStdString();
            for (ssize_t at = 0; at < n;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                at += ssize_t(sizeof(inotify_event) + event->len);
                const QString name = event->len ? QFile::decodeName(event->name) : QString();
                if (!name.endsWith(QLatin1String(".json")) || (event->mask & IN_OPEN))
                    continue;
                out << (event->mask & IN_CLOSE_NOWRITE ? "read:" : "write:") + name.chopped(5);
            }
        }
    }

private:
    int fd_ = -1;
};

// Lets the event loop run for a while, so that a read started meanwhile has come.
void idle(int ms)
{
    waitUntil([] { return false; }, ms);
}

} // namespace

// Two hundred threads of many messages after a restart: building the
// controller reads nothing, the open thread's archive is read on a worker
// and no other; another thread's archive is read, once, when the thread is
// opened or a prompt is sent in it. A save and another restart leave every
// archive nobody used as it was on disk, byte for byte.
TEST_F(TurnTest, ARestartReadsOnlyTheOpenThreadsArchiveAndAnotherWhenItIsUsed)
{
    constexpr int kThreads = 200;
    constexpr int kMessages = 60;
    ChatArchive archive(store);
    const DateTime at = DateTime::now().addMillis(-60000);
    QStringList ids;
    for (int t = 0; t < kThreads; ++t) {
        const QString id = QStringLiteral("t%1").arg(t);
        ids << id;
        addThread(id, false);
        std::vector<ChatMessage> messages;
        for (int m = 0; m < kMessages; ++m)
            messages.push_back(ChatCards::say(m % 2 ? ChatAuthor::agent() : ChatAuthor::user(),
                QStringLiteral("%1 messaggio %2").arg(id).arg(m), at.addMillis(m), QStringLiteral("%1-m%2").arg(id).arg(m)));
        archive.write(id, messages, {aTurn("turn-" + id, "richiesta " + id)});
    }
    ws.activeThread = "t150";
    QMap<QString, QByteArray> before;
    for (const QString& id : ids)
        before.insert(id, bytesOf(chatFile(id)));
    ArchiveFiles files(QFileInfo(chatFile("t0")).path());
    ASSERT_TRUE(files.watching());
    script("t9", Json::array({ev(R"({"type":"text","text":"Risposta nuova"})"), ev(R"({"type":"done"})")}));

    awaitArchives = false;
    start();
    AgentController& c = controller();
    EXPECT_TRUE(container->read(agentProvider)->byThread().isEmpty()) << "nothing was read while building";
    EXPECT_TRUE(c.restoring("t150"));
    ASSERT_TRUE(waitUntil([&] { return !c.restoring("t150"); }));
    idle(200);
    EXPECT_EQ(files.take(), "read:t150");
    EXPECT_FALSE(c.restoring()) << "nothing else is being read";
    EXPECT_EQ(c.chatFor("t150")->size(), kMessages);
    EXPECT_EQ(state("t150")->turns.size(), 1);
    EXPECT_TRUE(c.restoring("t7"));
    EXPECT_TRUE(state("t7")->turns.isEmpty());

    // Opened, and opened again while its archive is on the worker: one read.
    auto opened = c.chatFor("t7");
    EXPECT_TRUE(c.restoring());
    c.chatFor("t7");
    ASSERT_TRUE(waitUntil([&] { return !c.restoring("t7"); }));
    idle(100);
    EXPECT_EQ(files.take(), "read:t7");
    ASSERT_EQ(opened->size(), kMessages);
    EXPECT_EQ(opened->messages().back().text, QStringLiteral("t7 messaggio %1").arg(kMessages - 1));
    EXPECT_EQ(state("t7")->turns.size(), 1);
    EXPECT_FALSE(c.savePending("t7")) << "restoring writes nothing";

    // A prompt in a thread never opened: its archive is read, and the turn carries it.
    awaitTask(c.send("t9", "Ancora?"));
    const Json history = service.requests("/v1/agent/runs").last().json()["history"];
    ASSERT_TRUE(history.is_array() && !history.empty());
    EXPECT_EQ(history.front()["text"], "t9 messaggio 0");
    EXPECT_EQ(history.back()["text"], QStringLiteral("t9 messaggio %1").arg(kMessages - 1).toStdString());
    EXPECT_EQ(files.take(), "read:t9");
    EXPECT_EQ(transcript("t9").size(), kMessages + 3); // prompt, progress card, reply

    // A save writes the thread that changed and no archive nobody used.
    c.flush();
    scheduler.advance(300);
    const QStringList saved = QString::fromStdString(files.take()).split(u' ', Qt::SkipEmptyParts);
    EXPECT_TRUE(saved.contains("write:t9")) << saved.join(' ').toStdString();
    for (const QString& line : saved) {
        EXPECT_TRUE(line == "write:t9" || line == "write:t7" || line == "write:t150") << line.toStdString();
    }

    start();
    ASSERT_TRUE(waitUntil([&] { return !controller().restoring("t150"); }));
    idle(200);
    EXPECT_EQ(files.take(), "read:t150") << "the restart reads the open thread only";
    for (const QString& id : ids) {
        if (id != "t7" && id != "t9" && id != "t150") {
            EXPECT_EQ(bytesOf(chatFile(id)), before.value(id)) << id.toStdString();
        }
    }
    awaitArchives = true;
    EXPECT_EQ(transcript("t9").size(), kMessages + 3) << "the used thread was saved whole";
    EXPECT_EQ(transcript("t9").last(), "agent:Risposta nuova");
}

// A thread the user reaches while its archive is still being read (read
// from the start as the open thread, or since this very use): what the
// archive holds and what came since both stay, on screen, on disk and after
// another restart, whichever way the thread was used; a thread cleared or
// deleted meanwhile does not get the late archive back.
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
    for (const bool open : {true, false}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            SCOPED_TRACE(open ? "the open thread" : "a thread not open at the start");
            container.reset();
            ws.threads.clear();
            ws.activeThread = open ? std::optional<QString>("t1") : std::nullopt;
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
}

// What the worker finds in the data folder, once the threads are used,
// reaches the user as a read on the interface thread would: a damaged
// archive is set aside with its debug line and the thread starts empty; an
// archive of a newer format stops every write, with its notice.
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
    controller().chatFor("t2");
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

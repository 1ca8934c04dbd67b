/*
 * Drives the agent controller through the operations on a whole thread (saving, clearing, logging,
 * restoring, adding cards, deleting) and checks what reaches the chat, the session state and the
 * archive file. Time comes from the fixture's scheduler: a change to a chat arms a save that runs
 * after 300 ms of quiet, so a test has to advance the scheduler or call flush before it looks at
 * the file. Chats are saved only for threads registered with addThread.
 */
#include "turn_fixture.h"

#include "features/agent/chat/chat_cards.h"
#include "l10n/card_types.h"

#include <QFile>
#include <QFileInfo>

using namespace quillory;
using namespace quillory::testing;

namespace {

// The number of times the thread's archive file was (re)written, seen
// through its modification stamp and content.
struct ArchiveWatch {
    QString path;
    QByteArray last;
    int writes = 0;
    // Compares only the bytes: a rewrite with the same content is not counted, and two writes
    // between polls count once. A file that cannot be opened leaves the count as it is.
    void poll()
    {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly))
            return;
        const QByteArray now = f.readAll();
        if (now != last) {
            ++writes;
            last = now;
        }
    }
};

} // namespace

TEST_F(TurnTest, ChatSaveWaitsForQuietAndFlushWritesAtOnce)
{
    addThread("t1", false);
    auto transcript = chat("t1");
    ArchiveWatch file;
    file.path = chatFile("t1");
    // Ten messages 100 ms apart span a full second. A timer that was not restarted by each change
    // would fire at 300 ms, inside this loop.
    for (int i = 0; i < 10; ++i) {
        transcript->add(ChatCards::say(ChatAuthor::agent(), QStringLiteral("nota %1").arg(i),
            DateTime::now(), QStringLiteral("a%1").arg(i)));
        scheduler.advance(100);
        file.poll();
    }
    EXPECT_EQ(file.writes, 0) << "every change postpones the save";
    // The last message is already 100 ms old: 199 more make 299, one short of the delay, and the
    // next step reaches 300.
    scheduler.advance(199);
    file.poll();
    EXPECT_EQ(file.writes, 0);
    scheduler.advance(1);
    file.poll();
    EXPECT_EQ(file.writes, 1);

    transcript->add(ChatCards::say(ChatAuthor::agent(), "dopo", DateTime::now(), "a99"));
    EXPECT_TRUE(controller().savePending("t1"));
    controller().flush();
    file.poll();
    EXPECT_EQ(file.writes, 2);
    EXPECT_FALSE(controller().savePending("t1")) << "flush cancels the pending timer";
    scheduler.advance(1000);
    file.poll();
    EXPECT_EQ(file.writes, 2);

    // The draft and threads the workspace no longer has are never written.
    chat("_draft")->add(ChatCards::say(ChatAuthor::user(), "bozza", DateTime::now(), "u1"));
    // This id was never given to addThread. Both ways to the disk are tried below, the timer and
    // the flush.
    chat("gone")->add(ChatCards::say(ChatAuthor::user(), "perso", DateTime::now(), "u2"));
    scheduler.advance(300);
    controller().flush();
    EXPECT_FALSE(QFile::exists(chatFile("_draft")));
    EXPECT_FALSE(QFile::exists(chatFile("gone")));
}

TEST_F(TurnTest, ClearConversationOnlyWhenNotBusy)
{
    addThread("t1", false);
    chat("t1")->add(ChatCards::say(ChatAuthor::user(), "ciao", DateTime::now(), "u1"));
    controller().log("t1", "request", "ciao");
    controller().updateSession("t1", [](const SessionState& s) {
        return s.copyWith({.phase = AgentPhase::waiting, .turns = QList<TurnRecord>{TurnRecord{}}});
    });
    // The waiting phase counts as busy, so the call changes nothing: the message and the turn both
    // stay.
    controller().clearConversation("t1");
    EXPECT_EQ(chat("t1")->messages().size(), 1u);
    EXPECT_EQ(state("t1")->turns.size(), 1);

    controller().updateSession("t1", [](const SessionState& s) { return s.copyWith({.phase = AgentPhase::error}); });
    // Lets the save of the old message run first, so the empty array read at the end comes from a
    // save made after the clear.
    scheduler.advance(300);
    controller().clearConversation("t1");
    EXPECT_TRUE(chat("t1")->messages().empty());
    // Compares pointers: the session goes back to the shared initial state object, which drops the
    // turns, the log and the error phase together.
    EXPECT_EQ(state("t1").get(), SessionState::initial().get());
    scheduler.advance(300);
    auto saved = store->readChat("t1");
    ASSERT_TRUE(saved);
    EXPECT_EQ((*saved)["messages"], Json::array()) << "the emptied archive is written";
}

TEST_F(TurnTest, LogKeepsTheNewest500AndFormsItsData)
{
    // 501 entries, "0" to "500", are one over the limit, so just the oldest falls out and "1"
    // becomes the first.
    for (int i = 0; i < 501; ++i)
        controller().log("t1", "status", QString::number(i));
    const auto& log = state("t1")->log;
    ASSERT_EQ(log.size(), 500);
    EXPECT_EQ(log.first().message, "1");
    EXPECT_EQ(log.last().message, "500");

    controller().log("t1", "text", "a", Json("testo \"così\""));
    controller().log("t1", "ui", "b", Json{{"k", 1}});
    controller().log("t1", "done", "c");
    const auto& tail = state("t1")->log;
    // A JSON string is kept as its plain text, without outer quotes or escapes. An object becomes
    // JSON indented by two spaces, and an entry logged without data has none.
    EXPECT_EQ(tail[tail.size() - 3].data, QStringLiteral("testo \"così\""));
    EXPECT_EQ(tail[tail.size() - 2].data, QStringLiteral("{\n  \"k\": 1\n}"));
    EXPECT_FALSE(tail.last().data);
}

TEST_F(TurnTest, RestoreRaisesTheClockAboveTheNewestMessage)
{
    addThread("t1", false);
    addThread("t2", false);
    store->writeChat("t1", json::parse(R"({"messages":[{"text":"dal futuro","user":"agent",)"
                                       R"("createdAt":"2099-01-01T10:00:00.000","isMarkdown":true,"props":{"id":"a5"}}]})"));
    start();
    EXPECT_EQ(chat("t1")->messages().size(), 1u);
    EXPECT_EQ(state("t1").get(), SessionState::initial().get()) << "messages without turns: the default state";
    // Sent in the other thread to show that both chats share one clock: the prompt is stamped
    // 10:00:00.001 of the stored day, not the present time.
    awaitTask(controller().send("t2", "Ciao"));
    const DateTime future = *DateTime::parseIso8601(u"2099-01-01T10:00:00.000");
    EXPECT_EQ(chat("t2")->messages().front().createdAt, future.addMillis(1));
}

TEST_F(TurnTest, UnknownCardTypesAndPinnedCards)
{
    addThread("t1");
    const QString docId = ws.boundDocument.value("t1");
    controller().addComponent("t1", "hologram", Json{{"x", 1}});
    EXPECT_TRUE(chat("t1")->messages().empty());
    EXPECT_EQ(state("t1")->log.last().kind, "error");
    EXPECT_EQ(state("t1")->log.last().message, "Componente sconosciuto «hologram» ignorato");

    // The same document is passed three times with different props: an id that names no document
    // prevents pinning, props without a version get the passed document's, and a version already
    // present is kept.
    controller().addComponent("t1", "document_card", Json{{"documentId", "missing"}}, ws.documents.value(docId));
    controller().addComponent("t1", "pdf_page", Json{{"page", 1}}, ws.documents.value(docId));
    controller().addComponent("t1", "document_outline", Json{{"snapshot", "kept@1"}}, ws.documents.value(docId));
    const auto& messages = chat("t1")->messages();
    ASSERT_EQ(messages.size(), 3u);
    EXPECT_FALSE(messages[0].resultData()->contains("snapshot")) << "a named document that does not exist";
    EXPECT_EQ((*messages[1].resultData())["snapshot"], json::toStd(versionKey(*ws.documents.value(docId))));
    EXPECT_EQ((*messages[2].resultData())["snapshot"], "kept@1");
}

// Every card type the agent may send, added with no version of its own: the
// ones that show a document pin the version it had when the card came, so a
// later edit does not change what they show; the others carry no version.
TEST_F(TurnTest, EveryCardTypePinsTheDocumentVersionOnlyWhenItShowsTheDocument)
{
    // Written out here instead of being read from the table, so that the two can disagree and fail
    // the test.
    const QStringList showsTheDocument = {"pdf_page", "document_card", "document_outline"};
    addThread("t1");
    const DocumentPtr document = ws.documents.value(ws.boundDocument.value("t1"));
    const std::string version = json::toStd(versionKey(*document));
    QStringList seen;
    for (const CardType& type : cardTypeTable()) {
        const QString name = type.name.toString();
        seen << name;
        const std::size_t before = chat("t1")->messages().size();
        controller().addComponent("t1", name, Json{{"title", "x"}}, document);
        const auto& messages = chat("t1")->messages();
        ASSERT_EQ(messages.size(), before + 1) << name.toStdString();
        const Json& props = *messages.back().resultData();
        if (showsTheDocument.contains(name)) {
            EXPECT_EQ(props.value("snapshot", ""), version) << name.toStdString() << " shows the live document";
            EXPECT_EQ(props.value("documentId", ""), json::toStd(document->id())) << name.toStdString();
        } else {
            EXPECT_FALSE(props.contains("snapshot")) << name.toStdString() << " pins a version it never shows";
        }
    }
    // The loop above visits only names in the table; a name that had left it would otherwise go
    // unchecked without a failure.
    for (const QString& name : showsTheDocument)
        EXPECT_TRUE(seen.contains(name)) << name.toStdString() << " is no longer a card type";
}

TEST_F(TurnTest, DeleteChatStopsTheRunAndForgetsTheThread)
{
    addThread("t1");
    // The stall holds the reply open, so the send cannot finish by itself and "ended" turns true
    // only because the deletion stops the run.
    script("t1", Json::array({Json{{"type", "text"}, {"text", "x"}}, Json{{"stall", true}}}));
    bool ended = false;
    sendInBackground("t1", "Vai", ended);
    ASSERT_TRUE(waitUntil([&] { return chat("t1")->messages().size() >= 3; }));
    controller().deleteChat("t1");
    ASSERT_TRUE(waitUntil([&] { return ended; }));
    EXPECT_TRUE(ws.calls.contains("delete:t1"));
    EXPECT_TRUE(waitUntil([&] { return !service.requests("/v1/sessions/t1/attachments").isEmpty(); }))
        << "the case file is deleted on the service";
    // Gives both the timer and an explicit flush the chance to write the file again.
    scheduler.advance(1000);
    controller().flush();
    EXPECT_FALSE(QFile::exists(chatFile("t1"))) << "no archive is written for a deleted thread";
}

// A long thread's archive is read from its end: its latest messages are in
// place first and the earlier ones come after. Whatever the user does in
// between must end as if the archive had been read whole before it.
#include "turn_fixture.h"

#include "core/async/async.h"
#include "core/platform/debug_output.h"
#include "features/agent/chat/chat_archive.h"
#include "features/agent/chat/chat_cards.h"
#include "features/agent/session/chat_preload.h"
#include "features/agent/session/conversation_history.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSemaphore>
#include <QtConcurrent>

#include <set>

#include <sys/stat.h>

using namespace quillory;
using namespace quillory::testing;

namespace {

constexpr int kArchived = 250;
// Above every id the clock hands out today: the clock went back since the
// first message was written.
constexpr std::int64_t kFirstId = 9'000'000'000'000'000;

// Holds every worker of the background pool, so that the earlier messages,
// queued once the latest are in place, wait until the test lets them come.
class HeldWorkers {
public:
    ~HeldWorkers() { release(); }

    void hold()
    {
        QThreadPool* pool = backgroundPool();
        count_ = pool->maxThreadCount();
        for (int i = 0; i < count_; ++i)
            (void)QtConcurrent::run(pool, [gate = gate_] {
                gate->started.release();
                gate->open.acquire();
            });
        gate_->started.acquire(count_);
    }
    void release()
    {
        gate_->open.release(std::exchange(count_, 0));
    }
    bool holding() const { return count_ > 0; }

private:
    struct Gate {
        QSemaphore started;
        QSemaphore open;
    };
    std::shared_ptr<Gate> gate_ = std::make_shared<Gate>();
    int count_ = 0;
};

std::string lines(const QStringList& list) { return list.join(u'\n').toStdString(); }

// The file's inode: a write puts a new file in place.
ino_t inodeOf(const QString& path)
{
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_ino : 0;
}

QByteArray bytesAt(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

std::vector<ChatMessage> longThread()
{
    const DateTime at = DateTime::now().addMillis(-600000);
    std::vector<ChatMessage> out;
    for (int i = 0; i < kArchived; ++i) {
        const QString id = i == 0 ? QStringLiteral("m%1").arg(kFirstId) : QStringLiteral("m%1").arg(i);
        out.push_back(ChatCards::say(i % 2 ? ChatAuthor::agent() : ChatAuthor::user(),
                                     QStringLiteral("messaggio %1").arg(i), at.addMillis(i), id));
    }
    return out;
}

class LatestFirstRestoreTest : public TurnTest {
protected:
    // A restart over a thread of many messages; returns once its latest
    // messages are in place and the earlier ones are held back.
    // Preloaded: read before the controller is built, as the program reads
    // the open thread's archive before its first frame.
    void startHeld(bool preloaded = false)
    {
        awaitArchives = false;
        start();
        if (preloaded) {
            container->read(chatPreloadProvider)->put(readChatForPreload(store->root(), "t1", store->options()));
            workers.hold();
            chat_ = controller().chatFor("t1");
            ASSERT_TRUE(controller().restoringEarlier("t1")) << "the latest messages are in place at once";
            return;
        }
        chat_ = controller().chatFor("t1");
        QObject::connect(chat_.get(), &ChatTranscript::prepended, chat_.get(), [this] {
            if (!workers.holding() && controller().restoringEarlier("t1"))
                workers.hold();
        });
        ASSERT_TRUE(waitUntil([&] { return workers.holding(); })) << "the latest messages did not come first";
    }
    // Lets the earlier messages come, and every turn end.
    void releaseAndSettle(const bool& ended)
    {
        workers.release();
        ASSERT_TRUE(waitUntil([&] { return !controller().restoring(); })) << "the earlier messages did not come";
        awaitArchives = true;
        ASSERT_TRUE(waitUntil([&] { return ended && !controller().restoring() && !state("t1")->busy(); }));
    }

    QStringList linesOnDisk()
    {
        std::optional<Json> payload = store->readChat("t1");
        if (!payload)
            return {"-"};
        QStringList out;
        for (const ChatMessage& m : ChatArchive::fromJson(*payload).messages)
            out << lineOf(m);
        return out;
    }

    HeldWorkers workers;
    std::shared_ptr<ChatTranscript> chat_;
};

} // namespace

TEST_F(LatestFirstRestoreTest, WhatTheUserDoesBeforeTheEarlierMessagesCameEndsAsWithTheWholeArchive)
{
    const std::vector<ChatMessage> archivedMessages = longThread();
    QStringList archived;
    for (const ChatMessage& m : archivedMessages)
        archived << lineOf(m);
    const QStringList latest = archived.mid(kArchived - AgentController::kLatestMessages);
    const QStringList answered{"user:Ancora?", "card:progress:done", "agent:Seconda risposta"};
    const QStringList stopped{"user:Ancora?", "card:progress:rejected", "agent:_Interrotto._"};
    Json history = Json::array();
    for (const AgentTurn& turn : recentConversation(archivedMessages))
        history.push_back(turn.toJson());

    struct Case {
        const char* name;
        // Runs while the earlier messages are held back.
        std::function<void(bool& ended)> act;
        QStringList meanwhile;  // the transcript then
        QStringList transcript; // once everything came and every turn ended
        QStringList onDisk;     // after the quiet time ("-": none)
        int runs;
    };
    const QList<Case> cases{
        {"opened and left alone", [](bool& ended) { ended = true; }, latest, archived, archived, 0},
        {"saved at once with nothing new", [this](bool& ended) {
             controller().flush();
             ended = true;
         }, latest, archived, archived, 0},
        {"prompt sent", [this](bool& ended) { sendInBackground("t1", "Ancora?", ended); },
         latest + QStringList{"user:Ancora?", "card:progress:running"}, archived + answered, archived + answered, 1},
        {"prompt stopped", [this](bool& ended) {
             sendInBackground("t1", "Ancora?", ended);
             controller().cancel("t1");
         }, latest + stopped, archived + stopped, archived + stopped, 0},
        {"note added and saved at once", [this](bool& ended) {
             chat_->add(ChatCards::say(ChatAuthor::agent(), "Nota", DateTime::now(), controller().clock()->id(u"n")));
             controller().flush();
             ended = true;
         }, archived + QStringList{"agent:Nota"}, archived + QStringList{"agent:Nota"}, archived + QStringList{"agent:Nota"}, 0},
        {"cleared", [this](bool& ended) {
             controller().clearConversation("t1");
             ended = true;
         }, {}, {}, {}, 0},
        {"deleted with a prompt waiting", [this](bool& ended) {
             sendInBackground("t1", "Ancora?", ended);
             controller().deleteChat("t1");
         }, latest + stopped, latest + stopped, {"-"}, 0},
    };
    for (const bool preloaded : {false, true})
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SCOPED_TRACE(preloaded ? "read before the controller was built" : "read by the controller");
        container.reset();
        ws.threads.clear();
        ws.activeThread = "t1";
        addThread("t1", false);
        ChatArchive(store).write("t1", archivedMessages, {});
        const QByteArray written = bytesAt(chatFile("t1"));
        const ino_t writtenInode = inodeOf(chatFile("t1"));
        script("t1", Json::array({json::parse(R"({"type":"text","text":"Seconda risposta"})"), json::parse(R"({"type":"done"})")}));
        const qsizetype runsBefore = service.requests("/v1/agent/runs").size();

        startHeld(preloaded);
        bool ended = false;
        c.act(ended);
        // The event loop turns meanwhile; nothing that needs the whole
        // conversation goes ahead without it.
        waitUntil([] { return false; }, 50);
        QStringList meanwhile;
        for (const ChatMessage& m : chat_->messages())
            meanwhile << lineOf(m);
        EXPECT_EQ(lines(meanwhile), lines(c.meanwhile));
        EXPECT_EQ(service.requests("/v1/agent/runs").size(), runsBefore) << "no turn before the whole conversation is there";

        releaseAndSettle(ended);
        EXPECT_EQ(lines(transcript("t1")), lines(c.transcript));
        EXPECT_EQ(service.requests("/v1/agent/runs").size() - runsBefore, c.runs);
        if (c.runs > 0) {
            EXPECT_EQ(service.requests("/v1/agent/runs").last().json()["history"], history)
                << "the turn carries the whole archived conversation";
        }
        // Ids handed out meanwhile stay above the earlier messages' ones,
        // the first of which is above what the clock gives today.
        const std::size_t archivedPart = c.transcript.mid(0, kArchived) == archived ? kArchived
                                         : c.transcript.mid(0, latest.size()) == latest ? std::size_t(latest.size())
                                                                                        : 0;
        for (std::size_t i = archivedPart; i < chat_->messages().size(); ++i) {
            const QString id = chat_->messages()[i].id();
            EXPECT_GT(id.mid(id.lastIndexOf(QRegularExpression("[^0-9]")) + 1).toLongLong(), kFirstId) << id.toStdString();
        }

        scheduler.advance(300);
        EXPECT_EQ(lines(linesOnDisk()), lines(c.onDisk));
        if (c.onDisk == archived) {
            EXPECT_EQ(bytesAt(chatFile("t1")), written);
            EXPECT_EQ(inodeOf(chatFile("t1")), writtenInode) << "nothing new: the archive is not written";
        }
        if (ws.threads.contains("t1")) {
            start();
            EXPECT_EQ(lines(transcript("t1")), lines(c.onDisk)) << "a restart finds what was saved";
        }
    }
}

// An earlier message damaged on disk shows only once it is read: the
// archive is then set aside as a damaged archive read whole is, and the
// thread keeps only what came since the start.
TEST_F(LatestFirstRestoreTest, ADamagedEarlierMessageSetsTheArchiveAsideOnceItIsRead)
{
    addThread("t1", false);
    ws.activeThread = "t1";
    Json payload = ChatArchive::toJson(longThread(), {});
    payload["messages"][3]["text"] = 7;
    store->writeChat("t1", payload);
    script("t1", Json::array({json::parse(R"({"type":"text","text":"Seconda risposta"})"), json::parse(R"({"type":"done"})")}));

    QStringList lines;
    ScopedDebugCapture capture([&](const QString& line) { lines << line; });
    startHeld();
    EXPECT_EQ(chat_->size(), AgentController::kLatestMessages);
    bool ended = false;
    sendInBackground("t1", "Ancora?", ended);
    releaseAndSettle(ended);

    EXPECT_EQ(transcript("t1"), (QStringList{"user:Ancora?", "card:progress:done", "agent:Seconda risposta"}));
    EXPECT_EQ(service.requests("/v1/agent/runs").last().json()["history"], Json::array());
    EXPECT_EQ(QDir(QFileInfo(chatFile("t1")).path()).entryList({"t1.json.corrupt-*"}).size(), 1);
    EXPECT_EQ(lines.filter("chat t1 unreadable").size(), 1) << lines.join('\n').toStdString();
    scheduler.advance(300);
    EXPECT_EQ(linesOnDisk(), transcript("t1"));
}

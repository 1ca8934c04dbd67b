/*
 * Drives the attachment operations against a local service double and checks what the user would
 * see as well as what the service received. Operations act on a host that keeps attachments, logs
 * and one upload queue per thread; each queue sends through a recording client around the real
 * HTTP client, and all queues of a host share the same lanes. Uploads run asynchronously, so a
 * test adds files, acts while they are waiting or in flight, then calls settle() before it reads
 * the final statuses, the client's events and the service's requests.
 */
#include "support/chosen_files.h"
#include "support/memory_vault.h"
#include "features/access/credential_vault.h"
#include "features/access/desktop_credentials.h"
#include "features/agent/attachments/attachment_operations.h"
#include "features/agent/data/http_agent_client.h"
#include "features/agent/data/unavailable_agent_client.h"
#include "l10n/app_localizations.h"
#include "support/agent_service_routes.h"
#include "support/await_task.h"
#include "support/service_double.h"
#include "support/signed_in_service.h"

#include <QFile>
#include <QMap>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "support/qt_print.h"

namespace quillory {
namespace {

using testing::awaitTask;
using testing::RecordedRequest;
using testing::ScriptedReply;
using testing::ServiceDouble;
using testing::spinFor;
using testing::waitUntil;

using testing::ChosenFiles;
using testing::MemoryVault;
using testing::memoryFile;
using testing::memoryFiles;

// The real HTTP client, with every upload's start and end written down, so
// that order and overlap can be checked from the client's side.
class RecordingClient final : public AgentClient {
public:
    explicit RecordingClient(std::shared_ptr<AgentClient> inner) : inner_(std::move(inner)) {}

    std::shared_ptr<AgentEventStream> run(AgentRequest request) override { return inner_->run(std::move(request)); }
    Task<> submitToolResult(QString s, QString c, Json r) override { return inner_->submitToolResult(s, c, r); }
    Task<std::optional<AttachmentCard>> uploadAttachment(QString sessionId, AgentAttachment attachment) override
    {
        // record() is a static coroutine that takes its arguments by value, so the inner client,
        // the session id and the attachment live in its own frame. The recorder is passed as a
        // plain pointer and must therefore outlive the upload; the fixture holds it in a shared
        // pointer.
        return record(this, inner_, sessionId, attachment);
    }
    Task<> deleteAttachment(QString s, QString n) override { return inner_->deleteAttachment(s, n); }
    Task<> deleteCaseFile(QString s) override { return inner_->deleteCaseFile(s); }
    Task<std::optional<SourceDocument>> readSource(QString s, QString n, int p, bool f) override
    {
        return inner_->readSource(s, n, p, f);
    }
    QString displayName() const override { return inner_->displayName(); }
    std::optional<QString> reason() const override { return inner_->reason(); }

    QStringList events;
    int inFlight = 0;
    int maxInFlight = 0;

private:
    static Task<std::optional<AttachmentCard>> record(
        RecordingClient* self, std::shared_ptr<AgentClient> inner, QString sessionId, AgentAttachment attachment)
    {
        const QString what = sessionId + QLatin1Char('/') + attachment.name();
        self->events << QStringLiteral("start ") + what;
        // The counter goes up inside the call to max, so the peak includes the upload that is
        // starting.
        self->maxInFlight = std::max(self->maxInFlight, ++self->inFlight);
        // The exception is kept rather than passed on at once, so that a failed upload also lowers
        // the counter and writes its end event. Without that, one failure would leave inFlight too
        // high and spoil every later peak.
        std::exception_ptr failure;
        std::optional<AttachmentCard> card;
        try {
            card = co_await inner->uploadAttachment(sessionId, attachment);
        } catch (...) {
            failure = std::current_exception();
        }
        --self->inFlight;
        self->events << QStringLiteral("end ") + what;
        if (failure)
            std::rethrow_exception(failure);
        co_return card;
    }
    std::shared_ptr<AgentClient> inner_;
};

// The controller's side as the operations see it: attachments and logs per
// thread, one upload queue per thread over lanes of this test alone.
class TestHost final : public AttachmentHost {
public:
    // A thread that was never set gives an empty list, which lets operations start on a new thread
    // id with no preparation.
    QList<AgentAttachment> attachments(const QString& threadId) const override { return threads.value(threadId); }
    void setAttachments(const QString& threadId, QList<AgentAttachment> list) override
    {
        threads.insert(threadId, std::move(list));
        // Counts every replacement of a list, so a test can show that nothing was reported after a
        // given moment.
        ++changes;
    }
    CaseFileUploads& uploads(const QString& threadId) override
    {
        // The queue is made the first time a thread asks for it. The map holds it by pointer, so
        // the reference returned stays valid while queues for other threads are added.
        auto it = queues.find(threadId);
        if (it == queues.end())
            it = queues.emplace(threadId, std::make_unique<CaseFileUploads>(lanes)).first;
        return *it->second;
    }
    std::shared_ptr<AgentClient> client() override { return agent; }
    Ptr<AppLocalizations> l10n() const override { return strings; }
    void log(const QString& threadId, const QString& kind, const QString& message) override
    {
        logs << threadId + QLatin1Char(' ') + kind + QStringLiteral(": ") + message;
    }

    // One object shared by all the queues of this host, which is what lets the limit on
    // simultaneous uploads hold across threads.
    std::shared_ptr<UploadLanes> lanes = std::make_shared<UploadLanes>();
    std::shared_ptr<AgentClient> agent;
    // Italian strings, on which the expected summaries and log lines depend, such as "1 pagina".
    Ptr<AppLocalizations> strings = lookupAppLocalizations(QStringLiteral("it"));
    QMap<QString, QList<AgentAttachment>> threads;
    std::map<QString, std::unique_ptr<CaseFileUploads>> queues;
    QStringList logs;
    int changes = 0;
};

// The service double with the agent's routes, whose upload answer can be
// delayed and chosen per file name.
class UploadsTest : public ::testing::Test, public testing::SignedInService {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(startService());
        // The handler looks up answers and delayMs when a request arrives, so a test may set them
        // after SetUp as long as it does so before adding files. A name with no answer of its own
        // is reported as a new, readable PDF of one page.
        service.on("POST", QStringLiteral("/v1/sessions/{id}/attachments"), [this](const RecordedRequest& request) {
            const QString name = json::toQString(request.json().value("name", std::string()));
            ScriptedReply reply = answers.contains(name)
                ? answers.value(name)
                : ScriptedReply::json(200, Json{{"name", json::toStd(name)}, {"pages", 1}, {"kind", "PDF"},
                                              {"notes", Json::array()}, {"readable", true}, {"new", true}});
            // A reply that brings its own delay keeps it; the common delay fills in only where
            // there is none.
            if (reply.headDelayMs == 0)
                reply.headDelay(delayMs);
            return reply;
        });
        // The lambda holds its own copy of the strings pointer instead of reaching through the
        // host, because one test lets the host go while an upload is still running.
        http = std::make_shared<HttpAgentClient>(AgentServerConfig(service.baseUrl(), QStringLiteral("key-1")),
            *credentials, [strings = host->strings]() -> const AppLocalizations& { return *strings; });
        recording = std::make_shared<RecordingClient>(http);
        host->agent = recording;
    }

    void TearDown() override { restoreHome(); }

    // Waits until every queue of the host has settled.
    void settle()
    {
        // Waits for the queues one after another, which is enough because each wait lasts until
        // that queue has settled. A host without queues returns at once.
        for (auto& [thread, queue] : host->queues)
            awaitTask(queue->settled());
    }

    QStringList statuses(const QString& threadId) const
    {
        // Indexed by the numeric value of the status, so the words must stay in the order of the
        // AttachmentStatus values.
        static const char* names[] = {"local", "uploading", "ready", "failed"};
        QStringList out;
        for (const AgentAttachment& a : host->threads.value(threadId))
            out << a.name() + QLatin1Char('=') + QString::fromLatin1(names[int(a.status())]);
        return out;
    }

    QStringList uploadedNames() const
    {
        QStringList out;
        for (const RecordedRequest& r : service.requests()) {
            // The session id is the fourth part of the path: /v1/sessions/t1/attachments splits
            // into an empty part, v1, sessions and t1, numbered from 0. The result reads t1/a.pdf,
            // in the order the service received the requests.
            if (r.method == "POST" && r.path.endsWith(QStringLiteral("/attachments")))
                out << r.path.section(QLatin1Char('/'), 3, 3) + QLatin1Char('/') +
                        json::toQString(r.json().value("name", std::string()));
        }
        return out;
    }

    QStringList deletedPaths() const
    {
        QStringList out;
        for (const RecordedRequest& r : service.requests()) {
            if (r.method == "DELETE")
                out << r.path;
        }
        return out;
    }

    QMap<QString, ScriptedReply> answers;
    int delayMs = 0;
    std::shared_ptr<TestHost> host = std::make_shared<TestHost>();
    std::shared_ptr<HttpAgentClient> http;
    std::shared_ptr<RecordingClient> recording;
};

TEST_F(UploadsTest, OneThreadUploadsOneAfterAnotherInTheOrderAdded)
{
    delayMs = 60;
    const LeftOut left = attachments::addFiles(host, QStringLiteral("t1"),
        memoryFiles({QStringLiteral("a.pdf"), QStringLiteral("b.pdf"), QStringLiteral("c.pdf")}));
    EXPECT_TRUE(left.isEmpty());
    // All three show as uploading at once, although only the first can have started; the status
    // covers the wait in the queue too.
    EXPECT_EQ(statuses(QStringLiteral("t1")),
        QStringList({QStringLiteral("a.pdf=uploading"), QStringLiteral("b.pdf=uploading"), QStringLiteral("c.pdf=uploading")}));
    EXPECT_TRUE(host->uploads(QStringLiteral("t1")).busy());

    settle();
    EXPECT_FALSE(host->uploads(QStringLiteral("t1")).busy());
    // Each end comes before the next start, which proves that uploads of one thread never overlap.
    // Final statuses alone could not show that.
    EXPECT_EQ(recording->events,
        QStringList({QStringLiteral("start t1/a.pdf"), QStringLiteral("end t1/a.pdf"), QStringLiteral("start t1/b.pdf"),
            QStringLiteral("end t1/b.pdf"), QStringLiteral("start t1/c.pdf"), QStringLiteral("end t1/c.pdf")}));
    EXPECT_EQ(statuses(QStringLiteral("t1")),
        QStringList({QStringLiteral("a.pdf=ready"), QStringLiteral("b.pdf=ready"), QStringLiteral("c.pdf=ready")}));
    const AgentAttachment first = host->threads.value(QStringLiteral("t1"))[0];
    EXPECT_EQ(first.serverName(), QStringLiteral("a.pdf"));
    EXPECT_EQ(first.summary(), QStringLiteral("PDF · 1 pagina"));
    EXPECT_TRUE(first.bytes().isEmpty()) << "a ready attachment no longer holds its content";
    EXPECT_EQ(host->logs.first(), QStringLiteral("t1 attachment: a.pdf: PDF · 1 pagina"));
    const RecordedRequest upload = service.requests(QStringLiteral("/v1/sessions/t1/attachments")).first();
    // The content travels in the JSON body as base64, and the bytes expected are those the
    // in-memory test files hold.
    EXPECT_EQ(upload.json()["data"], QByteArray("%PDF-1.7").toBase64().toStdString());
}

TEST_F(UploadsTest, AtMostTwoUploadsAreInFlightAcrossThreads)
{
    // The delay keeps each upload open long enough for others to overlap with it. Without it they
    // could finish one by one and the peak might never reach the limit.
    delayMs = 80;
    for (const char* thread : {"t1", "t2", "t3"})
        attachments::addFiles(host, QString::fromLatin1(thread), memoryFiles({QStringLiteral("x.pdf"), QStringLiteral("y.pdf")}));
    settle();
    // Equality checks both sides: three threads with work waiting never exceed two uploads, and
    // two really do run together.
    EXPECT_EQ(recording->maxInFlight, 2);
    EXPECT_EQ(uploadedNames().size(), 6);
    for (const char* thread : {"t1", "t2", "t3"}) {
        const QString t = QString::fromLatin1(thread);
        EXPECT_LT(recording->events.indexOf(QStringLiteral("end ") + t + QStringLiteral("/x.pdf")),
            recording->events.indexOf(QStringLiteral("start ") + t + QStringLiteral("/y.pdf")))
            << "each thread stays in order";
        EXPECT_EQ(statuses(t), QStringList({QStringLiteral("x.pdf=ready"), QStringLiteral("y.pdf=ready")}));
    }
}

TEST_F(UploadsTest, AFailedOrUnreadableUploadMarksOnlyThatAttachment)
{
    // The upload itself fails, so no card comes back: the summary is the service's own detail text
    // and there is no server name.
    answers.insert(QStringLiteral("broken.pdf"), ScriptedReply::json(500, Json{{"detail", "Archivio non disponibile."}}));
    // Here the request succeeds but the service could not read the file. The attachment is marked
    // failed, yet it keeps its server name, because the file was stored under it.
    answers.insert(QStringLiteral("scan.png"),
        ScriptedReply::json(200, Json{{"name", "scan.png"}, {"pages", 0}, {"kind", "Immagine"},
                                     {"notes", Json::array({"illeggibile"})}, {"readable", false}, {"new", true}}));
    attachments::addFiles(host, QStringLiteral("t1"),
        memoryFiles({QStringLiteral("broken.pdf"), QStringLiteral("scan.png"), QStringLiteral("after.pdf")}));
    settle();
    EXPECT_EQ(statuses(QStringLiteral("t1")),
        QStringList({QStringLiteral("broken.pdf=failed"), QStringLiteral("scan.png=failed"), QStringLiteral("after.pdf=ready")}));
    const QList<AgentAttachment> list = host->threads.value(QStringLiteral("t1"));
    EXPECT_EQ(list[0].summary(), QStringLiteral("Archivio non disponibile."));
    EXPECT_EQ(list[0].serverName(), std::nullopt);
    EXPECT_EQ(list[1].summary(), QStringLiteral("Immagine · 0 pagine · illeggibile"));
    EXPECT_EQ(list[1].serverName(), QStringLiteral("scan.png"));

    // The lanes stay usable after a failure.
    attachments::addFiles(host, QStringLiteral("t2"), memoryFiles({QStringLiteral("later.pdf")}));
    settle();
    EXPECT_EQ(statuses(QStringLiteral("t2")), QStringList({QStringLiteral("later.pdf=ready")}));
}

TEST_F(UploadsTest, RemovingAnAttachmentWaitingForItsTurnNeverCallsTheService)
{
    delayMs = 100;
    attachments::addFiles(host, QStringLiteral("t1"), memoryFiles({QStringLiteral("a.pdf"), QStringLiteral("b.pdf")}));
    // Copied before the removal, which takes the entry out of the list. b.pdf is still behind
    // a.pdf, whose answer is held back for 100 ms.
    const AgentAttachment waiting = host->threads.value(QStringLiteral("t1"))[1];
    attachments::remove(host, QStringLiteral("t1"), waiting);
    EXPECT_EQ(statuses(QStringLiteral("t1")), QStringList({QStringLiteral("a.pdf=uploading")})) << "gone at once";
    settle();
    EXPECT_EQ(uploadedNames(), QStringList({QStringLiteral("t1/a.pdf")}));
    EXPECT_EQ(statuses(QStringLiteral("t1")), QStringList({QStringLiteral("a.pdf=ready")}));
    EXPECT_FALSE(host->uploads(QStringLiteral("t1")).busy());
}

TEST_F(UploadsTest, RemovingAnAttachmentWhileItUploadsUndoesTheNewFile)
{
    delayMs = 150;
    attachments::addFiles(host, QStringLiteral("t1"), memoryFiles({QStringLiteral("a.pdf")}));
    // Waits until the request has reached the service. Removing earlier would test the case of an
    // upload that had not started, which needs no deletion.
    ASSERT_TRUE(service.waitForRequests(1));
    attachments::remove(host, QStringLiteral("t1"), host->threads.value(QStringLiteral("t1"))[0]);
    const int changesAfterRemoval = host->changes;
    settle();
    // The upload is not cut off: it completes, the service reports a new file, and that file is
    // then deleted so that nothing the user removed stays behind.
    EXPECT_EQ(deletedPaths(), QStringList({QStringLiteral("/v1/sessions/t1/attachments/a.pdf")}));
    EXPECT_TRUE(host->threads.value(QStringLiteral("t1")).isEmpty());
    EXPECT_EQ(host->changes, changesAfterRemoval) << "a removed attachment's outcome is not reported";
    EXPECT_FALSE(host->uploads(QStringLiteral("t1")).release(QStringLiteral("a.pdf")));
}

TEST_F(UploadsTest, RemovingAReadyAttachmentDeletesItOnlyWhenThisProcessAddedIt)
{
    // "new": false means the service already had this file before the upload. Removing the
    // attachment must then leave the stored file alone.
    answers.insert(QStringLiteral("old.pdf"),
        ScriptedReply::json(200, Json{{"name", "old.pdf"}, {"pages", 2}, {"kind", "PDF"}, {"new", false}}));
    attachments::addFiles(host, QStringLiteral("t1"), memoryFiles({QStringLiteral("new.pdf"), QStringLiteral("old.pdf")}));
    settle();
    ASSERT_EQ(statuses(QStringLiteral("t1")), QStringList({QStringLiteral("new.pdf=ready"), QStringLiteral("old.pdf=ready")}));
    const QList<AgentAttachment> list = host->threads.value(QStringLiteral("t1"));
    attachments::remove(host, QStringLiteral("t1"), list[1]);
    attachments::remove(host, QStringLiteral("t1"), list[0]);
    EXPECT_TRUE(host->threads.value(QStringLiteral("t1")).isEmpty());
    // Two uploads and one deletion make three requests. The short spin after it gives a wrong
    // second deletion, of old.pdf, time to arrive before the paths are compared.
    ASSERT_TRUE(service.waitForRequests(3));
    spinFor(50);
    EXPECT_EQ(deletedPaths(), QStringList({QStringLiteral("/v1/sessions/t1/attachments/new.pdf")}));
}

TEST_F(UploadsTest, AFailedDeletionIsLoggedAndTheAttachmentIsRemovedAllTheSame)
{
    service.reply("DELETE", QStringLiteral("/v1/sessions/{id}/attachments/{name}"),
        ScriptedReply::json(500, Json{{"detail", "Fascicolo bloccato."}}));
    attachments::addFiles(host, QStringLiteral("t1"), memoryFiles({QStringLiteral("atto.pdf")}));
    settle();
    attachments::remove(host, QStringLiteral("t1"), host->threads.value(QStringLiteral("t1"))[0]);
    EXPECT_TRUE(host->threads.value(QStringLiteral("t1")).isEmpty());
    // The first log line is that of the finished upload, the second the failed deletion. The
    // deletion runs on after remove() returns, so the test has to wait for its line, while the
    // attachment is gone at once.
    ASSERT_TRUE(waitUntil([&] { return host->logs.size() == 2; }));
    EXPECT_EQ(host->logs[1], QStringLiteral("t1 error: Impossibile togliere «atto.pdf» dal fascicolo: Fascicolo bloccato."));
}

TEST_F(UploadsTest, TheDraftKeepsItsAttachmentsLocalUntilTheChatStarts)
{
    attachments::addFiles(host, kDraftThreadId, memoryFiles({QStringLiteral("a.pdf"), QStringLiteral("b.pdf")}));
    // Gives an upload started by mistake time to reach the service before the check that no
    // request was made.
    spinFor(50);
    EXPECT_EQ(statuses(kDraftThreadId), QStringList({QStringLiteral("a.pdf=local"), QStringLiteral("b.pdf=local")}));
    EXPECT_TRUE(service.requests().isEmpty());

    // Starting the chat moves them to the new thread and uploads them there.
    host->setAttachments(QStringLiteral("t9"), host->threads.take(kDraftThreadId));
    // value() returns a copy that lives as long as the loop, so the status changes upload() makes
    // to the host's own list do not disturb the iteration.
    for (const AgentAttachment& a : host->threads.value(QStringLiteral("t9")))
        attachments::upload(host, QStringLiteral("t9"), a);
    settle();
    EXPECT_EQ(uploadedNames(), QStringList({QStringLiteral("t9/a.pdf"), QStringLiteral("t9/b.pdf")}));
}

TEST_F(UploadsTest, WithoutAServiceAnUploadGoesBackToHowItWas)
{
    // The unavailable client takes the place of the recorder. The attachment must return to local
    // with its bytes still there, not be marked failed, so that it can be uploaded later.
    host->agent = std::make_shared<UnavailableAgentClient>(QStringLiteral("server.json illeggibile"));
    attachments::addFiles(host, QStringLiteral("t1"), memoryFiles({QStringLiteral("a.pdf")}));
    settle();
    EXPECT_EQ(statuses(QStringLiteral("t1")), QStringList({QStringLiteral("a.pdf=local")}));
    EXPECT_FALSE(host->threads.value(QStringLiteral("t1"))[0].bytes().isEmpty());
}

TEST_F(UploadsTest, AFileThatGrewPastTheLimitAfterBeingAddedFailsItsUpload)
{
    const QString path = home.filePath(QStringLiteral("grows.pdf"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("%PDF");
    file.close();
    // Added to the draft so that no upload starts while the file still has its 4 bytes. Once it
    // has grown, moving it to t1 starts the upload, and the size has to be checked again at that
    // point.
    attachments::addFiles(host, kDraftThreadId, {AttachableFile::atPath(path)});
    ASSERT_TRUE(file.resize(kMaxAttachmentBytes + 1));
    host->setAttachments(QStringLiteral("t1"), host->threads.take(kDraftThreadId));
    attachments::upload(host, QStringLiteral("t1"), host->threads.value(QStringLiteral("t1"))[0]);
    settle();
    EXPECT_EQ(statuses(QStringLiteral("t1")), QStringList({QStringLiteral("grows.pdf=failed")}));
    // The file is refused on the client's side: the service never sees a request for it.
    EXPECT_TRUE(uploadedNames().isEmpty());
}

TEST_F(UploadsTest, AddingChecksTheRoomLeftOnTheThread)
{
    QList<AgentAttachment> held;
    // One fewer than the limit, so exactly one of the three new files fits. The draft thread keeps
    // the test free of uploads.
    for (int i = 0; i < kMaxAttachmentsPerThread - 1; ++i)
        held << AgentAttachment(QStringLiteral("f%1.txt").arg(i), QStringLiteral("text/plain"), "x");
    host->setAttachments(kDraftThreadId, held);
    const LeftOut left = attachments::addFiles(host, kDraftThreadId,
        memoryFiles({QStringLiteral("one.pdf"), QStringLiteral("two.pdf"), QStringLiteral("three.pdf")}));
    EXPECT_EQ(left.tooLarge, QStringList({QStringLiteral("two.pdf"), QStringLiteral("three.pdf")}));
    EXPECT_EQ(host->threads.value(kDraftThreadId).size(), kMaxAttachmentsPerThread);
    EXPECT_EQ(host->threads.value(kDraftThreadId).last().name(), QStringLiteral("one.pdf"));
}


TEST_F(UploadsTest, PickingAddsTheChosenFilesAndACancelledDialogAddsNothing)
{
    ChosenFiles picker;
    // Nothing has been chosen yet, which stands for a cancelled dialog: no files are added and
    // nothing is reported as left out.
    EXPECT_TRUE(attachments::pick(host, picker, QStringLiteral("t1")).isEmpty());
    EXPECT_TRUE(host->threads.value(QStringLiteral("t1")).isEmpty());

    picker.chosen = {memoryFile(QStringLiteral("ricorso.pdf")), memoryFile(QStringLiteral("video.mp4"))};
    const LeftOut left = attachments::pick(host, picker, QStringLiteral("t1"));
    EXPECT_EQ(left.unsupported, QStringList({QStringLiteral("video.mp4")}));
    // Two labels, because the cancelled dialog was also opened with one.
    EXPECT_EQ(picker.labels, QStringList({QStringLiteral("Documenti e immagini"), QStringLiteral("Documenti e immagini")}));
    settle();
    EXPECT_EQ(statuses(QStringLiteral("t1")), QStringList({QStringLiteral("ricorso.pdf=ready")}));
}

TEST_F(UploadsTest, UploadsThatEndAfterTheHostIsGoneReportNothing)
{
    delayMs = 80;
    attachments::addFiles(host, QStringLiteral("t1"), memoryFiles({QStringLiteral("a.pdf")}));
    // The queue is taken out of the host first, since destroying the host would otherwise destroy
    // it together with its running upload.
    auto queue = std::move(host->queues.at(QStringLiteral("t1")));
    std::weak_ptr<TestHost> weak = host;
    host.reset();
    // Expiry shows that neither the queue nor the upload in flight keeps the host alive. The
    // upload must still finish, with no host left to report to.
    EXPECT_TRUE(weak.expired());
    awaitTask(queue->settled());
    EXPECT_EQ(uploadedNames(), QStringList({QStringLiteral("t1/a.pdf")}));
}

} // namespace
} // namespace quillory

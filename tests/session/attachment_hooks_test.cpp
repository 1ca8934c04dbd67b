/*
 * Drives the controller's attachment calls against a recording HTTP service and judges them by two
 * things: the thread's state and the requests that arrived. Files enter through the picker or
 * `addFiles`, show a status in the state while they upload, and are then named in the body of the
 * run request. The draft thread differs: its files stay local until a chat starts.
 */
#include "turn_fixture.h"

#include "l10n/app_localizations.h"
#include "support/chosen_files.h"

#include <algorithm>

using namespace quillory;
using namespace quillory::testing;

namespace {

// The controller's own attachment hooks, uploading over real HTTP to the
// service double through each thread's case-file queue.
class AttachmentHooksTest : public TurnTest {
protected:
    void SetUp() override
    {
        // Both are set ahead of the base `SetUp`, so they are in place while it runs.
        useFakeUploads = false;
        picker = dialog;
        TurnTest::SetUp();
        addThread("t1");
    }

    QStringList statuses(const QString& id)
    {
        // Indexed by the enum's integer value, so the order must match `AttachmentStatus`; a
        // further status without a name here would read past the array.
        static const char* names[] = {"local", "uploading", "ready", "failed"};
        QStringList out;
        for (const AgentAttachment& a : state(id)->attachments)
            out << a.name() + "=" + names[int(a.status())];
        return out;
    }
    QStringList uploadedTo(const QString& id)
    {
        QStringList names;
        for (const RecordedRequest& r : service.requests("/v1/sessions/" + id + "/attachments"))
            names << json::toQString(r.json().value("name", std::string()));
        return names;
    }
    bool allReady(const QString& id)
    {
        const auto list = state(id)->attachments;
        // `all_of` is true for an empty list, so without the first test a wait on this could end
        // with no file there.
        return !list.isEmpty() && std::all_of(list.begin(), list.end(),
                                      [](const AgentAttachment& a) { return a.status() == AttachmentStatus::ready; });
    }

    std::shared_ptr<ChosenFiles> dialog = std::make_shared<ChosenFiles>();
};

} // namespace

TEST_F(AttachmentHooksTest, PickedFilesUploadInOrderAndGoWithThePrompt)
{
    dialog->chosen = {memoryFile("a.pdf"), memoryFile("foto.heic"), memoryFile("b.pdf")};
    const LeftOut left = controller().pickAttachments("t1");
    EXPECT_EQ(dialog->labels, QStringList({"Documenti e immagini"}));
    EXPECT_EQ(left.unsupported, QStringList({"foto.heic"}));
    EXPECT_EQ(statuses("t1"), QStringList({"a.pdf=uploading", "b.pdf=uploading"}));

    // Sent at once: the prompt waits for the uploads, then goes with both.
    awaitTask(controller().send("t1", "Riassumi i documenti"));
    EXPECT_EQ(uploadedTo("t1"), QStringList({"a.pdf", "b.pdf"}));
    const QList<RecordedRequest> all = service.requests();
    // Only requests before the first run are counted below: an upload recorded after it would make
    // the count less than 2.
    const auto runAt = std::find_if(all.begin(), all.end(), [](const RecordedRequest& r) {
        return r.path == "/v1/agent/runs";
    });
    ASSERT_NE(runAt, all.end());
    EXPECT_EQ(std::count_if(all.begin(), runAt, [](const RecordedRequest& r) { return r.path.endsWith("/attachments"); }), 2)
        << "both uploads ended before the run was asked for";
    const Json body = runAt->json();
    ASSERT_EQ(body["attachments"].size(), 2u);
    EXPECT_EQ(body["attachments"][0]["name"], "a.pdf");
    EXPECT_EQ(body["attachments"][1]["name"], "b.pdf");
    EXPECT_TRUE(logKinds("t1").contains("attachment"));
}

TEST_F(AttachmentHooksTest, RemovingAnUploadedFileDeletesItFromTheCaseFile)
{
    controller().addFiles("t1", {memoryFile("a.pdf"), memoryFile("b.pdf")});
    ASSERT_TRUE(waitUntil([&] { return allReady("t1"); }));
    // Removed only once ready, so there is an uploaded copy to delete.
    controller().removeAttachment("t1", state("t1")->attachments.first());
    EXPECT_EQ(statuses("t1"), QStringList({"b.pdf=ready"}));
    // The file leaves the state at once, while the request may arrive later, hence the wait.
    ASSERT_TRUE(waitUntil([&] { return !service.requests("/v1/sessions/t1/attachments/a.pdf").isEmpty(); }));
    EXPECT_EQ(service.requests("/v1/sessions/t1/attachments/a.pdf").first().method, "DELETE");
}

TEST_F(AttachmentHooksTest, TheDraftKeepsItsFilesUntilTheChatStarts)
{
    controller().addFiles("_draft", {memoryFile("nota.pdf")});
    // An upload that must not happen gives nothing to wait for, so the loop simply runs for a
    // while.
    spinFor(100);
    EXPECT_EQ(statuses("_draft"), QStringList({"nota.pdf=local"}));
    EXPECT_TRUE(service.requests().isEmpty()) << "nothing leaves the draft";

    awaitTask(controller().startChat("p1", "Scrivi una diffida"));
    // The new thread's id is not known beforehand; it is taken from the end of the workspace's
    // list.
    const QString id = ws.threads.last();
    EXPECT_EQ(uploadedTo(id), QStringList({"nota.pdf"}));
    EXPECT_TRUE(state("_draft")->attachments.isEmpty());
    EXPECT_EQ(service.requests("/v1/agent/runs").first().json()["attachments"][0]["name"], "nota.pdf");
}

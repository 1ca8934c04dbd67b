/*
 * Runs the whole shell on data whose names and texts are full of markup, and checks screen after
 * screen that the markup is shown as plain characters. The data comes in by four roads: a
 * workspace saved to disk, the name of a picked file, the service's answer to its upload, and an
 * agent reply. The fixture saves the workspace and scripts the service first, so that the shell
 * loads them as a restarted program would. The test then walks the screens in one session, where
 * later steps build on the state earlier ones left, and scans the widgets after each step.
 */
#include "shell_fixture.h"

#include "features/agent/attachments/attachment_picker.h"
#include "features/agent/session/agent_controller.h"
#include "features/workspace/panel_tab.h"
#include "features/workspace/ui_notifier.h"
#include "storage/workspace_builders.h"
#include "support/chosen_files.h"
#include "support/markup_check.h"
#include "ui/app_actions/confirm_delete_dialog.h"
#include "ui/common/reference_link.h"
#include "ui/shell/app_shell.h"
#include "ui/shell/shell_views.h"

#include <QMenu>
#include <QTest>

#include <gmock/gmock.h>

namespace quillory {
namespace {

using testing::markupSample;
using testing::waitUntil;

// The sample workspace with every name from outside looking like markup:
// projects, chats, document titles, clients, page titles and headings.
StoredWorkspacePtr markupWorkspace()
{
    auto w = std::make_shared<StoredWorkspace>();
    w->projects = {std::make_shared<const Project>(QStringLiteral("p1"), QStringLiteral("Studio ") + markupSample(0)),
                   std::make_shared<const Project>(QStringLiteral("p2"), markupSample(3))};
    // The count runs on through all three documents, so no two of the fields set below ask for the
    // same sample number.
    int next = 1;
    for (const auto& [id, project] : {std::pair{"a", "p1"}, std::pair{"b", "p1"}, std::pair{"c", "p2"}}) {
        Json json = testing::documentJson(QString::fromLatin1(id), QString::fromLatin1(project), 2);
        json["metadata"]["title"] = markupSample(next++).toStdString();
        json["metadata"]["client"] = markupSample(next++).toStdString();
        for (Json& page : json["pages"]) {
            page["title"] = markupSample(next++).toStdString();
            page["blocks"][0]["text"] = markupSample(next++).toStdString();
        }
        w->documents.append({QString::fromLatin1(id), QuillDocument::fromJson(json)});
    }
    const QString p1 = QStringLiteral("p1");
    // ta and tb each belong to a document and tn to none, so both sorts of chat are in the
    // workspace.
    w->threads = {{QStringLiteral("ta"), testing::makeThread(QStringLiteral("ta"), p1, markupSample(1), QStringLiteral("a"))},
                  {QStringLiteral("tb"), testing::makeThread(QStringLiteral("tb"), p1, markupSample(5), QStringLiteral("b"))},
                  {QStringLiteral("tn"), testing::makeThread(QStringLiteral("tn"), QStringLiteral("p2"), markupSample(2))}};
    w->activeThreadId = QStringLiteral("ta");
    return w;
}

// An agent reply that brings its own markup: a web link whose text is an
// image and a shrunk span, a citation of a file so named, and cards whose
// props carry such texts (a norm's warning, an export's path).
QString markupReply()
{
    const Json norms{{"title", markupSample(0).toStdString()},
                     {"norms", Json::array({Json{{"ref", markupSample(3).toStdString()},
                                                 {"fit", "doubtful"},
                                                 {"warning", markupSample(1).toStdString()},
                                                 {"summary", markupSample(2).toStdString()}}})}};
    const Json exported{{"path", "/home/rossi/Documenti/" + markupSample(4).toStdString() + ".pdf"}, {"pages", 3}};
    // dump() puts each JSON on one line and escapes quotes and line breaks inside the samples, so
    // a sample cannot end its string or the fence around the card.
    return QStringLiteral("Vedi [") + markupSample(1) + QStringLiteral("](https://www.gazzettaufficiale.it/eli/1), [")
           + markupSample(2) + QStringLiteral("](https://www.gazzettaufficiale.it/eli/2) e [")
           + markupSample(0) + QStringLiteral(".pdf, p. 2].\n\n```ui:norms\n") + QString::fromStdString(norms.dump())
           + QStringLiteral("\n```\n\n```ui:export_result\n") + QString::fromStdString(exported.dump())
           + QStringLiteral("\n```\n");
}

class OutsideTextTest : public testing::ShellFixture {
protected:
    void SetUp() override
    {
        // The base goes first: the data folder, the store options and the service used below are
        // its own.
        ShellFixture::SetUp();
        // The repository is a temporary and is gone after this statement, so what the shell shows
        // later has been through the disk.
        WorkspaceRepository(std::make_shared<LocalStore>(dataRoot(), storeOptions)).save(*markupWorkspace());
        // The service's word on an upload: its kind and notes, as it sends them.
        service.on("POST", QStringLiteral("/v1/sessions/{id}/attachments"), [](const testing::RecordedRequest& request) {
            return testing::ScriptedReply::json(200, Json{{"name", request.json().value("name", std::string())},
                                                 {"pages", 2},
                                                 {"kind", markupSample(4).toStdString()},
                                                 {"notes", Json::array({markupSample(2).toStdString()})},
                                                 {"readable", true},
                                                 {"new", true}});
        });
        // The file's name is markup too, and the service's answer above repeats it from the
        // request.
        picker->chosen = {testing::memoryFile(markupSample(0) + QStringLiteral(".pdf"))};
    }

    // Every widget of the window and every menu and dialog over it.
    void expectAsWritten(const char* where)
    {
        SCOPED_TRACE(where);
        // Pending layouts are delivered first and the other events after them, so the scan sees
        // widgets laid out with their new texts and not as the last step left them.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QApplication::processEvents();
        const std::vector<testing::MarkupRendering> found = testing::markupRenderingsEverywhere();
        // An EXPECT, so that a finding on one screen does not keep the later screens from being
        // scanned.
        EXPECT_THAT(found, ::testing::IsEmpty()) << testing::describe(found).toStdString();
    }

    std::shared_ptr<testing::ChosenFiles> picker = std::make_shared<testing::ChosenFiles>();
};

TEST_F(OutsideTextTest, EveryScreenShowsNamesAndTextsFromOutsideAsWritten)
{
    // The workspace as a restart reads it from the data folder.
    storeGoodKey();
    // The override hands in the same picker that SetUp filled, so picking returns the chosen file
    // with no file dialog to answer.
    makeContainer(true, {attachmentPickerProvider.overrideWithValue(std::shared_ptr<AttachmentPicker>(picker))});
    auto* shell = place(new AppShell(*container, nullptr, ShellViews::standard()));
    ASSERT_TRUE(waitUntil([&] { return shell->isLoaded(); }));
    expectAsWritten("the shell: sidebar, chat header, composer, preview");

    AgentController& agent = *container->notifier(agentProvider);
    agent.pickAttachments(QStringLiteral("ta"));
    // The session may not exist yet on the first turns, hence the null check. Only a ready
    // attachment has the service's kind and notes to show.
    ASSERT_TRUE(waitUntil([&] {
        const Ptr<SessionState> session = container->read(sessionProvider(QStringLiteral("ta")));
        return session && !session->attachments.isEmpty()
               && session->attachments.front().status() == AttachmentStatus::ready;
    })) << "uploads: " << service.requests().size();
    expectAsWritten("an attachment chip with the service's answer");

    // The service double echoes the prompt: the reply carries the markup.
    testing::awaitTask(agent.send(QStringLiteral("ta"), markupReply()));
    // The widgets of the reply may come after the send task has ended. Without this wait the scan
    // could pass on a reply that is not drawn yet.
    ASSERT_TRUE(waitUntil([&] { return shell->findChildren<ReferenceLink*>().size() >= 2; }));
    expectAsWritten("the user's message and the agent's reply with links and cards");

    AppActions actions(*container);
    for (PanelTabKind kind : {PanelTabKind::library, PanelTabKind::log, PanelTabKind::review}) {
        actions.openTab(PanelTab{kind, std::nullopt, 1, {}, {}});
        // The temporary byte array lives until the call returns, which is as long as the trace
        // inside needs the pointer.
        expectAsWritten(toString(kind).toUtf8().constData());
    }
    QTest::mouseClick(shell->findChild<QWidget*>(QStringLiteral("panelAddTab")), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] {
        auto* menu = shell->findChild<QMenu*>(QStringLiteral("panelAddTabMenu"));
        return menu && menu->isVisible();
    }));
    expectAsWritten("the panel's menu of documents");
    // Closed before going on, so that the open popup does not take the input or turn up in the
    // scans of later screens.
    shell->findChild<QMenu*>(QStringLiteral("panelAddTabMenu"))->close();

    // The preview of document a comes before the edit mode, so that there is a document whose
    // editors can be shown.
    actions.openTab(PanelTab::preview(QStringLiteral("a")));
    actions.setMode(EditorMode::edit);
    expectAsWritten("the document's editors");

    auto deleting = actions.deleteChat(QStringLiteral("tb"));
    // A QPointer, because the dialog may be deleted once it is answered.
    QPointer<ConfirmDeleteDialog> dialog = openDialog<ConfirmDeleteDialog>();
    ASSERT_TRUE(dialog);
    expectAsWritten("the question before a chat is deleted");
    // The answer must come before the task is awaited: the deletion waits for the dialog, and
    // awaiting it first would wait for an answer that nobody gives.
    dialog->reject();
    testing::awaitTask(std::move(deleting));

    container->notifier(uiProvider)->show(AppSection::settings);
    expectAsWritten("the settings");
}

} // namespace
} // namespace quillory

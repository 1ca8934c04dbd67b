#pragma once

// The 48-px bar over a chat: the sidebar button while the sidebar is closed,
// the thread's title and (when the bar is wide enough) its project, the
// thread menu (rename, diagnostics, clear, delete), a new chat in the same
// project and the side panel's toggle. It follows the view state and the
// thread's project only.

#include "core/state/provider_container.h"
#include "features/workspace/chat_thread.h"
#include "features/workspace/project.h"
#include "features/workspace/ui_state.h"
#include "features/workspace/workspace_state.h"
#include "ui/common/binding.h"

#include <QPointer>
#include <QWidget>

#include <memory>

namespace quillory {

class ChoiceMenu;
class ElidedLabel;
class ToolbarButton;

class ChatHeader : public QWidget {
    Q_OBJECT
public:
    static constexpr int height = 48;
    static constexpr int inset = 10;
    // The inner width from which the project's name shows.
    static constexpr int projectFromWidth = 600;
    static constexpr int menuIconSize = 14;
    static constexpr int moreIconSize = 16;

    ChatHeader(ProviderContainer& container, ChatThreadPtr thread, QWidget* parent = nullptr);

    void setThread(ChatThreadPtr thread);
    const ChatThreadPtr& thread() const { return thread_; }

    ToolbarButton* sidebarButton() const { return sidebar_; }
    ToolbarButton* menuButton() const { return menu_; }
    ToolbarButton* newChatButton() const { return newChat_; }
    ToolbarButton* panelButton() const { return panel_; }
    ElidedLabel* titleLabel() const { return title_; }
    ElidedLabel* projectLabel() const { return project_; }
    // Whether the project's name is shown.
    bool showsProject() const;

    // Opens the thread menu under its button.
    ChoiceMenu* openMenu();
    // Runs a menu entry by its value: "rename", "log", "clear", "delete".
    void runEntry(const QString& value);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void showUi(const UiStatePtr& ui);
    void showProject(const ProjectPtr& project);
    void refreshProjectRoom();

    ProviderContainer& container_;
    ChatThreadPtr thread_;
    ProjectPtr projectValue_;
    ToolbarButton* sidebar_;
    ElidedLabel* title_;
    ElidedLabel* project_;
    ToolbarButton* menu_;
    ToolbarButton* newChat_;
    ToolbarButton* panel_;
    QPointer<ChoiceMenu> open_;
    Binding<UiStatePtr> ui_;
    // The thread's project: the header hears of the workspace only when it changes.
    std::unique_ptr<Binding<WorkspaceStatePtr>> projectBinding_;
};

} // namespace quillory

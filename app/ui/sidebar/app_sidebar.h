#pragma once

// The left column of the shell, 260 wide: the brand header with the button
// that hides it, four navigation rows, the chat filter when asked for, the
// projects with their chats, the update entry, and a footer with the agent's
// status and the settings button. What it keeps (the filter, the collapsed
// projects and those listed in full) lasts while it is shown.
//
//   auto* sidebar = new AppSidebar(container);   // reading the agent restores every chat

#include "core/state/state.h"
#include "features/workspace/ui_state.h"
#include "features/workspace/workspace_state.h"
#include "ui/common/binding.h"
#include "ui/sidebar/sidebar_projects.h"

#include <QSet>
#include <QTimer>
#include <QWidget>

#include <memory>

class QLineEdit;
class QScrollArea;
class QVBoxLayout;

namespace quillory {

class AgentStatus;
class AppLocalizations;
class ChatRow;
class ProjectRow;
class ElidedLabel;
class NavRow;
class ProjectSection;
class ThemeWatch;
class UpdateButton;
class ToolbarButton;
template<typename Item, typename W, typename Key>
class KeyedList;

class AppSidebar : public QWidget {
    Q_OBJECT
public:
    static constexpr int fullWidth = 260;
    static constexpr int headerHeight = 48;
    static constexpr int logoSize = 22;
    static constexpr int buttonSize = 28;

    explicit AppSidebar(ProviderContainer& container, QWidget* parent = nullptr);
    ~AppSidebar() override;

    NavRow* newChatRow() const { return newChat_; }
    NavRow* searchRow() const { return search_; }
    NavRow* newDocumentRow() const { return newDocument_; }
    NavRow* libraryRow() const { return library_; }
    ToolbarButton* hideButton() const { return hide_; }
    ToolbarButton* newProjectButton() const { return newProject_; }
    ToolbarButton* settingsButton() const { return settings_; }
    // The filter field; hidden while the filter is off.
    QLineEdit* filterField() const { return filter_; }
    bool isFilterShown() const { return filterShown_; }
    AgentStatus* agentStatus() const { return status_; }
    UpdateButton* updateButton() const { return update_; }
    QScrollArea* projectsArea() const { return scroll_; }
    // The sections as listed now, in order.
    QList<ProjectSection*> sections() const;

    // The filter row's button: shows the filter or hides (and empties) it.
    void toggleFilter();
    // "New project": the name is asked for, then a new chat opens in it.
    void newProject();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QWidget* buildHeader();
    void addNavigation(QVBoxLayout* column);
    void addProjectsCaption(QVBoxLayout* column);
    void addProjectList(QVBoxLayout* column);
    void listSections();
    void addFooter(QVBoxLayout* column);
    // The filter, the clock of the relative times, the theme and the providers.
    void follow();

    void relist();
    void refreshNav();

    ProviderContainer* container_;
    std::shared_ptr<const AppLocalizations> l10n_;
    bool filterShown_ = false;
    QSet<QString> collapsed_;
    QSet<QString> listedInFull_;
    WorkspaceStatePtr workspace_;
    UiStatePtr ui_;

    ToolbarButton* hide_;
    NavRow* newChat_;
    NavRow* search_;
    NavRow* newDocument_;
    NavRow* library_;
    QLineEdit* filter_;
    ElidedLabel* caption_;
    ToolbarButton* newProject_;
    QScrollArea* scroll_;
    QVBoxLayout* list_;
    std::unique_ptr<KeyedList<SidebarProject, ProjectSection, QString>> sections_;
    AgentStatus* status_;
    UpdateButton* update_;
    ToolbarButton* settings_;
    QTimer clock_;
    std::unique_ptr<ThemeWatch> theme_;
    Watch workspaceWatch_;
    Watch uiWatch_;
};

// One project in the sidebar's list: its row, its chats and the small print
// under them, and 4 pixels after.
class ProjectSection : public QWidget {
    Q_OBJECT
public:
    struct Actions {
        std::function<void(const QString& projectId)> toggle;
        std::function<void(const QString& projectId)> toggleListing;
    };

    ProjectSection(ProviderContainer& container, Actions actions, QWidget* parent = nullptr);
    ~ProjectSection() override;

    void present(const SidebarProject& entry, const std::optional<QString>& selectedThreadId);
    void refreshTimes();

    ProjectRow* row() const { return row_; }
    QList<ChatRow*> chatRows() const;
    // "No chats", when shown.
    ElidedLabel* noChats() const { return noChats_; }
    // "Show more" / "Show less", when offered.
    QWidget* listingButton() const { return listing_; }
    const QString& projectId() const { return projectId_; }

private:
    struct RowItem {
        ChatThreadPtr thread;
        bool selected = false;
        friend bool operator==(const RowItem& a, const RowItem& b)
        {
            return a.thread == b.thread && a.selected == b.selected;
        }
    };

    ProviderContainer* container_;
    Actions actions_;
    QString projectId_;
    ProjectRow* row_;
    QVBoxLayout* chats_;
    std::unique_ptr<KeyedList<RowItem, ChatRow, QString>> rows_;
    ElidedLabel* noChats_;
    QWidget* listing_;
};

} // namespace quillory

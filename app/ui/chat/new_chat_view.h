#pragma once

// The main area while the chat section shows and no thread is active: the
// project the new chat starts in, an optional document of that project for
// the agent, the composer on the "_draft" key, and four suggestion cards
// (two only with a document). Sending or a card starts the thread through
// AgentController::startChat; a second press while one is starting starts
// nothing. The document choice lives as long as the view; the project
// choice is the view state's.

#include "core/state/provider_container.h"
#include "features/document/model/quill_document.h"
#include "features/workspace/project.h"
#include "features/workspace/ui_state.h"
#include "features/workspace/workspace_state.h"
#include "ui/common/binding.h"

#include <QList>
#include <QWidget>

#include <optional>

namespace quillory {

class Composer;
class FlowLayout;
class ProjectPicker;
class SuggestionCard;
class ToolbarButton;

class NewChatView : public QWidget {
    Q_OBJECT
public:
    static constexpr int barHeight = 48;
    static constexpr int inset = 24;
    static constexpr int maxWidth = 720;
    static constexpr int cardSpacing = 10;
    static constexpr int iconSize = 30;

    explicit NewChatView(ProviderContainer& container, QWidget* parent = nullptr);

    ProjectPtr shownProject() const { return project_; }
    DocumentPtr shownDocument() const { return document_; }
    Composer* composer() const { return composer_; }
    ProjectPicker* projectPicker() const { return picker_; }
    ToolbarButton* sidebarButton() const { return sidebar_; }
    QList<SuggestionCard*> cards() const;
    bool isStarting() const { return starting_; }

    // Starts the chat in the shown project, unless one is starting already;
    // whether it started.
    bool start(const QString& prompt, std::optional<QString> documentId);
    // The composer's picker: a document of the shown project, or none.
    void chooseDocument(std::optional<QString> documentId);
    // The project picker: forgets the chosen document, then shows the project.
    void chooseProject(const QString& projectId);

protected:
    void paintEvent(QPaintEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    struct Shown {
        ProjectPtr project;
        DocumentPtr document;
        QList<ProjectPtr> projects;
        friend bool operator==(const Shown& a, const Shown& b)
        {
            return a.project == b.project && a.document == b.document && a.projects == b.projects;
        }
    };
    Shown project(const WorkspaceStatePtr& workspace, const UiStatePtr& ui) const;
    void refresh();
    void apply(const Shown& shown);
    void rebuildCards();

    ProviderContainer& container_;
    std::optional<QString> chosenDocument_;
    bool starting_ = false;
    ProjectPtr project_;
    DocumentPtr document_;
    ToolbarButton* sidebar_;
    ProjectPicker* picker_;
    Composer* composer_;
    QWidget* cardsHost_;
    FlowLayout* cardsLayout_;
    Binding<WorkspaceStatePtr> workspace_;
    Binding<UiStatePtr> ui_;
};

} // namespace quillory

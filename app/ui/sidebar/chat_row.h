#pragma once

// A chat's row in the sidebar, under its project's name: the title and one
// trailing item, the first that applies: a warning icon while the chat waits
// for an approval, a spinner while it runs, a delete button while hovered,
// else the time of its last change. A tap opens the chat; a right click
// offers "Rename" and "Delete". It follows the chat's session.

#include "core/async/async.h"
#include "core/state/state.h"
#include "features/agent/session/session_state.h"
#include "features/workspace/chat_thread.h"

#include <QPointer>
#include <QWidget>

#include <memory>

namespace tivex {
class TivRightClickMenu;
}

namespace quillory {

class AppLocalizations;
class ElidedLabel;
class IconGlyph;
class RowSurface;
class Spinner;
class ToolbarButton;

class ChatRow : public QWidget {
    Q_OBJECT
public:
    static constexpr int titleIndent = 34;
    static constexpr int waitingIconSize = 13;
    static constexpr int spinnerSize = 11;
    static constexpr int deleteButtonSize = 24;

    enum class Trailing { waiting, running, deleteButton, time };

    explicit ChatRow(ProviderContainer& container, QWidget* parent = nullptr);

    // Shows the thread (a row always shows the thread of one id).
    void present(const ChatThreadPtr& thread, bool selected);
    // The relative time is read against the clock again.
    void refreshTime();

    const ChatThreadPtr& thread() const { return thread_; }
    Trailing trailing() const { return trailing_; }
    RowSurface* surface() const { return surface_; }
    ElidedLabel* title() const { return title_; }
    ElidedLabel* time() const { return time_; }
    ToolbarButton* deleteButton() const { return delete_; }
    IconGlyph* waitingIcon() const { return waiting_; }
    Spinner* spinner() const { return spinner_; }
    tivex::TivRightClickMenu* menu() const { return menu_; }

    // The two commands of the menu (and of the delete button).
    void rename();
    void remove();

private:
    static Task<> runRename(QPointer<ChatRow> row, ProviderContainer* container, QString threadId, QString title);
    void refresh();

    ProviderContainer* container_;
    std::shared_ptr<const AppLocalizations> l10n_;
    ChatThreadPtr thread_;
    AgentPhase phase_ = AgentPhase::idle;
    Trailing trailing_ = Trailing::time;
    tivex::TivRightClickMenu* menu_;
    RowSurface* surface_;
    ElidedLabel* title_;
    IconGlyph* waiting_;
    Spinner* spinner_;
    ToolbarButton* delete_;
    ElidedLabel* time_;
    Watch session_;
};

} // namespace quillory

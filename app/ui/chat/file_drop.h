#pragma once

// Lets the user drop files and folders from the file manager anywhere on the
// part of the window it covers while the chat section shows: they become
// attachments of the active thread, or of the new chat's draft when no thread
// is active, and whatever cannot be attached is listed in one notice. While
// files are dragged over it an overlay says so; the overlay takes no pointer
// events. Drops of files meant for it reach it even over fields that take
// drops of their own (the prompt field would insert the paths as text).

#include "core/state/provider_container.h"
#include "features/workspace/chat_thread.h"
#include "features/workspace/ui_state.h"
#include "ui/common/binding.h"

#include <QStringList>
#include <QWidget>

#include <optional>

class QDropEvent;
class QMimeData;

namespace quillory {

class FileDrop : public QWidget {
    Q_OBJECT
public:
    static constexpr int frameInset = 16;
    static constexpr int frameBorder = 2;
    static constexpr int frameRadius = 12;
    static constexpr int iconSize = 32;

    FileDrop(ProviderContainer& container, QWidget* child, QWidget* parent = nullptr);
    ~FileDrop() override;

    QWidget* child() const { return child_; }
    // Where dropped files go: the active thread, "_draft", or none outside the chat section.
    std::optional<QString> targetKey() const { return target_; }
    bool isDragging() const { return dragging_; }
    QWidget* overlay() const;

    // The local files and folders a drag carries.
    static QStringList localPaths(const QMimeData* mime);

    // What a drop does with its paths (tests call it as the platform would).
    void dropPaths(const QStringList& paths);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    class Overlay;

    void refreshTarget();
    void setDragging(bool dragging);
    bool handleDrag(QEvent* event);

    ProviderContainer& container_;
    QWidget* child_;
    Overlay* overlay_;
    std::optional<QString> target_;
    bool dragging_ = false;
    bool chatSection_ = false;
    std::optional<QString> activeThread_;
    Binding<UiStatePtr> ui_;
    Binding<ChatThreadPtr> thread_;
};

} // namespace quillory

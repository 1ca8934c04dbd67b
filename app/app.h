#pragma once

// The application frame: the views that wrap every screen, outermost first
// frame recovery, save on exit, the desktop chrome with the document undo and
// redo keys, and the storage notice banner; and the root view that puts them
// around the home view.

#include "features/storage/local_store.h"
#include "core/state/identity.h"
#include "l10n/app_localizations.h"

#include <QKeySequence>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include <QDialog>
class QLabel;
class QPushButton;

namespace quillory {

class AppLifecycle;
class ProviderContainer;

// Shown instead of everything else when the single-instance lock cannot be
// taken: one centred text, 32 px of space on every side, the toolkit's
// default look, no action.
QWidget* makeLockFailureView(const AppLocalizations& l10n);

// The unsaved-changes question: title, body, and the buttons "Mantieni
// aperto" (first, default and focused; rejects) and "Esci senza salvare"
// (accepts).
QDialog* makeUnsavedChangesQuestion(const AppLocalizations& l10n, QWidget* parent = nullptr);

// Saves whenever the application leaves the resumed state, and answers the
// platform's request to exit: at once when nothing is left unsaved, otherwise
// after asking over the navigator (no navigator: the window stays open).
class SaveOnExit : public QWidget {
    Q_OBJECT
public:
    struct Hooks {
        // Saves what it can; true when nothing is left unsaved.
        std::function<bool()> saveNow;
        // The view dialogs are shown over; null when there is none.
        std::function<QWidget*()> navigator;
        std::function<Ptr<AppLocalizations>()> l10n;
        // Default: AppLifecycle::instance().
        AppLifecycle* lifecycle = nullptr;
    };

    SaveOnExit(QWidget* child, Hooks hooks, QWidget* parent = nullptr);

    // The platform's exit request; `answer` is called exactly once.
    void onExitRequest(std::function<void(bool exit)> answer);

    // The open unsaved-changes question, if any (tests).
    QDialog* question() const { return question_; }

private:
    Hooks hooks_;
    QPointer<QDialog> question_;
};

// True when the widget, or one of its ancestors, is a text field the user
// can type in: the document keys then leave undo and redo to the field.
bool isEditingText(const QWidget* focus);

// The document undo and redo keys: Ctrl+Z undoes, Ctrl+Shift+Z and Ctrl+Y
// redo, key repeats included, but only while no editable text field has the
// keyboard focus; otherwise the key passes on to the field.
class DocumentUndoKeys : public QWidget {
    Q_OBJECT
public:
    DocumentUndoKeys(QWidget* child, std::function<void()> undo, std::function<void()> redo,
                     QWidget* parent = nullptr);

    enum class Intent { none, undo, redo };
    // What a key press means to the document.
    static Intent intentOf(const QKeyEvent& event);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    std::function<void()> undo_;
    std::function<void()> redo_;
};

// The banner of the local store's current notice above the application. The
// child stays the same widget whether the banner shows or not, so open
// screens keep their state.
class StorageNotice : public QWidget {
    Q_OBJECT
public:
    // store may be null: then no banner ever shows.
    StorageNotice(QWidget* child, std::shared_ptr<LocalStore> store, Ptr<AppLocalizations> l10n,
                  QWidget* parent = nullptr);

    QWidget* banner() const { return banner_; }
    QWidget* child() const { return child_; }

private:
    void refresh();

    std::shared_ptr<LocalStore> store_;
    Ptr<AppLocalizations> l10n_;
    QWidget* banner_ = nullptr;
    QLabel* message_ = nullptr;
    QWidget* child_ = nullptr;
};

class FrameRecovery;

// What the frame calls of the rest of the application.
struct FrameActions {
    // Flushes every pending save; true when nothing is left unsaved.
    std::function<bool()> saveNow;
    std::function<void()> undo;
    std::function<void()> redo;
    // The desktop shell around the document keys (shortcuts, window menu);
    // none: the content as it is.
    std::function<QWidget*(QWidget* content)> desktopShell;
};

// The root view: applies the saved theme, then wraps the home view in the
// frame chain, outermost first frame recovery, save on exit, the desktop
// shell with the document undo and redo keys, and the storage notice.
class QuilloryApp : public QWidget {
    Q_OBJECT
public:
    QuilloryApp(ProviderContainer& container, QWidget* home, FrameActions actions, QWidget* parent = nullptr);
    ~QuilloryApp() override;

    FrameRecovery* frameRecovery() const { return frameRecovery_; }
    SaveOnExit* saveOnExit() const { return saveOnExit_; }
    StorageNotice* storageNotice() const { return storageNotice_; }

private:
    FrameRecovery* frameRecovery_ = nullptr;
    SaveOnExit* saveOnExit_ = nullptr;
    StorageNotice* storageNotice_ = nullptr;
    std::function<void()> unsubscribe_;
};

} // namespace quillory

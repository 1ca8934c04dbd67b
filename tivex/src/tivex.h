#pragma once

// The desktop-shell root: placed once around the whole window, it binds
// keyboard chords to callbacks wherever the focus is inside it, draws its own
// right-click menu in an overlay above everything, and orders keyboard focus
// left to right, top to bottom.
//
//   auto* root = new tivex::Tivex(content,
//       {{QKeySequence(Qt::CTRL | Qt::Key_N), [] { ... }}},
//       {{.label = "New chat", .onTap = [] { ... }}, tivex::TivContextMenuItem::divider});
//   tivex::Tivex::of(someChild)->showContextMenu(QCursor::pos(), rows);

#include "interaction/tiv_context_menu_item.h"

#include <QKeyCombination>
#include <QKeySequence>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <map>
#include <optional>

class QKeyEvent;

namespace tivex {

// Chord to callback. A chord is a one-key sequence (QKeySequence(Qt::CTRL | Qt::Key_N)).
using ShortcutMap = std::map<QKeySequence, std::function<void()>>;

// The chord a key event stands for: its key with Ctrl, Shift, Alt and the
// Windows key (Meta) as pressed, so a chord only triggers with exactly its
// modifiers. The numeric-pad flag stays only on keys the main keyboard has as
// a different key (digits, + − * / . = and Enter); on the others (arrows,
// Home…) it is dropped, so Num Lock does not matter.
QKeyCombination chordOf(const QKeyEvent& event);

class Tivex;
class TivContextMenuOverlayContent;

namespace detail {
// Installs, once, the application-wide filter that routes keys and right
// clicks to the nearest root or right-click menu.
void ensureRouter();
} // namespace detail

// The root's state, found by views below through Tivex::of.
class TivexState : public QObject {
    Q_OBJECT
public:
    // The given map, then the two developer chords.
    const ShortcutMap& shortcuts() const { return shortcuts_; }
    // The copy the bindings are made from.
    const ShortcutMap& mergedShortcuts() const { return mergedShortcuts_; }
    const TivContextMenuItems& contextMenuItems() const { return contextMenuItems_; }
    const std::optional<QPoint>& menuPosition() const { return menuPosition_; }
    const std::optional<TivContextMenuItems>& menuItems() const { return menuItems_; }
    bool menuOpen() const { return menuOpen_; }

    // Opens the rows at a global point, replacing a menu that is open.
    void showContextMenu(QPoint globalPosition, TivContextMenuItems items);
    // Closes the open menu; nothing when none is open.
    void hideContextMenu();
    // The developer chords' action: this application has no developer hub.
    void toggleDevHub() {}

signals:
    // After every change of the menu state.
    void changed();

private:
    friend class Tivex;
    TivexState(ShortcutMap shortcuts, TivContextMenuItems items, QObject* parent);

    ShortcutMap shortcuts_;
    ShortcutMap mergedShortcuts_;
    TivContextMenuItems contextMenuItems_;
    std::optional<QPoint> menuPosition_;
    std::optional<TivContextMenuItems> menuItems_;
    bool menuOpen_ = false;
};

class Tivex : public QWidget {
    Q_OBJECT
public:
    // Takes the content (reparented to the root), the shortcut map and the
    // rows of the window's own right-click menu.
    Tivex(QWidget* content, ShortcutMap shortcuts, TivContextMenuItems contextMenuItems, QWidget* parent = nullptr);
    ~Tivex() override;

    // The state of the nearest root that holds the widget (a root holds
    // itself), within the widget's window; none when there is none.
    static TivexState* of(const QWidget* widget);
    // The nearest root itself.
    static Tivex* rootOf(const QWidget* widget);

    TivexState& state() { return *state_; }
    QWidget* content() const { return content_; }
    // Replaces the content; the old one is handed back to the caller, unparented.
    QWidget* setContent(QWidget* content);

    // The open menu as drawn, while it is shown.
    TivContextMenuOverlayContent* menu() const;
    // The full-window layer that holds the open menu.
    QWidget* menuLayer() const;

    // Runs the callback bound to the event's chord; false when none is bound.
    bool runShortcut(const QKeyEvent& event);

protected:
    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool focusNextPrevChild(bool next) override;

private:
    friend class TivexRouter;
    const std::function<void()>* bindingFor(const QKeyEvent& event) const;
    void rebuildMenu();
    void secondaryPress(QWidget* target, QPoint globalPosition);
    bool inMenuLayer(const QWidget* widget) const;

    TivexState* state_;
    QPointer<QWidget> content_;
    QWidget* layer_;
    QPointer<TivContextMenuOverlayContent> menu_;
    bool probing_ = false;
};

} // namespace tivex

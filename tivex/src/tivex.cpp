#include "tivex.h"

#include "interaction/tiv_context_menu.h"
#include "interaction/text_field.h"
#include "interaction/tiv_right_click_menu.h"
#include "safe_reading_order.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>
#include <QPointer>

#include <utility>

namespace tivex {

QKeyCombination chordOf(const QKeyEvent& event)
{
    const Qt::KeyboardModifiers pressed = event.modifiers();
    Qt::KeyboardModifiers mods =
        pressed & (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier | Qt::MetaModifier);
    const auto key = static_cast<Qt::Key>(event.key());
    const bool twoKinds = (key >= Qt::Key_0 && key <= Qt::Key_9) || key == Qt::Key_Plus || key == Qt::Key_Minus
                          || key == Qt::Key_Asterisk || key == Qt::Key_Slash || key == Qt::Key_Period
                          || key == Qt::Key_Comma || key == Qt::Key_Equal;
    if (twoKinds && pressed.testFlag(Qt::KeypadModifier))
        mods |= Qt::KeypadModifier;
    return QKeyCombination(mods, key);
}

// Sees every key and pointer press of the application before the widget it is
// meant for, so the nearest root can take its chords wherever the focus is and
// open its menu wherever a right click lands, even on views that take presses
// themselves.
class TivexRouter : public QObject {
public:
    static void ensure()
    {
        static QPointer<TivexRouter> router;
        if (!router && qApp) {
            router = new TivexRouter(qApp);
            qApp->installEventFilter(router);
        }
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::KeyPress: return keyPress(watched, static_cast<QKeyEvent*>(event));
        case QEvent::ShortcutOverride: return shortcutOverride(watched, static_cast<QKeyEvent*>(event));
        case QEvent::MouseButtonPress: mousePress(watched, static_cast<QMouseEvent*>(event)); return false;
        case QEvent::ContextMenu: return contextMenu(watched, static_cast<QContextMenuEvent*>(event));
        default: return false;
        }
    }

private:
    explicit TivexRouter(QObject* parent) : QObject(parent) {}

    // The root a key sent to the widget belongs to: the one above it, or,
    // when nothing has focus and the window itself gets the key, the one in it.
    static Tivex* keyRoot(QObject* watched)
    {
        auto* widget = qobject_cast<QWidget*>(watched);
        if (!widget)
            return nullptr;
        Tivex* root = Tivex::rootOf(widget);
        if (!root && widget->isWindow())
            root = widget->findChild<Tivex*>();
        return root;
    }

    static bool isMenuEscape(Tivex* root, const QKeyEvent& event)
    {
        return event.key() == Qt::Key_Escape && root->state().menuOpen();
    }

    bool shortcutOverride(QObject* watched, QKeyEvent* event)
    {
        // While the menu is open Esc is the menu's: no window shortcut (the
        // chat's stop, for one) may take it before the key arrives.
        Tivex* root = keyRoot(watched);
        if (!root || root->probing_ || !isMenuEscape(root, *event))
            return false;
        event->accept();
        return true;
    }

    bool keyPress(QObject* watched, QKeyEvent* event)
    {
        // A key that a view ignored bubbles up and comes here again for its
        // parent: deciding anew there is right, the view did not use it.
        auto* widget = qobject_cast<QWidget*>(watched);
        Tivex* root = keyRoot(watched);
        if (!root || root->probing_)
            return false;
        if (isMenuEscape(root, *event)) {
            // Esc closes the open menu and does nothing else (it does not
            // also stop the agent beneath).
            event->accept();
            root->state().hideContextMenu();
            return true;
        }
        const std::function<void()>* binding = root->bindingFor(*event);
        if (!binding)
            return false;
        if (widget != root) {
            // Text fields claim the keys they edit with (their own undo, for
            // one) through the shortcut-override event; they keep those.
            QKeyEvent probe(QEvent::ShortcutOverride, event->key(), event->modifiers(), event->text(),
                            event->isAutoRepeat(), event->count());
            probe.ignore();
            root->probing_ = true;
            QPointer<Tivex> guard(root);
            QCoreApplication::sendEvent(widget, &probe);
            if (guard)
                guard->probing_ = false;
            if (!guard)
                return false;
            if (probe.isAccepted())
                return false;
        }
        std::function<void()> callback = *binding;
        event->accept();
        callback();
        return true;
    }

    void mousePress(QObject* watched, QMouseEvent* event)
    {
        auto* widget = qobject_cast<QWidget*>(watched);
        if (!widget)
            return;
        // Parents see the press again as it bubbles up: act once.
        const auto stamp = std::make_tuple(event->timestamp(), event->globalPosition().toPoint(), event->button());
        if (stamp == lastPress_)
            return;
        lastPress_ = stamp;
        swallowContextMenu_ = false;
        Tivex* root = Tivex::rootOf(widget);
        if (root && root->inMenuLayer(widget))
            return; // the layer takes its own presses
        const QPoint global = event->globalPosition().toPoint();
        if (event->button() == Qt::LeftButton) {
            if (root)
                root->state().hideContextMenu();
            return;
        }
        if (event->button() != Qt::RightButton)
            return;
        if (isEditableTextField(widget)) {
            // A text field keeps its own edit menu (Cut, Copy, Paste…).
            if (root)
                root->state().hideContextMenu();
            return;
        }
        if (root) {
            root->secondaryPress(widget, global);
            swallowContextMenu_ = root->state().menuOpen();
            return;
        }
        if (auto* menu = TivRightClickMenu::enclosing(widget)) {
            swallowContextMenu_ = true;
            menu->showMenu(global);
        }
    }

    bool contextMenu(QObject* watched, QContextMenuEvent* event)
    {
        // A view's own context menu would open over the one just shown.
        if (!swallowContextMenu_ || event->reason() != QContextMenuEvent::Mouse || !qobject_cast<QWidget*>(watched))
            return false;
        swallowContextMenu_ = false;
        event->accept();
        return true;
    }

    std::tuple<quint64, QPoint, Qt::MouseButton> lastPress_{0, QPoint(), Qt::NoButton};
    bool swallowContextMenu_ = false;
};

void detail::ensureRouter() { TivexRouter::ensure(); }

namespace {

// The full-window layer of the open menu: a primary press here only closes
// the menu (the view beneath is not pressed); a right click opens the menu of
// the place beneath.
class MenuLayer : public QWidget {
public:
    MenuLayer(std::function<void(QMouseEvent*)> pressed, std::function<QWidget*()> beneath, QWidget* parent)
        : QWidget(parent), pressed_(std::move(pressed)), beneath_(std::move(beneath))
    {
        setObjectName(QStringLiteral("TivexMenuLayer"));
    }

protected:
    void mousePressEvent(QMouseEvent* event) override
    {
        event->accept();
        pressed_(event);
    }
    void mouseReleaseEvent(QMouseEvent* event) override { event->accept(); }
    void mouseDoubleClickEvent(QMouseEvent* event) override { event->accept(); }
    void contextMenuEvent(QContextMenuEvent* event) override { event->accept(); }

    // The wheel goes on to the view beneath, which scrolls under the open menu.
    void wheelEvent(QWheelEvent* event) override
    {
        QWidget* content = beneath_ ? beneath_() : nullptr;
        if (!content) {
            event->ignore();
            return;
        }
        const QPoint global = event->globalPosition().toPoint();
        QWidget* target = content->childAt(content->mapFromGlobal(global));
        if (!target)
            target = content;
        // A wheel event sent by hand does not climb to the parents by itself:
        // offer it up the chain until a view takes it.
        for (QWidget* w = target; w; w = w == content ? nullptr : w->parentWidget()) {
            QWheelEvent forwarded(w->mapFromGlobal(event->globalPosition()), event->globalPosition(),
                                  event->pixelDelta(), event->angleDelta(), event->buttons(), event->modifiers(),
                                  event->phase(), event->inverted(), event->source());
            forwarded.ignore();
            QCoreApplication::sendEvent(w, &forwarded);
            if (forwarded.isAccepted())
                break;
        }
        event->accept();
    }

private:
    std::function<void(QMouseEvent*)> pressed_;
    std::function<QWidget*()> beneath_;
};

} // namespace

TivexState::TivexState(ShortcutMap shortcuts, TivContextMenuItems items, QObject* parent)
    : QObject(parent), shortcuts_(std::move(shortcuts)), contextMenuItems_(std::move(items))
{
    // Developer chords: taken here so they reach nothing else.
    shortcuts_[QKeySequence(QKeyCombination(Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_D))] = [this] {
        toggleDevHub();
    };
    shortcuts_[QKeySequence(QKeyCombination(Qt::MetaModifier | Qt::ShiftModifier, Qt::Key_D))] = [this] {
        toggleDevHub();
    };
    mergedShortcuts_ = shortcuts_;
}

void TivexState::showContextMenu(QPoint globalPosition, TivContextMenuItems items)
{
    menuPosition_ = globalPosition;
    menuItems_ = std::move(items);
    menuOpen_ = true;
    emit changed();
}

void TivexState::hideContextMenu()
{
    if (!menuOpen_)
        return;
    menuOpen_ = false;
    emit changed();
}

Tivex::Tivex(QWidget* content, ShortcutMap shortcuts, TivContextMenuItems contextMenuItems, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("Tivex"));
    setLayoutDirection(Qt::LeftToRight);
    state_ = new TivexState(std::move(shortcuts), std::move(contextMenuItems), this);
    layer_ = new MenuLayer(
        [this](QMouseEvent* event) {
            const QPoint global = event->globalPosition().toPoint();
            state_->hideContextMenu();
            if (event->button() != Qt::RightButton || !content_)
                return;
            QWidget* beneath = content_->childAt(content_->mapFromGlobal(global));
            // Over a text field the open menu only closes: the field's own
            // menu is one right click away.
            if (!isEditableTextField(beneath))
                secondaryPress(beneath ? beneath : content_.data(), global);
        },
        [this]() -> QWidget* { return content_.data(); }, this);
    layer_->hide();
    setContent(content);
    connect(state_, &TivexState::changed, this, &Tivex::rebuildMenu);
    TivexRouter::ensure();
}

Tivex::~Tivex() = default;

Tivex* Tivex::rootOf(const QWidget* widget)
{
    for (auto* w = const_cast<QWidget*>(widget); w; w = w->isWindow() ? nullptr : w->parentWidget()) {
        if (auto* root = qobject_cast<Tivex*>(w))
            return root;
    }
    return nullptr;
}

TivexState* Tivex::of(const QWidget* widget)
{
    Tivex* root = rootOf(widget);
    return root ? root->state_ : nullptr;
}

QWidget* Tivex::setContent(QWidget* content)
{
    QWidget* old = content_;
    if (old == content)
        return nullptr;
    if (old)
        old->setParent(nullptr);
    content_ = content;
    if (content) {
        content->setParent(this);
        content->setGeometry(rect());
        content->show();
        content->lower();
    }
    layer_->raise();
    return old;
}

TivContextMenuOverlayContent* Tivex::menu() const { return menu_; }

QWidget* Tivex::menuLayer() const { return layer_; }

const std::function<void()>* Tivex::bindingFor(const QKeyEvent& event) const
{
    const auto& map = state_->mergedShortcuts();
    auto it = map.find(QKeySequence(chordOf(event)));
    return it == map.end() || !it->second ? nullptr : &it->second;
}

bool Tivex::runShortcut(const QKeyEvent& event)
{
    const std::function<void()>* binding = bindingFor(event);
    if (!binding)
        return false;
    std::function<void()> callback = *binding;
    callback();
    return true;
}

bool Tivex::event(QEvent* event)
{
    if (event->type() == QEvent::ShortcutOverride && !probing_) {
        // Claim bound chords that no view below wants, so no other shortcut
        // of the window competes for them.
        auto* key = static_cast<QKeyEvent*>(event);
        if (bindingFor(*key)) {
            key->accept();
            return true;
        }
    }
    if (event->type() == QEvent::KeyPress) {
        // Reached only when the key was sent to the root itself.
        auto* key = static_cast<QKeyEvent*>(event);
        if (runShortcut(*key)) {
            key->accept();
            return true;
        }
    }
    return QWidget::event(event);
}

void Tivex::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (content_)
        content_->setGeometry(rect());
    layer_->setGeometry(rect());
    if (menu_)
        menu_->setGeometry(layer_->rect());
}

void Tivex::rebuildMenu()
{
    if (menu_) {
        menu_->hide();
        menu_->deleteLater();
        menu_ = nullptr;
    }
    const bool show = state_->menuOpen() && state_->menuPosition() && state_->menuItems();
    if (!show) {
        layer_->hide();
        return;
    }
    layer_->setGeometry(rect());
    menu_ = new TivContextMenuOverlayContent(
        *state_->menuPosition(), *state_->menuItems(),
        [state = QPointer<TivexState>(state_)] {
            if (state)
                state->hideContextMenu();
        },
        layer_);
    menu_->setGeometry(layer_->rect());
    menu_->place();
    menu_->show();
    layer_->show();
    layer_->raise();
}

void Tivex::secondaryPress(QWidget* target, QPoint globalPosition)
{
    TivRightClickMenu* own = TivRightClickMenu::enclosing(target);
    if (own && rootOf(own) == this) {
        state_->showContextMenu(globalPosition, own->items());
        return;
    }
    if (!state_->contextMenuItems().isEmpty())
        state_->showContextMenu(globalPosition, state_->contextMenuItems());
}

bool Tivex::inMenuLayer(const QWidget* widget) const
{
    return widget == layer_ || layer_->isAncestorOf(widget);
}

bool Tivex::focusNextPrevChild(bool next)
{
    QList<QWidget*> candidates = SafeReadingOrderTraversalPolicy::candidatesIn(this);
    candidates.removeIf([this](QWidget* w) { return w->window() != window() || inMenuLayer(w); });
    if (candidates.isEmpty())
        return QWidget::focusNextPrevChild(next);
    const QList<QWidget*> order = SafeReadingOrderTraversalPolicy::sortDescendants(candidates);
    QWidget* current = QApplication::focusWidget();
    qsizetype at = order.indexOf(current);
    for (QWidget* w = current; at < 0 && w && w != this; w = w->parentWidget())
        at = order.indexOf(w);
    const qsizetype n = order.size();
    const qsizetype to = at < 0 ? (next ? 0 : n - 1) : (at + (next ? 1 : n - 1)) % n;
    order[to]->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}

} // namespace tivex

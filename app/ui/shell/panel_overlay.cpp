#include "ui/shell/panel_overlay.h"

#include "ui/common/color_role.h"
#include "ui/panel/side_panel.h"
#include "ui/shell/app_shell.h"
#include "ui/shell/slide.h"

#include "../tivex/src/safe_reading_order.h"

#include <QApplication>
#include <QEvent>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QShortcut>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace quillory {

namespace {

// How many turns of the event loop the focus waits at most for the panel's
// controls once the slide stands still (a tab made on open shows on the
// next turn).
constexpr int kFocusRetries = 8;

} // namespace

int PanelOverlay::widthFor(int mainWidth, double panelWidth)
{
    const int width = std::min(int(std::lround(panelWidth)), mainWidth - mainReserve);
    return width < AppShell::panelMinWidth ? std::max(mainWidth, 0) : width;
}

PanelOverlay::PanelOverlay(std::function<QWidget*(QWidget* parent)> build, std::function<void()> dismiss,
                           QWidget* parent)
    : QWidget(parent), dismiss_(std::move(dismiss)), slide_(new Slide(Slide::Anchor::right, std::move(build), this))
{
    setObjectName(QStringLiteral("PanelOverlay"));
    slide_->setObjectName(QStringLiteral("PanelOverlaySlide"));
    slide_->setTarget(0);
    // The slide's width moves with its animation: the panel keeps to the
    // right edge, the scrim fades with it, and the overlay goes once the
    // panel is out.
    slide_->installEventFilter(this);
    // Each step of the slide is heard here before the slide has placed its
    // panel at the new width, and the last one comes while it still slides:
    // where that step is the first to show the tab (a busy machine takes
    // the slide in few steps) or builds the panel, the focus goes on once
    // the slide stands.
    connect(slide_, &Slide::arrived, this, [this] {
        if (!focusWanted_)
            return;
        focusRetries_ = 0;
        focusPanel();
    });
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    escape->setContext(Qt::WidgetWithChildrenShortcut);
    connect(escape, &QShortcut::activated, this, [this] {
        if (open_ && dismiss_)
            dismiss_();
    });
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) { guardFocus(now); });
    hide();
}

QWidget* PanelOverlay::panel() const
{
    return slide_->child();
}

void PanelOverlay::setCovered(QWidget* covered)
{
    if (covered_)
        covered_->removeEventFilter(this);
    covered_ = covered;
    if (covered_)
        covered_->installEventFilter(this);
    place();
}

void PanelOverlay::setOpen(bool open, double panelWidth)
{
    panelWidth_ = panelWidth;
    if (open == open_) {
        if (open)
            place();
        return;
    }
    open_ = open;
    if (open) {
        QWidget* focused = QApplication::focusWidget();
        focusBefore_ = focused && !isAncestorOf(focused) && focused != this ? focused : nullptr;
        show();
        raise();
        place();
        // At once off the covered area (Escape works from here), then on the
        // panel's active tab as soon as it stands.
        setFocus(Qt::OtherFocusReason);
        focusWanted_ = true;
        focusRetries_ = 0;
        focusPanel();
        return;
    }
    focusWanted_ = false;
    const bool hadFocus = holdsFocus();
    slide_->setTarget(0);
    if (hadFocus) {
        if (focusBefore_ && focusBefore_->isVisible() && focusBefore_->isEnabled())
            focusBefore_->setFocus(Qt::OtherFocusReason);
        else if (QWidget* focused = QApplication::focusWidget())
            focused->clearFocus();
    }
    focusBefore_ = nullptr;
    follow();
}

void PanelOverlay::closeAtOnce()
{
    setOpen(false, panelWidth_);
    hide();
}

int PanelOverlay::panelWidthNow() const
{
    return covered_ ? widthFor(covered_->width(), panelWidth_) : 0;
}

void PanelOverlay::place()
{
    if (covered_ && parentWidget() && parentWidget()->isAncestorOf(covered_))
        setGeometry(QRect(covered_->mapTo(parentWidget(), QPoint(0, 0)), covered_->size()));
    // The same width again would end a slide in on the spot.
    if (open_ && slide_->target() != panelWidthNow())
        slide_->setTarget(panelWidthNow());
    slide_->setFixedHeight(height());
    slide_->move(width() - slide_->width(), 0);
    update();
}

void PanelOverlay::follow()
{
    slide_->move(width() - slide_->width(), 0);
    update();
    if (focusWanted_)
        focusPanel();
    if (!open_ && slide_->shownWidth() < 1)
        hide();
}

bool PanelOverlay::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == slide_ && event->type() == QEvent::Resize)
        follow();
    else if (watched == covered_ && (event->type() == QEvent::Resize || event->type() == QEvent::Move))
        place();
    return QWidget::eventFilter(watched, event);
}

void PanelOverlay::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    slide_->setFixedHeight(height());
    slide_->move(width() - slide_->width(), 0);
}

QList<QWidget*> PanelOverlay::stops() const
{
    QList<QWidget*> candidates = tivex::SafeReadingOrderTraversalPolicy::candidatesIn(slide_);
    candidates.removeIf([this](QWidget* w) { return w->window() != window(); });
    return tivex::SafeReadingOrderTraversalPolicy::sortDescendants(candidates);
}

bool PanelOverlay::holdsFocus() const
{
    QWidget* focused = QApplication::focusWidget();
    return focused && (focused == this || isAncestorOf(focused));
}

void PanelOverlay::focusPanel()
{
    if (!open_)
        return;
    QWidget* target = nullptr;
    // The tab that was asked for is the active one, the strip's one stop;
    // it may show a turn after the rest. Without an active tab, the first
    // control.
    PanelTabButton* active = nullptr;
    if (auto* strip = panel() ? panel()->findChild<PanelTabStrip*>() : nullptr)
        for (PanelTabButton* tab : strip->tabs())
            if (tab->isActive())
                active = tab;
    if (active) {
        if (tivex::SafeReadingOrderTraversalPolicy::traversable(active, slide_))
            target = active;
    } else {
        const QList<QWidget*> order = stops();
        target = order.isEmpty() ? nullptr : order.front();
    }
    if (!target) {
        // Still sliding in: its controls show as it comes. Standing still,
        // a control made on open shows on one of the next turns.
        if (focusWanted_ && !slide_->isSliding() && slide_->shownWidth() >= 1 && focusRetries_++ < kFocusRetries)
            QTimer::singleShot(0, this, [this] {
                if (focusWanted_)
                    focusPanel();
            });
        if (!holdsFocus())
            setFocus(Qt::OtherFocusReason);
        return;
    }
    focusWanted_ = false;
    target->setFocus(Qt::OtherFocusReason);
}

void PanelOverlay::guardFocus(QWidget* now)
{
    if (!now)
        return;
    // The user took the focus elsewhere inside the panel: nothing to wait for.
    if (focusWanted_ && now != this && isAncestorOf(now))
        focusWanted_ = false;
    if (open_ && covered_ && covered_->isAncestorOf(now))
        focusPanel();
}

bool PanelOverlay::focusNextPrevChild(bool next)
{
    if (!open_)
        return QWidget::focusNextPrevChild(next);
    // Round the panel's controls only, while it is over the chat.
    const QList<QWidget*> order = stops();
    if (order.isEmpty())
        return true;
    QWidget* current = QApplication::focusWidget();
    qsizetype at = order.indexOf(current);
    for (QWidget* w = current; at < 0 && w && w != this; w = w->parentWidget())
        at = order.indexOf(w);
    const qsizetype n = order.size();
    const qsizetype to = at < 0 ? (next ? 0 : n - 1) : (at + (next ? 1 : n - 1)) % n;
    focusWanted_ = false;
    order[to]->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}

void PanelOverlay::paintEvent(QPaintEvent*)
{
    const int content = std::max(slide_->contentWidth(), 1);
    const double in = std::clamp(slide_->shownWidth() / content, 0.0, 1.0);
    QPainter painter(this);
    const int edge = slide_->x();
    painter.fillRect(QRect(0, 0, edge, height()), QColor(0, 0, 0, int(255 * scrimOpacity * in + 0.5)));
    if (slide_->width() <= 0)
        return;
    // Under the panel its own surface: nothing of the chat shows through.
    painter.fillRect(slide_->geometry(), colorOf(ColorRole::surface));
    if (edge <= 0)
        return;
    // The panel's edge over the chat: a soft shadow, then a line.
    QLinearGradient shadow(edge - shadowWidth, 0, edge, 0);
    shadow.setColorAt(0, QColor(0, 0, 0, 0));
    shadow.setColorAt(1, QColor(0, 0, 0, int(70 * in + 0.5)));
    painter.fillRect(QRect(edge - shadowWidth, 0, shadowWidth, height()), shadow);
    painter.fillRect(QRect(edge - 1, 0, 1, height()), colorOf(ColorRole::borderStrong));
}

void PanelOverlay::mousePressEvent(QMouseEvent* event)
{
    // Nothing under the scrim takes a press; one on the scrim closes.
    event->accept();
    if (open_ && dismiss_ && event->position().x() < slide_->x())
        dismiss_();
}

} // namespace quillory

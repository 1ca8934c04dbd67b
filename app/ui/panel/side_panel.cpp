/*
 * Builds the side panel: a strip of tabs over a content area that shows the active tab of the
 * current thread. A change of thread reaches SidePanel::showThread(), which passes the thread to
 * the strip and replaces the content only when its key has changed. The strip combines thread,
 * workspace and session into one look per tab, and a keyed list carries the looks over to the
 * buttons. A tap on a tab doesn't alter the strip directly: it calls the workspace notifier, and
 * the change comes back through the watches. The watches must end before the widgets they use.
 */
#include "ui/panel/side_panel.h"

#include "core/theme/app_theme.h"
#include "features/agent/domain/source_reference.h"
#include "features/agent/session/agent_controller.h"
#include "features/agent/session/session_state.h"
#include "features/workspace/ui_notifier.h"
#include "features/workspace/workspace_notifier.h"
#include "l10n/app_localizations.h"
#include "l10n/l10n_provider.h"
#include "ui/app_actions/app_actions.h"
#include "ui/app_actions/panel_tab_specs.h"
#include "ui/common/accessible_role.h"
#include "ui/common/binding.h"
#include "ui/common/empty_state.h"
#include "ui/common/focus_ring.h"
#include "ui/common/icon_glyph.h"
#include "ui/common/icons.h"
#include "ui/common/keyed_list.h"
#include "ui/common/plain_text.h"
#include "ui/common/theme_watch.h"
#include "ui/common/toolbar_button.h"
#include "ui/panel/panel_content.h"

#include <QAccessible>
#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>
#include <cstdlib>

namespace quillory {

namespace {

constexpr int kLeftGap = 6;
constexpr int kRightGap = 4;
// The gap after each tab, inside its width: the tabs and the add-tab button
// take exactly the width the tab widths leave them, and never scroll for a
// gap between them.
constexpr int kTabGap = 2;
constexpr int kTabPadding = 10;
constexpr int kInnerGap = 6;
constexpr int kMenuIconSize = 15;
constexpr int kMenuTitleWidth = 220;

Ptr<AppLocalizations> l10nOf(ProviderContainer& container) { return container.read(l10nProvider); }

// The theme stores its accent as a packed ARGB number, so fromRgba keeps the alpha channel, which
// the plain QColor constructor would drop.
QColor accentOf(const QuillDocument& document) { return QColor::fromRgba(document.theme().accent()); }

// A glyph as a menu icon: drawn at 15 px in the 16-px square menus use.
QIcon menuIcon(char32_t codePoint, const QColor& color)
{
    // 32 device pixels at a ratio of 2 make a square of 16 by 16 logical pixels. The painter works
    // in logical units, hence the 16 in the rectangle below, and the glyph stays sharp on
    // high-density screens.
    QPixmap pixmap(32, 32);
    pixmap.setDevicePixelRatio(2);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    paintIconGlyph(painter, QRectF(0, 0, 16, 16), codePoint, kMenuIconSize, color);
    // The painter is ended before the pixmap is copied into the icon, because a pixmap should not
    // be shared while a painter is still active on it.
    painter.end();
    return QIcon(pixmap);
}

// A menu text shows '&' as a mnemonic and a tab as the shortcut column.
QString menuText(QString text)
{
    // "Q&A" becomes "Q&&A", which the menu draws as "Q&A" without an underlined letter. Callers
    // that want a shortcut column must add their tab character after this call, or it would turn
    // into a space.
    text.replace(QLatin1Char('&'), QStringLiteral("&&"));
    text.replace(QLatin1Char('\t'), QLatin1Char(' '));
    return text;
}

// The tab row scrolls without a scroll bar of its own (one would lie over the
// tabs in the 42-px strip): the wheel, up and down or sideways, moves it.
class SidewaysWheel : public QObject {
public:
    // The scroll area is the parent and so owns the filter; nobody else needs to keep a pointer to
    // it.
    explicit SidewaysWheel(QScrollArea* area) : QObject(area), area_(area) { area->viewport()->installEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::Wheel || watched != area_->viewport())
            return QObject::eventFilter(watched, event);
        const auto* wheel = static_cast<QWheelEvent*>(event);
        // One wheel event can carry both axes. The one with the larger movement wins, and a tie
        // goes to the vertical one, so that a slightly slanted swipe doesn't move the row twice.
        auto larger = [](QPoint p) { return std::abs(p.x()) > std::abs(p.y()) ? p.x() : p.y(); };
        QScrollBar* bar = area_->horizontalScrollBar();
        // Touchpads report pixels, which are used as they are. A plain wheel reports angles, with
        // 120 for one notch: at a single step of 20 and 3 lines per notch, that gives 120 * 20 * 3
        // / 120 = 60 px.
        const int move = !wheel->pixelDelta().isNull()
                             ? larger(wheel->pixelDelta())
                             : larger(wheel->angleDelta()) * bar->singleStep() * QApplication::wheelScrollLines() / 120;
        // A positive delta moves the row back towards its start, hence the subtraction. When the
        // system has inverted the delta, the sign is turned back first. The scroll bar clamps the
        // result to its range.
        bar->setValue(bar->value() - (wheel->inverted() ? -move : move));
        return true;
    }

private:
    QScrollArea* area_;
};

// The number shown in the review tab's label: turns without changes don't count, and a session
// that isn't there yet counts as 0.
int changedTurns(const Ptr<SessionState>& session)
{
    if (!session)
        return 0;
    return int(std::count_if(session->turns.begin(), session->turns.end(),
                             [](const TurnRecord& turn) { return !turn.changes.isEmpty(); }));
}

// The identity of a tab in the keyed list. The source page is left out, so a source tab that moves
// to another page keeps its button and only gets a new look.
QString keyOf(const PanelTab& tab)
{
    return panelTabKindName(tab.kind) + QLatin1Char('|') + tab.documentId.value_or(QString()) + QLatin1Char('|') +
           tab.sourceId;
}

// Everything a tab shows, so that the keyed list updates a tab only when
// its look changed.
struct TabItem {
    PanelTab tab;
    PanelTabButton::Look look;
    friend bool operator==(const TabItem& a, const TabItem& b)
    {
        // The page is compared on its own because it decides a source tab's title. Two items with
        // the same key can therefore still differ and cause an update.
        return a.tab == b.tab && a.tab.sourcePage == b.tab.sourcePage && a.look == b.look;
    }
};

// Computes the look from its arguments alone, so that equal input gives an equal look and the
// button can skip the update. The count in changed matters for the review tab only.
PanelTabButton::Look lookOf(const PanelTab& tab, const WorkspaceState& workspace, int changed,
                            const AppLocalizations& l10n, bool active)
{
    PanelTabButton::Look look{.icon = PanelTabKindUi::icon(tab.kind), .label = {}, .active = active};
    switch (tab.kind) {
    case PanelTabKind::preview: {
        // The tab may have no document id, or name a document the workspace doesn't hold. Both end
        // in a null document and the general label, with no icon colour set, so that iconColor()
        // falls back to the muted colour.
        const DocumentPtr document = tab.documentId ? workspace.documents().value(*tab.documentId) : DocumentPtr();
        if (document) {
            look.label = document->metadata().title();
            look.iconColor = accentOf(*document);
        } else {
            look.label = l10n.panelTabDocument();
        }
        break;
    }
    case PanelTabKind::source: {
        SourceReference reference;
        // For a source tab the documentId field serves as the name of the reference, and the title
        // is formed from that name and the page.
        reference.name = tab.documentId.value_or(QString());
        reference.page = tab.sourcePage;
        look.label = reference.title();
        break;
    }
    case PanelTabKind::review: look.label = l10n.panelReviewTab(changed); break;
    case PanelTabKind::library:
    case PanelTabKind::log: look.label = PanelTabKindUi::name(tab.kind, l10n); break;
    }
    return look;
}

// The content area, in the surface colour of the theme in force when it
// paints: a colour set once would keep the theme it was made in.
class ContentArea : public QWidget {
public:
    explicit ContentArea(QWidget* parent) : QWidget(parent) {}

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), colorOf(ColorRole::surface)); }
};

} // namespace

// --- one tab ---------------------------------------------------------------

PanelTabButton::PanelTabButton(std::function<void()> onActivate, std::function<void()> onClose, QWidget* parent)
    : Tappable(parent), onClose_(std::move(onClose))
{
    setObjectName(QStringLiteral("panelTab"));
    setOnTap(std::move(onActivate));
    // The middle button has to be accepted here for tapped() to see it, where it closes the tab.
    setTapButtons(Qt::LeftButton | Qt::MiddleButton);
    setTapKeys(enterAndSpace(Qt::KeypadModifier));
    setTakesEveryPress(true);
    setFixedHeight(height);
    setAttribute(Qt::WA_Hover);
    setCursor(Qt::PointingHandCursor);
    // A tab starts outside the Tab key's order. setLook() lets the active one in, so the tabs form
    // a single stop and the arrow keys move between them.
    setFocusPolicy(Qt::NoFocus);
    FocusRing::drawnBy(this);
    AccessibleRole::set(this, QAccessible::PageTab);
    // setLook() reports the selected state only when it changes, so the starting state must be set
    // here.
    AccessibleRole::setSelected(this, false);
}

void PanelTabButton::setLook(Look look)
{
    if (look == look_)
        return;
    // Read before the new look is moved in, as the old value is gone afterwards.
    const bool wasActive = look_.active;
    look_ = std::move(look);
    // The tooltip and the accessible name carry the whole label, since the painted one may be cut
    // short with an ellipsis.
    setPlainToolTip(this, look_.label);
    setAccessibleName(look_.label);
    setFocusPolicy(look_.active ? Qt::TabFocus : Qt::NoFocus);
    if (wasActive != look_.active)
        AccessibleRole::setSelected(this, look_.active);
    update();
}

// Left, Right, Home and End activate another tab and move the focus there; other keys go to
// Tappable. There is no wrap-around: Left on the first tab gives -1 and Right on the last of 4
// gives 4, and both are dropped by the range check.
void PanelTabButton::keyPressEvent(QKeyEvent* event)
{
    // The keypad flag is let through because arrow keys can carry it. With any other modifier the
    // key is left to the widgets above, so combinations such as Ctrl+Left don't switch tabs.
    if (event->modifiers() & ~Qt::KeypadModifier) {
        QWidget::keyPressEvent(event);
        return;
    }
    // The button's parent is the row inside the scroll area, not the strip, so the search climbs
    // until it meets one. Without a strip the list stays empty, at is -1 and nothing happens.
    auto* strip = qobject_cast<PanelTabStrip*>(parentWidget());
    for (QWidget* w = parentWidget(); w && !strip; w = w->parentWidget())
        strip = qobject_cast<PanelTabStrip*>(w);
    const QList<PanelTabButton*> all = strip ? strip->tabs() : QList<PanelTabButton*>();
    const qsizetype at = all.indexOf(this);
    qsizetype to = -1;
    switch (event->key()) {
    case Qt::Key_Left: to = at - 1; break;
    case Qt::Key_Right: to = at + 1; break;
    case Qt::Key_Home: to = 0; break;
    case Qt::Key_End: to = all.size() - 1; break;
    default: Tappable::keyPressEvent(event); return;
    }
    if (at < 0 || to < 0 || to >= all.size() || to == at)
        return;
    // The strip keeps its tabs' widgets through the change (keyed).
    QPointer<PanelTabButton> next = all[to];
    // The tap runs the activation, which may rebuild the strip before it returns. The guarded
    // pointer turns null if the button was deleted in the meantime, and the focus is then left
    // alone.
    next->tap();
    if (next)
        next->setFocus(Qt::TabFocusReason);
}

QColor PanelTabButton::iconColor() const { return look_.iconColor.value_or(colorOf(ColorRole::muted)); }

// The box reaches 4 px beyond the glyph on each side, to make it easier to hit. In a tab 120 px
// wide it ends at 120 - 2 - 10 + 4 = 112, so the glyph itself ends at 108, right at the padding.
QRect PanelTabButton::closeRect() const
{
    const int box = closeSize + 8;
    return QRect(width() - kTabGap - kTabPadding + 4 - box, (height - box) / 2, box, box);
}

QSize PanelTabButton::sizeHint() const { return {PanelTabStrip::maxTabWidth, height}; }

void PanelTabButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The half pixel puts the 1-px border on pixel centres, where it draws crisp. The right side
    // also gives up kTabGap, which is how the gap between neighbours comes about without any
    // layout spacing.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5 - kTabGap, -0.5);
    if (look_.active) {
        p.setPen(QPen(colorOf(ColorRole::border), 1));
        p.setBrush(colorOf(ColorRole::surface));
        p.drawRoundedRect(box, radius, radius);
    } else if (hovered_) {
        p.setPen(Qt::NoPen);
        p.setBrush(colorOf(ColorRole::hover));
        p.drawRoundedRect(box, radius, radius);
    }
    const QRectF icon(kTabPadding, (height - iconSize) / 2.0, iconSize, iconSize);
    paintIconGlyph(p, icon, look_.icon, iconSize, iconColor());

    const QRect close = closeRect();
    const int labelLeft = int(icon.right()) + kInnerGap;
    // The label ends kInnerGap before the close glyph; the 4 takes back the margin of the close
    // box. The space stays reserved while the glyph is hidden, so the text doesn't jump on hover.
    // In a very narrow tab the width stops at 0 instead of going negative.
    const QRect labelRect(labelLeft, 0, std::max(0, close.left() + 4 - kInnerGap - labelLeft), height);
    const TextTheme& text = TextTheme::of();
    QFont font = text.labelLarge.font();
    font.setWeight(look_.active ? QFont::DemiBold : QFont::Medium);
    p.setFont(font);
    p.setPen(colorOf(look_.active ? ColorRole::text : ColorRole::muted));
    p.drawText(labelRect, Qt::AlignVCenter | Qt::AlignLeft,
               QFontMetrics(font).elidedText(look_.label, Qt::ElideRight, labelRect.width()));

    if (closeVisible())
        paintIconGlyph(p, close, icons::close, closeSize, colorOf(ColorRole::muted));
    if (FocusRing::showsFor(this))
        FocusRing::paint(p, box.adjusted(-0.5, -0.5, 0.5, 0.5), radius);
}

void PanelTabButton::enterEvent(QEnterEvent*)
{
    hovered_ = true;
    update();
}

void PanelTabButton::leaveEvent(QEvent* event)
{
    hovered_ = false;
    update();
    Tappable::leaveEvent(event);
}

void PanelTabButton::tapped(const Tap& tap)
{
    // A middle click closes from anywhere on the tab. A left click closes only if the close glyph
    // is showing and both press and release fall in its box; pressing there and letting go
    // elsewhere on the tab activates it instead.
    const bool onClose = tap.button == Qt::MiddleButton
        || (tap.button == Qt::LeftButton && closeVisible() && closeRect().contains(tap.pressedAt)
            && closeRect().contains(tap.releasedAt));
    if (!onClose) {
        Tappable::tapped(tap);
        return;
    }
    // Closing may rebuild the strip and drop this tab: a copy runs.
    const auto close = onClose_;
    close();
}

// --- the strip -------------------------------------------------------------

struct PanelTabStrip::Impl {
    ProviderContainer& container;
    PanelTabStrip* self;
    QScrollArea* scroll = nullptr;
    QWidget* row = nullptr;
    QHBoxLayout* rowLayout = nullptr;
    ToolbarButton* add = nullptr;
    ToolbarButton* hide = nullptr;
    // Clears itself when the closed menu is deleted, which is how toggleMenu() knows whether there
    // is one to close.
    QPointer<QMenu> menu;
    std::unique_ptr<KeyedList<TabItem, PanelTabButton>> tabs;
    ChatThreadPtr thread;
    WorkspaceStatePtr workspace;
    int changed = 0;
    // The key of the active tab at the last rebuild, empty for none. Comparing against it tells a
    // newly active tab from any other change.
    QString shownActive;
    // Set while a reveal is still owed. applyReveal() clears it only once the row's geometry has
    // settled, and leaves it set when it has to give up early.
    bool revealWanted = false;
    // The area width and tab count of the last layout. The -1 matches no real value, so the first
    // layout asks for a reveal as well.
    int laidArea = -1;
    int laidTabs = -1;
    Watch workspaceWatch;
    Binding<Ptr<SessionState>> session;

    // Brings the buttons in line with the thread, the workspace and the change count. Without a
    // thread or a workspace the item list is empty, which removes the tabs. It can run often,
    // since unchanged items aren't updated.
    void rebuild()
    {
        const Ptr<AppLocalizations> l10n = l10nOf(container);
        QList<TabItem> items;
        if (thread && workspace) {
            for (const PanelTab& tab : thread->tabs())
                items.push_back({tab, lookOf(tab, *workspace, changed, *l10n, thread->activeTab() == tab)});
        }
        tabs->reconcile(items);
        add->setVisible(bool(thread));
        layoutTabs();
        // A newly active tab is scrolled into the row's view; other changes
        // leave the row where the user scrolled it.
        const std::optional<PanelTab> active = thread ? thread->activeTab() : std::nullopt;
        const QString activeKey = active ? keyOf(*active) : QString();
        if (activeKey != shownActive) {
            shownActive = activeKey;
            revealActive();
        }
    }

    // Brings the active tab into the row's view, from the row's start: the
    // least scroll that shows it whole, the same however the row was
    // scrolled before, so a strip laid out anew (a new width, a tab more or
    // less, a newly active tab) stands as one made at that width. It waits
    // for the scroll range to follow the row's new size, which a hidden
    // strip learns only when it shows.
    void revealActive()
    {
        revealWanted = true;
        applyReveal();
    }

    // Runs at once from revealActive() and again whenever the scroll range changes. Each early
    // return before the flag is cleared leaves the reveal to a later call.
    void applyReveal()
    {
        if (!revealWanted)
            return;
        // A tab just made shows on the next turn of the loop (as a layout
        // shows what it is given); the scroll range then follows the row.
        const QList<PanelTabButton*> all = self->tabs();
        if (std::any_of(all.begin(), all.end(), [](const PanelTabButton* tab) { return tab->isHidden(); }))
            return;
        QScrollBar* bar = scroll->horizontalScrollBar();
        // The range is current when it equals the row's width less the view: a row of 640 px in a
        // view of 400 needs a maximum of 240. Scrolling against an older range would be clamped to
        // the wrong place.
        const int view = scroll->viewport()->width();
        if (bar->maximum() != std::max(0, rowLayout->sizeHint().width() - view))
            return;
        revealWanted = false;
        // From the row's order: every tab is as wide as the next.
        PanelTabButton* active = shownActive.isEmpty() ? nullptr : tabs->widgetFor(shownActive);
        const int index = active ? int(all.indexOf(active)) : -1;
        if (index < 0) {
            bar->setValue(0);
            return;
        }
        const int width = PanelTabStrip::tabWidthFor(view, int(all.size()));
        const int left = index * width;
        // With a view of 400 and tabs of 120, the tab at index 4 spans 480 to 600 and needs a
        // scroll of 200. The one at index 1 ends at 240, gives -160 and so stays at 0. If a tab
        // were wider than the view, left would win and show its beginning.
        bar->setValue(std::max(0, std::min(left, left + width - view)));
    }

    // Called after a rebuild and when the viewport changes its width. It asks for a reveal only if
    // the width or the number of tabs differs from the last time, so a changed label doesn't undo
    // the user's scrolling.
    void layoutTabs()
    {
        const QList<PanelTabButton*> all = self->tabs();
        const int area = scroll->viewport()->width();
        const int width = PanelTabStrip::tabWidthFor(area, int(all.size()));
        for (PanelTabButton* tab : all)
            tab->setFixedWidth(width);
        // The layout has to take in the new fixed widths first; the size hint read on the next
        // line would otherwise still describe the old ones.
        rowLayout->activate();
        row->resize(rowLayout->sizeHint());
        if (area != laidArea || all.size() != laidTabs) {
            laidArea = area;
            laidTabs = int(all.size());
            revealActive();
        }
    }

    void activate(const PanelTab& tab) { container.notifier(workspaceProvider)->activateTab(tab); }
    void close(const PanelTab& tab) { container.notifier(workspaceProvider)->closeTab(tab); }

    // Builds a fresh menu for every opening, so its texts, colours and documents are those of the
    // moment. The actions capture the container and ids rather than this struct, and the menu is
    // the context of their connections, which end with it.
    QMenu* buildMenu()
    {
        const Ptr<AppLocalizations> l10n = l10nOf(container);
        auto* m = new QMenu(self);
        m->setObjectName(QStringLiteral("panelAddTabMenu"));
        m->setAttribute(Qt::WA_DeleteOnClose);
        const QColor muted = colorOf(ColorRole::muted);
        struct Entry {
            PanelTabKind kind;
            AppShortcut shortcut;
            QString text;
        };
        const Entry entries[] = {
            {PanelTabKind::preview, AppShortcut::preview, PanelTabKindUi::name(PanelTabKind::preview, *l10n)},
            {PanelTabKind::review, AppShortcut::reviewTab, l10n->reviewChanges()},
            {PanelTabKind::library, AppShortcut::libraryTab, PanelTabKindUi::name(PanelTabKind::library, *l10n)},
            {PanelTabKind::log, AppShortcut::logTab, PanelTabKindUi::name(PanelTabKind::log, *l10n)},
        };
        ProviderContainer* c = &container;
        const ChatThreadPtr t = thread;
        for (const Entry& entry : entries) {
            // After a tab the menu shows the text as its shortcut column; no key is bound.
            const QString hint = QKeySequence(entry.shortcut.primary()).toString(QKeySequence::NativeText);
            QAction* action =
                m->addAction(menuIcon(PanelTabKindUi::icon(entry.kind), muted), menuText(entry.text) + QLatin1Char('\t') + hint);
            action->setObjectName(QStringLiteral("panelMenu_") + panelTabKindName(entry.kind));
            if (entry.kind == PanelTabKind::preview) {
                // The preview needs a document to show, so the entry is greyed out and left
                // unconnected when the thread has none.
                const std::optional<QString> documentId = t ? t->documentId() : std::nullopt;
                action->setEnabled(documentId.has_value());
                if (documentId)
                    QObject::connect(action, &QAction::triggered, m,
                                     [c, id = *documentId] { AppActions(*c).openTab(PanelTab::preview(id)); });
            } else {
                QObject::connect(action, &QAction::triggered, m, [c, shortcut = entry.shortcut] {
                    // The action is looked up when the entry is chosen, not when the menu is
                    // built, and an empty result means that nothing runs.
                    if (auto run = AppActions(*c).forShortcut(shortcut))
                        run();
                });
            }
        }
        const QList<DocumentPtr> documents = t && workspace ? workspace->documentsIn(t->projectId()) : QList<DocumentPtr>();
        // The list is there to choose between documents, so a project with a single one gets no
        // list and no separator.
        if (documents.size() > 1) {
            m->addSeparator();
            const QFontMetrics metrics(m->font());
            for (const DocumentPtr& document : documents) {
                // The title is shortened before menuText() doubles its '&' characters; the other
                // way round, the cut could split a pair and leave a lone mnemonic mark.
                const QString title =
                    metrics.elidedText(document->metadata().title(), Qt::ElideRight, kMenuTitleWidth);
                QAction* action = m->addAction(menuIcon(icons::fileText, accentOf(*document)), menuText(title));
                action->setObjectName(QStringLiteral("panelMenuDocument"));
                action->setData(document->id());
                QObject::connect(action, &QAction::triggered, m,
                                 [c, id = document->id()] { AppActions(*c).openDocument(id); });
            }
        }
        return m;
    }
};

PanelTabStrip::PanelTabStrip(ProviderContainer& container, QWidget* parent)
    : QWidget(parent), d(new Impl{.container = container, .self = this})
{
    setObjectName(QStringLiteral("panelTabStrip"));
    setFixedHeight(SidePanel::stripHeight);
    const Ptr<AppLocalizations> l10n = l10nOf(container);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(kLeftGap, 0, kRightGap, 0);
    layout->setSpacing(0);

    d->scroll = new QScrollArea(this);
    d->scroll->setObjectName(QStringLiteral("panelTabArea"));
    d->scroll->setFrameShape(QFrame::NoFrame);
    d->scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    d->scroll->setFocusPolicy(Qt::NoFocus); // a container: the controls in it take the focus
    new SidewaysWheel(d->scroll);
    d->scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    d->scroll->setWidgetResizable(false);
    d->scroll->viewport()->setAutoFillBackground(false);
    d->scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    // Made without a parent: setWidget() below hands it to the scroll area, which owns it from
    // then on.
    d->row = new QWidget;
    d->row->setObjectName(QStringLiteral("panelTabRow"));
    d->row->setAutoFillBackground(false);
    d->rowLayout = new QHBoxLayout(d->row);
    d->rowLayout->setContentsMargins(0, 0, 0, 0);
    d->rowLayout->setSpacing(0);
    d->add = new ToolbarButton({.icon = icons::plus, .tooltip = l10n->panelOpenTab(), .onPressed = [this] { toggleMenu(); }});
    d->add->setObjectName(QStringLiteral("panelAddTab"));
    d->rowLayout->addWidget(d->add);
    d->rowLayout->setSizeConstraint(QLayout::SetFixedSize);
    d->scroll->setWidget(d->row);
    d->scroll->viewport()->installEventFilter(this);
    // This is what completes a delayed reveal: the range changes once the area has taken in the
    // row's new size, and applyReveal() tries again.
    connect(d->scroll->horizontalScrollBar(), &QScrollBar::rangeChanged, this, [this] { d->applyReveal(); });
    // The row is as high as its tallest item: on the strip's middle line,
    // also with the "+" alone.
    d->scroll->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    d->rowLayout->setAlignment(d->add, Qt::AlignVCenter);
    layout->addWidget(d->scroll, 1);

    ProviderContainer* c = &container;
    d->hide = new ToolbarButton({.icon = icons::panelRightClose,
                                 .tooltip = l10n->panelHide(),
                                 .shortcut = AppShortcut::togglePanel,
                                 .onPressed = [c] { c->notifier(uiProvider)->togglePanel(); }});
    d->hide->setObjectName(QStringLiteral("panelHide"));
    layout->addWidget(d->hide);

    // The list works on the row's layout, which also holds the add button. It has to exist before
    // the session binding and the workspace watch below, whose callbacks rebuild through it.
    d->tabs = std::make_unique<KeyedList<TabItem, PanelTabButton>>(
        d->rowLayout,
        KeyedList<TabItem, PanelTabButton>::Hooks{
            .key = [](const TabItem& item) { return keyOf(item.tab); },
            .create =
                [this](const TabItem& item) {
                    const PanelTab tab = item.tab;
                    Impl* impl = d.get();
                    return new PanelTabButton([impl, tab] { impl->activate(tab); }, [impl, tab] { impl->close(tab); });
                },
            .update = [](PanelTabButton* button, const TabItem& item) { button->setLook(item.look); },
        });

    // The session is reduced to the number of changed turns, the one thing the strip shows of it.
    // Until a workspace has arrived the number is just stored, and the rebuild that comes with the
    // workspace uses it.
    d->session.bind([](const Ptr<SessionState>& s) { return changedTurns(s); },
                    [this](int changed) {
                        d->changed = changed;
                        if (d->workspace)
                            d->rebuild();
                    });
    d->workspaceWatch = Watch(container, workspaceProvider, [this](const WorkspaceStatePtr& workspace) {
        d->workspace = workspace;
        d->rebuild();
    });
}

PanelTabStrip::~PanelTabStrip()
{
    // The area outlives d while QWidget deletes the children.
    d->scroll->viewport()->removeEventFilter(this);
    // Both callbacks capture this strip and work through d, so they are ended here while d still
    // exists.
    d->workspaceWatch.reset();
    d->session.stop();
}

void PanelTabStrip::setThread(const ChatThreadPtr& thread)
{
    // A thread is a new object after a change, so the ids are compared and not the pointers. A
    // missing thread on either side counts as another thread.
    const bool otherThread = !d->thread || !thread || d->thread->id() != thread->id();
    d->thread = thread;
    if (otherThread) {
        d->session.stop();
        // The count is read directly, so that the rebuild at the end of this method already shows
        // the new thread's number and not that of the one before.
        d->changed = thread ? changedTurns(d->container.read(sessionProvider(thread->id()))) : 0;
        if (thread)
            d->session.watch(d->container, sessionProvider(thread->id()));
    }
    d->rebuild();
}

int PanelTabStrip::tabWidthFor(int areaWidth, int tabs)
{
    if (tabs <= 0)
        return maxTabWidth;
    // 36 px are held back before the tabs share the rest equally: 4 tabs in an area of 436 px get
    // (436 - 36) / 4 = 100 each, within the limits. Once the share falls below minTabWidth the
    // tabs stop shrinking and the row becomes wider than the area, which is when it scrolls.
    return std::clamp((areaWidth - 36) / tabs, minTabWidth, maxTabWidth);
}

// Read from the layout and not from the keyed list, so the order is the one on screen. The cast
// skips the add button, which sits in the same layout.
QList<PanelTabButton*> PanelTabStrip::tabs() const
{
    QList<PanelTabButton*> all;
    for (int i = 0; i < d->rowLayout->count(); ++i)
        if (auto* tab = qobject_cast<PanelTabButton*>(d->rowLayout->itemAt(i)->widget()))
            all.push_back(tab);
    return all;
}

QWidget* PanelTabStrip::tabArea() const { return d->scroll; }
QWidget* PanelTabStrip::addButton() const { return d->add; }
QWidget* PanelTabStrip::hideButton() const { return d->hide; }
QMenu* PanelTabStrip::menu() const { return d->menu; }

void PanelTabStrip::toggleMenu()
{
    if (d->menu) {
        d->menu->close();
        return;
    }
    d->menu = d->buildMenu();
    // The menu hangs from the lower left corner of the add button, moved by the two shifts, in the
    // global coordinates that popup() expects.
    const QPoint at = d->add->mapToGlobal(QPoint(-menuShiftLeft, d->add->height() + menuShiftDown));
    d->menu->popup(at);
}

bool PanelTabStrip::eventFilter(QObject* watched, QEvent* event)
{
    // The tabs follow the width the tab area really has: the strip's own
    // resize comes before its layout has sized the area (at the first frame
    // of a window still hidden, the area's default width).
    if (watched == d->scroll->viewport() && event->type() == QEvent::Resize)
        d->layoutTabs();
    return QWidget::eventFilter(watched, event);
}

// --- the panel -------------------------------------------------------------

SidePanel::SidePanel(ProviderContainer& container, QWidget* parent) : QWidget(parent), container_(container)
{
    setObjectName(QStringLiteral("SidePanel"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    strip_ = new PanelTabStrip(container, this);
    column->addWidget(strip_);
    auto* divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    divider->setFixedHeight(1);
    column->addWidget(divider);
    area_ = new ContentArea(this);
    area_->setObjectName(QStringLiteral("panelContent"));
    auto* areaLayout = new QVBoxLayout(area_);
    areaLayout->setContentsMargins(0, 0, 0, 0);
    column->addWidget(area_, 1);
    // Set last, because showThread() needs both the strip and the content area.
    threadWatch_ = Watch(container, activeThreadProvider, [this](const ChatThreadPtr& thread) { showThread(thread); });
}

SidePanel::~SidePanel() { threadWatch_.reset(); }

void SidePanel::showThread(const ChatThreadPtr& thread)
{
    // The strip gets every change of the thread, also one that leaves the content as it is, such
    // as a tab added in the background.
    strip_->setThread(thread);

    // A tab can come only from a thread, so wherever tab is set below, thread may be dereferenced.
    const std::optional<PanelTab> tab = thread ? thread->activeTab() : std::nullopt;
    const QString key = panelContentKey(thread, tab);
    // With the same key the view stays, and with it whatever state it holds, such as a scroll
    // position. The check on content_ lets the first call through even if its key equals the
    // initial one.
    if (content_ && key == contentKey_)
        return;
    contentKey_ = key;
    if (content_)
        content_->deleteLater(), content_->hide();
    // Made inside the area: a view built apart and then moved in would be
    // re-styled whole by the application style sheet.
    content_ = tab ? panelContentFor(container_, *thread, *tab, area_) : panelNoTab(container_, thread, area_);
    area_->layout()->addWidget(content_);
    content_->show();
}

} // namespace quillory

#include "ui/document/outline_editor.h"

#include "features/workspace/active_document_provider.h"
#include "l10n/app_localizations.h"
#include "l10n/l10n_provider.h"
#include "ui/common/color_role.h"
#include "ui/common/icon_glyph.h"
#include "ui/document/block_editor.h"
#include "ui/document/details_card.h"
#include "ui/document/document_blocks.h"
#include "ui/document/document_edit.h"
#include "ui/document/page_card.h"
#include "ui/document/synced_text_field.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QLayout>
#include <QPaintEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QThread>

#include <algorithm>
#include <limits>
#include <cmath>

namespace quillory {

namespace {

constexpr char32_t kAddIcon = 57661;

// Rough heights of a page card's parts, for pages never built: the first
// scroll bar is close, and a built card takes its real height at once.
constexpr int kCardChrome = 2 + 48 + 1 + 18 + 32; // frame, header, divider, body margins, "Add block"
constexpr int kRowChrome = 6;
constexpr int kLine = 20;
constexpr int kFieldPadding = 12;
constexpr double kAverageCharWidth = 7.0;
// What a turn of the idle loop builds, in steps of a one-line field (a
// table cell): about half a frame.
constexpr int kInputsPerTurn = 10;
constexpr int kHeaderInputs = 3;
// Cards out of the window that may wait to go while the screen is built.
constexpr int kLeavingAtMost = 6;

int textLines(const QString& text, int width)
{
    const int breaks = int(text.count(QLatin1Char('\n')));
    return std::max(1, breaks + int(std::ceil(text.size() * kAverageCharWidth / std::max(80, width))));
}

int blockEstimate(const DocBlock& block, int width)
{
    switch (block.kind()) {
    case BlockKind::heading: return 44;
    case BlockKind::paragraph:
        return kFieldPadding + kLine * textLines(static_cast<const ParagraphBlock&>(block).text(), width);
    case BlockKind::bullets:
        return kFieldPadding + kLine * std::max(1, int(static_cast<const BulletListBlock&>(block).items().size()));
    case BlockKind::table: return 4 + 31 * int(static_cast<const TableBlock&>(block).rows().size() + 1) + 46;
    case BlockKind::metrics: {
        const int perLine = std::max(1, (width + 8) / 158);
        const int cards = int(static_cast<const MetricsBlock&>(block).items().size());
        return 8 + 112 * std::max(1, (cards + perLine - 1) / perLine);
    }
    case BlockKind::quote: return 2 * kFieldPadding + 2 * kLine + 8;
    case BlockKind::callout:
        return 2 * kFieldPadding + kLine + kLine * textLines(static_cast<const CalloutBlock&>(block).text(), width);
    case BlockKind::image: return 4 + (static_cast<const ImageBlock&>(block).data() ? 120 : 80) + 4 + 32;
    }
    return 40;
}

} // namespace

OutlineEditor::OutlineEditor(ProviderContainer& container, QWidget* parent)
    : LazyScrollArea(parent), container_(container)
{
    setObjectName(QStringLiteral("OutlineEditor"));
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    viewport()->setObjectName(QStringLiteral("outlineCanvas"));
    // The panel's surface, painted by the canvas itself: an opaque canvas
    // scrolls by moving what it shows and paints only what comes in.
    viewport()->setBackgroundRole(QPalette::Window);
    viewport()->setAutoFillBackground(true);

    layoutTimer_.setSingleShot(true);
    layoutTimer_.setInterval(0);
    connect(&layoutTimer_, &QTimer::timeout, this, [this] { layoutNow(Builds::one); });
    buildTimer_.setSingleShot(true);
    buildTimer_.setInterval(0);
    connect(&buildTimer_, &QTimer::timeout, this, [this] { layoutNow(Builds::one); });

    const Ptr<AppLocalizations> l10n = container.read(l10nProvider);
    addPage_ = new QPushButton(l10n->editorAddPage(), viewport());
    addPage_->setObjectName(QStringLiteral("addPage"));
    addPage_->setIcon(glyphIcon(kAddIcon, colorOf(ColorRole::text)));
    addPage_->setIconSize(QSize(15, 15));
    addPage_->setCursor(Qt::PointingHandCursor);
    connect(addPage_, &QPushButton::clicked, this, [this] {
        if (documentId_.isEmpty())
            return;
        const Ptr<AppLocalizations> texts = container_.read(l10nProvider);
        DocumentEdit(container_, documentId_).apply(AddPage{.page = newSectionPage(*texts)});
    });
    addPage_->hide();
    column_.setOrigin(margin);
    column_.setGap(cardGap);

    document_.bind([](const DocumentPtr& d) { return d; }, [this](const DocumentPtr& d) { showDocument(d); });
    document_.watch(container, activeDocumentProvider);
}

OutlineEditor::~OutlineEditor()
{
    document_.stop();
    // A field that goes with the editor commits; its edit runs after.
    const DocumentEdit::Rebuild rebuild;
    for (const QPointer<QWidget>& card : column_.takeWidgets())
        delete card.data();
    delete details_;
    details_ = nullptr;
}

std::vector<PageCard*> OutlineEditor::pageCards() const
{
    std::vector<PageCard*> cards;
    for (const auto& [row, card] : column_.liveInOrder())
        cards.push_back(static_cast<PageCard*>(card));
    return cards;
}

PageCard* OutlineEditor::pageCardFor(const QString& pageId) const { return column_.widgetOf<PageCard>(pageId); }

PageCard* OutlineEditor::cardAt(int row) const { return column_.widgetOf<PageCard>(column_.key(row)); }

int OutlineEditor::columnWidth() const
{
    return std::max(0, std::min(maxContentWidth, viewport()->width() - 2 * margin));
}

void OutlineEditor::setDetailsHeight(int height)
{
    detailsHeight_ = height;
    column_.setOrigin(margin + height);
}

int OutlineEditor::contentHeight() const
{
    if (!details_)
        return 0;
    return column_.origin() + column_.rowsHeight() + cardGap + addPage_->sizeHint().height() + endGap;
}

int OutlineEditor::scrollY() const { return verticalScrollBar()->value(); }

int OutlineEditor::measuredPages() const { return column_.measuredCount(); }

OutlineEditor::Anchor OutlineEditor::anchorAt(int scroll) const
{
    if (column_.empty() || scroll < column_.rowTop(0))
        return {QString(), scroll};
    return *column_.anchorAt(scroll);
}

int OutlineEditor::scrollFor(const Anchor& anchor) const
{
    if (anchor.key.isEmpty())
        return anchor.offset;
    // A page that went leaves the view where it was.
    return column_.positionOf(anchor, LazyColumn::Reflow::keepOffset).value_or(scrollY());
}

int OutlineEditor::estimate(const DocPage& page, int width) const
{
    const int editorWidth = std::max(80, width - 22 - 36 - 100);
    int height = kCardChrome;
    for (const BlockPtr& block : page.blocks())
        height += kRowChrome + blockEstimate(*block, editorWidth);
    return height;
}

void OutlineEditor::showDocument(const DocumentPtr& document)
{
    // A field that goes away in this rebuild commits; its edit waits for the
    // rebuild to end.
    const DocumentEdit::Rebuild rebuild;
    // The page being read stays where it is, whatever changes around it.
    if (!anchor_ && details_)
        anchor_ = anchorAt(scrollY());
    if (!document || document->id() != documentId_) {
        for (const QString& key : column_.live().keys())
            dropCard(key);
        column_.clear();
        pages_.clear();
        anchor_.reset();
        setScroll(0);
    }
    if (!document) {
        documentId_.clear();
        delete details_;
        details_ = nullptr;
        detailsDocument_.clear();
        setDetailsHeight(0);
        addPage_->hide();
        layoutNow();
        return;
    }
    documentId_ = document->id();
    if (!details_ || detailsDocument_ != documentId_) {
        delete details_;
        details_ = new DetailsCard(EditorContext{&container_.scheduler(), container_.read(l10nProvider)},
                                   DocumentEdit(container_, documentId_), viewport());
        detailsDocument_ = documentId_;
    }
    details_->showDocument(document);

    // Pages by id: a page that stays keeps its height (measured, or its
    // estimate) and its card; a new version of it is measured again.
    const PageList& pages = document->pages();
    const int width = columnWidth();
    const bool samePlaces = int(pages.size()) == column_.rowCount() && [&] {
        for (std::size_t i = 0; i < pages.size(); ++i)
            if (pages.at(i)->id() != column_.key(int(i)))
                return false;
        return true;
    }();
    if (samePlaces) {
        for (std::size_t i = 0; i < pages.size(); ++i) {
            if (pages_[i] != pages.at(i)) {
                pages_[i] = pages.at(i);
                column_.setMeasured(int(i), false);
            }
        }
    } else {
        const LazyColumn previous = column_;
        const std::vector<PagePtr> previousPages = std::move(pages_);
        column_.clear();
        pages_.clear();
        pages_.reserve(pages.size());
        for (std::size_t i = 0; i < pages.size(); ++i) {
            const PagePtr& page = pages.at(i);
            QString key = page->id();
            // A repeated id keeps a card of its own.
            if (column_.contains(key))
                key = page->id() + QStringLiteral("#%1").arg(i);
            if (const int was = previous.rowOf(key); was >= 0)
                column_.append(key, previous.height(was),
                               previous.measured(was) && previousPages[std::size_t(was)] == page);
            else
                column_.append(key, estimate(*page, width));
            pages_.push_back(page);
        }
        for (const QString& key : column_.live().keys())
            if (!column_.contains(key))
                dropCard(key);
    }
    // The built cards show their page's new version, number and neighbours.
    const int count = column_.rowCount();
    for (auto it = column_.live().cbegin(); it != column_.live().cend(); ++it) {
        const int row = column_.rowOf(it.key());
        if (auto* card = static_cast<PageCard*>(it.value().data()))
            card->showPage(pages_[std::size_t(row)], row, count);
    }
    addPage_->show();
    layoutNow();
}

PageCard* OutlineEditor::ensureCard(int row)
{
    if (PageCard* card = cardAt(row))
        return card;
    auto* card = new PageCard(container_, EditorContext{&container_.scheduler(), container_.read(l10nProvider)},
                              DocumentEdit(container_, documentId_), viewport());
    card->showPage(pages_[std::size_t(row)], row, column_.rowCount());
    column_.addWidget(column_.key(row), card);
    return card;
}

int OutlineEditor::measure(QWidget* card, int width) const
{
    // The card at the column's width, shown so that its fields lay their
    // text out at their own widths; a few passes settle fields that grow.
    if (card->width() != width)
        card->resize(width, std::max(1, card->height()));
    if (card->isHidden())
        card->show();
    QLayout* layout = card->layout();
    int height = card->height();
    for (int pass = 0; pass < 4; ++pass) {
        // A field that took another height asks its parents for room one
        // level at a time, by posted requests: let them all through.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        layout->activate();
        height = layout->hasHeightForWidth() ? layout->totalHeightForWidth(width) : layout->totalSizeHint().height();
        height = std::max(height, layout->totalMinimumSize().height());
        if (card->height() == height)
            break;
        card->resize(width, height);
    }
    return height;
}

bool OutlineEditor::holdsEditing(const PageCard* card) const
{
    const QWidget* focus = QApplication::focusWidget();
    if (focus && card->isAncestorOf(focus))
        return true;
    const auto fields = card->findChildren<SyncedTextField*>();
    return std::any_of(fields.begin(), fields.end(), [](const SyncedTextField* f) { return f->hasPendingCommit(); });
}

void OutlineEditor::dropCard(const QString& key, bool now)
{
    if (QWidget* card = column_.takeWidget(key)) {
        card->hide();
        // Mostly not at once: the card may hold the widget an event is being
        // delivered to, and its deletion waits for this turn to end. The
        // editor's own idle turn of the main loop is the exception, unless
        // it runs in a nested loop (a menu or a dialog opened from a card,
        // whose handler is still on the stack).
        if (now && QThread::currentThread()->loopLevel() <= 1)
            delete card;
        else
            card->deleteLater();
    }
}

void OutlineEditor::scheduleLayout()
{
    if (!layoutTimer_.isActive())
        layoutTimer_.start();
}

void OutlineEditor::flushLayout() { layoutNow(Builds::window); }

void OutlineEditor::layoutNow(Builds builds)
{
    layoutTimer_.stop();
    buildTimer_.stop();
    if (laying_)
        return;
    laying_ = true;
    // A card that goes commits what its fields hold; the edit runs after.
    const DocumentEdit::Rebuild rebuild;
    const int width = columnWidth();
    const int viewHeight = viewport()->height();
    const Anchor anchor = anchor_ ? *anchor_ : anchorAt(scrollY());
    anchor_.reset();
    if (!details_) {
        setScroll(0);
        verticalScrollBar()->setRange(0, 0);
        laying_ = false;
        emit laidOut();
        return;
    }
    if (width != laidWidth_) {
        for (int i = 0; i < column_.rowCount(); ++i)
            column_.setMeasured(i, false);
        laidWidth_ = width;
    }
    setDetailsHeight(measure(details_, width));
    column_.updateTops();

    auto clampScroll = [&](int value) { return std::clamp(value, 0, std::max(0, contentHeight() - viewHeight)); };
    int scroll = clampScroll(scrollFor(anchor));
    // What a pass may build, in steps of a one-line field (a card's header
    // counts as a few).
    int budget = builds == Builds::none ? 0 : builds == Builds::one ? kInputsPerTurn : std::numeric_limits<int>::max();
    if (builds == Builds::one && dropOneLeaving(column_.windowAt(scroll, viewHeight, buildMargin)))
        budget = 0;
    const bool onScreenOnly = builds == Builds::onScreen;
    const LazyColumn::Window window = column_.settle(
        scroll, {.viewHeight = viewHeight,
                 .margin = buildMargin,
                 .passes = 8,
                 .order = LazyColumn::Order::onScreenFirst,
                 .visit = [&](int i, const LazyColumn::Window& w) {
                     buildAndMeasure(i, w.shows(i), onScreenOnly, budget);
                 },
                 .target = [&] { return clampScroll(scrollFor(anchor)); }});
    bool waiting = !builtAll(window.first, window.last);

    setScrollRange(contentHeight(), viewHeight, scroll);

    const QStringList out = leaving(window.first, window.last);
    if ((builds == Builds::none || builds == Builds::one) && !out.isEmpty())
        waiting = true;
    else
        for (const QString& key : out)
            dropCard(key);
    placeCards(scroll, width);
    // The rest of the window is built ahead, a card per idle turn.
    if (waiting)
        buildTimer_.start();
    laying_ = false;
    emit laidOut();
}

void OutlineEditor::buildAndMeasure(int row, bool shown, bool onScreenOnly, int& budget)
{
    const bool mayBuild = budget > 0 && (!onScreenOnly || shown);
    PageCard* card = cardAt(row);
    if (!card && mayBuild) {
        card = ensureCard(row);
        budget -= kHeaderInputs;
    }
    if (card && !card->isComplete() && mayBuild)
        budget -= card->buildRows(std::max(1, budget));
    if (!card)
        return;
    // A card on its way keeps at least the room its page is thought to
    // take, so that what follows does not move twice.
    int height = measure(card, laidWidth_);
    if (!card->isComplete())
        height = std::max(height, estimate(*pages_[std::size_t(row)], laidWidth_));
    column_.setHeight(row, height);
    column_.setMeasured(row, card->isComplete());
}

bool OutlineEditor::builtAll(int from, int to) const
{
    for (int i = from; i <= to; ++i)
        if (!cardAt(i) || !cardAt(i)->isComplete())
            return false;
    return true;
}

bool OutlineEditor::dropOneLeaving(const LazyColumn::Window& window)
{
    // Cards out of the window go, but not one the user is typing in. Taking
    // a card down costs about as much as building it: a frame of scrolling
    // leaves them to the idle turns, and once the screen is built (or too
    // many wait) an idle turn takes one down, then and there, and builds
    // nothing else (a deletion left for later would fall in whatever turn
    // comes next, as likely a frame as not).
    if (window.empty())
        return false;
    const QStringList out = leaving(window.first, window.last);
    if (out.isEmpty() || (!builtAll(window.firstShown, window.lastShown) && out.size() <= kLeavingAtMost))
        return false;
    dropCard(out.front(), true);
    return true;
}

QStringList OutlineEditor::leaving(int from, int to) const
{
    QStringList out;
    for (auto it = column_.live().cbegin(); it != column_.live().cend(); ++it) {
        const int row = column_.rowOf(it.key());
        const auto* card = static_cast<const PageCard*>(it.value().data());
        if (!card || ((row < from || row > to) && !holdsEditing(card)))
            out.push_back(it.key());
    }
    return out;
}

void OutlineEditor::placeCards(int scroll, int width)
{
    const int x = (viewport()->width() - width) / 2;
    details_->setGeometry(x, margin - scroll, width, detailsHeight_);
    if (details_->isHidden())
        details_->show();
    for (auto it = column_.live().cbegin(); it != column_.live().cend(); ++it) {
        const int row = column_.rowOf(it.key());
        QWidget* card = it.value().data();
        const QRect geometry(x, column_.rowTop(row) - scroll, width, column_.height(row));
        if (card->geometry() != geometry)
            card->setGeometry(geometry);
        if (card->isHidden())
            card->show();
    }
    const QSize button = addPage_->sizeHint();
    addPage_->setGeometry(x, column_.origin() + column_.rowsHeight() + cardGap - scroll, button.width(),
                          button.height());
    // The outlines of pages on screen without a card yet.
    const LazyColumn::Window window = column_.windowAt(scroll, viewport()->height(), 0);
    for (int i = window.firstShown; i <= window.lastShown; ++i)
        if (!column_.isLive(column_.key(i)))
            viewport()->update(QRect(x, column_.rowTop(i) - scroll, width, column_.height(i)));
}

void OutlineEditor::paintEvent(QPaintEvent* event)
{
    // A page on screen whose card is not built yet shows a card's outline.
    if (column_.empty() || !details_)
        return;
    QPainter p(viewport());
    p.setRenderHint(QPainter::Antialiasing);
    const int width = columnWidth();
    const int x = (viewport()->width() - width) / 2;
    const int scroll = scrollY();
    const QRect exposed = event->rect();
    const int last = column_.rowAtY(scroll + exposed.bottom());
    for (int i = column_.rowAtY(scroll + exposed.top()); i >= 0 && i <= last; ++i) {
        if (column_.isLive(column_.key(i)))
            continue;
        const QRectF card =
            QRectF(x, column_.rowTop(i) - scroll, width, column_.height(i)).adjusted(0.5, 0.5, -0.5, -0.5);
        p.setPen(QPen(colorOf(ColorRole::border), 1));
        p.setBrush(colorOf(ColorRole::surface));
        p.drawRoundedRect(card, 12, 12);
        p.setPen(Qt::NoPen);
        p.setBrush(colorOf(ColorRole::hover));
        p.drawRoundedRect(QRectF(card.left() + 16, card.top() + 18, 64, 12), 4, 4);
        p.drawRoundedRect(QRectF(card.left() + 44, card.top() + 70, std::min(260.0, card.width() - 80), 14), 4, 4);
    }
}

PageCard* OutlineEditor::revealPage(int index)
{
    if (index < 0 || index >= column_.rowCount())
        return nullptr;
    anchor_ = Anchor{.key = column_.key(index), .offset = -cardGap};
    layoutNow();
    return cardAt(index);
}

void OutlineEditor::ensureVisible(const QWidget* widget, int yMargin)
{
    if (!widget || !viewport()->isAncestorOf(widget))
        return;
    const int top = widget->mapTo(viewport(), QPoint()).y();
    const int bottom = top + widget->height();
    const int viewHeight = viewport()->height();
    int scroll = scrollY();
    if (bottom + yMargin > viewHeight)
        scroll += bottom + yMargin - viewHeight;
    if (top - yMargin < 0)
        scroll += top - yMargin;
    if (scroll == scrollY())
        return;
    anchor_ = anchorAt(std::max(0, scroll));
    layoutNow();
}

bool OutlineEditor::focusNextPrevChild(bool next)
{
    // Tab into a card near the edge brings it (and what follows) into view.
    const bool moved = QAbstractScrollArea::focusNextPrevChild(next);
    if (moved)
        ensureVisible(QApplication::focusWidget());
    return moved;
}

void OutlineEditor::userScrolled(int dx, int dy)
{
    // What stays on screen moves as it is; only what comes in is painted.
    viewport()->scroll(dx, dy);
    // Place the cards; what is not built yet comes with the idle turns.
    layoutNow(Builds::none);
}

bool OutlineEditor::viewportEvent(QEvent* event)
{
    // A card that grew or shrank (a field took another line, its header
    // wrapped) asks its parent for room: measure again after this turn.
    if (event->type() == QEvent::LayoutRequest && !laying_)
        scheduleLayout();
    return QAbstractScrollArea::viewportEvent(event);
}

} // namespace quillory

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
    : QAbstractScrollArea(parent), container_(container)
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

    document_.bind([](const DocumentPtr& d) { return d; }, [this](const DocumentPtr& d) { showDocument(d); });
    document_.watch(container, activeDocumentProvider);
}

OutlineEditor::~OutlineEditor()
{
    document_.stop();
    // A field that goes with the editor commits; its edit runs after.
    const DocumentEdit::Rebuild rebuild;
    for (const QPointer<PageCard>& card : live_)
        delete card.data();
    live_.clear();
    delete details_;
    details_ = nullptr;
}

std::vector<PageCard*> OutlineEditor::pageCards() const
{
    std::vector<std::pair<int, PageCard*>> built;
    for (auto it = live_.cbegin(); it != live_.cend(); ++it)
        if (it.value() && rowOf_.contains(it.key()))
            built.emplace_back(rowOf_.value(it.key()), it.value().data());
    std::sort(built.begin(), built.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<PageCard*> cards;
    cards.reserve(built.size());
    for (const auto& [row, card] : built)
        cards.push_back(card);
    return cards;
}

PageCard* OutlineEditor::pageCardFor(const QString& pageId) const { return live_.value(pageId).data(); }

int OutlineEditor::columnWidth() const
{
    return std::max(0, std::min(maxContentWidth, viewport()->width() - 2 * margin));
}

int OutlineEditor::pagesTop() const { return margin + detailsHeight_; }

int OutlineEditor::pageTop(int row) const { return pagesTop() + tops_[std::size_t(row)] + cardGap; }

int OutlineEditor::contentHeight() const
{
    if (!details_)
        return 0;
    return pagesTop() + (tops_.empty() ? 0 : tops_.back()) + cardGap + addPage_->sizeHint().height() + endGap;
}

int OutlineEditor::scrollY() const { return verticalScrollBar()->value(); }

int OutlineEditor::measuredPages() const
{
    return int(std::count_if(rows_.begin(), rows_.end(), [](const Row& r) { return r.measured; }));
}

void OutlineEditor::updateTops()
{
    tops_.assign(rows_.size() + 1, 0);
    for (std::size_t i = 0; i < rows_.size(); ++i)
        tops_[i + 1] = tops_[i] + cardGap + rows_[i].height;
}

int OutlineEditor::rowAtY(int y) const
{
    if (rows_.empty())
        return -1;
    // The last page whose room (its gap above included) starts at or above y.
    const int at = y - pagesTop();
    const auto it = std::upper_bound(tops_.begin(), tops_.end() - 1, at);
    return std::clamp(int(it - tops_.begin()) - 1, 0, int(rows_.size()) - 1);
}

OutlineEditor::Anchor OutlineEditor::anchorAt(int scroll) const
{
    if (rows_.empty() || scroll < pageTop(0))
        return {QString(), scroll};
    const int row = rowAtY(scroll);
    return {rows_[std::size_t(row)].key, scroll - pageTop(row)};
}

int OutlineEditor::scrollFor(const Anchor& anchor) const
{
    if (anchor.key.isEmpty())
        return anchor.offset;
    const auto row = rowOf_.constFind(anchor.key);
    if (row == rowOf_.cend())
        return scrollY(); // the page went: the view stays where it was
    return pageTop(*row) + anchor.offset;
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
        for (const QString& key : live_.keys())
            dropCard(key);
        rows_.clear();
        rowOf_.clear();
        tops_.assign(1, 0);
        anchor_.reset();
        setScroll(0);
    }
    if (!document) {
        documentId_.clear();
        delete details_;
        details_ = nullptr;
        detailsDocument_.clear();
        detailsHeight_ = 0;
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
    const bool samePlaces = pages.size() == rows_.size() && [&] {
        for (std::size_t i = 0; i < pages.size(); ++i)
            if (pages.at(i)->id() != rows_[i].key)
                return false;
        return true;
    }();
    if (samePlaces) {
        for (std::size_t i = 0; i < pages.size(); ++i) {
            Row& row = rows_[i];
            if (row.page != pages.at(i)) {
                row.page = pages.at(i);
                row.measured = false;
            }
        }
    } else {
        std::vector<Row> previous = std::move(rows_);
        const QHash<QString, int> previousOf = std::move(rowOf_);
        rows_.clear();
        rowOf_.clear();
        rows_.reserve(pages.size());
        for (std::size_t i = 0; i < pages.size(); ++i) {
            const PagePtr& page = pages.at(i);
            Row row;
            row.key = page->id();
            // A repeated id keeps a card of its own.
            if (rowOf_.contains(row.key))
                row.key = page->id() + QStringLiteral("#%1").arg(i);
            row.page = page;
            if (const auto was = previousOf.constFind(row.key); was != previousOf.cend()) {
                const Row& old = previous[std::size_t(*was)];
                row.height = old.height;
                row.measured = old.measured && old.page == page;
            } else {
                row.height = estimate(*page, width);
            }
            rowOf_.insert(row.key, int(rows_.size()));
            rows_.push_back(std::move(row));
        }
        for (const QString& key : live_.keys())
            if (!rowOf_.contains(key))
                dropCard(key);
    }
    // The built cards show their page's new version, number and neighbours.
    const int count = int(rows_.size());
    for (auto it = live_.cbegin(); it != live_.cend(); ++it) {
        const int row = rowOf_.value(it.key());
        if (PageCard* card = it.value().data())
            card->showPage(rows_[std::size_t(row)].page, row, count);
    }
    addPage_->show();
    layoutNow();
}

PageCard* OutlineEditor::ensureCard(int row)
{
    const Row& r = rows_[std::size_t(row)];
    if (PageCard* card = live_.value(r.key).data())
        return card;
    auto* card = new PageCard(container_, EditorContext{&container_.scheduler(), container_.read(l10nProvider)},
                              DocumentEdit(container_, documentId_), viewport());
    card->showPage(r.page, row, int(rows_.size()));
    live_.insert(r.key, card);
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
    if (PageCard* card = live_.take(key).data()) {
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

void OutlineEditor::setScroll(int value)
{
    settingScroll_ = true;
    verticalScrollBar()->setValue(value);
    settingScroll_ = false;
}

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
        for (Row& r : rows_)
            r.measured = false;
        laidWidth_ = width;
    }
    detailsHeight_ = measure(details_, width);
    updateTops();

    auto clampScroll = [&](int value) { return std::clamp(value, 0, std::max(0, contentHeight() - viewHeight)); };
    int scroll = clampScroll(scrollFor(anchor));
    int first = -1;
    int last = -2;
    // What a pass may build, in steps of a one-line field (a card's header
    // counts as a few).
    const bool onScreenOnly = builds == Builds::onScreen;
    int budget = builds == Builds::none ? 0 : builds == Builds::one ? kInputsPerTurn : std::numeric_limits<int>::max();
    bool waiting = false;
    // Cards out of the window go, but not one the user is typing in. Taking
    // a card down costs about as much as building it: a frame of scrolling
    // leaves them to the idle turns, and once the screen is built (or too
    // many wait) an idle turn takes one down, then and there, and builds
    // nothing else (a deletion left for later would fall in whatever turn
    // comes next, as likely a frame as not).
    auto leaving = [&](int from, int to) {
        QStringList out;
        for (auto it = live_.cbegin(); it != live_.cend(); ++it) {
            const int row = rowOf_.value(it.key(), -1);
            const PageCard* card = it.value().data();
            if (!card || ((row < from || row > to) && !holdsEditing(card)))
                out.push_back(it.key());
        }
        return out;
    };
    if (builds == Builds::one && !rows_.empty()) {
        bool screenBuilt = true;
        for (int i = rowAtY(scroll); i <= rowAtY(scroll + viewHeight) && screenBuilt; ++i) {
            const PageCard* card = live_.value(rows_[std::size_t(i)].key).data();
            screenBuilt = card && card->isComplete();
        }
        const QStringList out = leaving(rowAtY(scroll - buildMargin), rowAtY(scroll + viewHeight + buildMargin));
        if (!out.isEmpty() && (screenBuilt || out.size() > kLeavingAtMost)) {
            dropCard(out.front(), true);
            budget = 0;
        }
    }
    // Building and measuring the pages that come into the window changes
    // heights and with them the window; a few passes settle it.
    for (int pass = 0; pass < 8 && !rows_.empty(); ++pass) {
        first = rowAtY(scroll - buildMargin);
        last = rowAtY(scroll + viewHeight + buildMargin);
        const int firstShown = rowAtY(scroll);
        const int lastShown = rowAtY(scroll + viewHeight);
        // The pages to build, those on screen first, then the nearest.
        std::vector<int> wanted;
        for (int i = firstShown; i <= lastShown; ++i)
            wanted.push_back(i);
        for (int d = 1; firstShown - d >= first || lastShown + d <= last; ++d) {
            if (lastShown + d <= last)
                wanted.push_back(lastShown + d);
            if (firstShown - d >= first)
                wanted.push_back(firstShown - d);
        }
        bool changed = false;
        waiting = false;
        for (const int i : wanted) {
            Row& r = rows_[std::size_t(i)];
            const bool shown = i >= firstShown && i <= lastShown;
            const bool mayBuild = budget > 0 && (!onScreenOnly || shown);
            PageCard* card = live_.value(r.key).data();
            if (!card && mayBuild) {
                card = ensureCard(i);
                budget -= kHeaderInputs;
            }
            if (card && !card->isComplete() && mayBuild)
                budget -= card->buildRows(std::max(1, budget));
            if (!card || !card->isComplete())
                waiting = true;
            if (!card)
                continue;
            // A card on its way keeps at least the room its page is
            // thought to take, so that what follows does not move twice.
            int height = measure(card, width);
            if (!card->isComplete())
                height = std::max(height, estimate(*r.page, width));
            changed = changed || height != r.height;
            r.height = height;
            r.measured = card->isComplete();
        }
        if (!changed)
            break;
        updateTops();
        scroll = clampScroll(scrollFor(anchor));
    }

    settingScroll_ = true;
    verticalScrollBar()->setPageStep(std::max(1, viewHeight));
    verticalScrollBar()->setSingleStep(48);
    verticalScrollBar()->setRange(0, std::max(0, contentHeight() - viewHeight));
    verticalScrollBar()->setValue(scroll);
    settingScroll_ = false;

    const QStringList out = leaving(first, last);
    if ((builds == Builds::none || builds == Builds::one) && !out.isEmpty())
        waiting = true;
    else
        for (const QString& key : out)
            dropCard(key);

    const int x = (viewport()->width() - width) / 2;
    details_->setGeometry(x, margin - scroll, width, detailsHeight_);
    if (details_->isHidden())
        details_->show();
    for (auto it = live_.cbegin(); it != live_.cend(); ++it) {
        const int row = rowOf_.value(it.key());
        PageCard* card = it.value().data();
        const QRect geometry(x, pageTop(row) - scroll, width, rows_[std::size_t(row)].height);
        if (card->geometry() != geometry)
            card->setGeometry(geometry);
        if (card->isHidden())
            card->show();
    }
    const QSize button = addPage_->sizeHint();
    addPage_->setGeometry(x, pagesTop() + tops_.back() + cardGap - scroll, button.width(), button.height());
    // The outlines of pages on screen without a card yet.
    if (!rows_.empty())
        for (int i = rowAtY(scroll); i <= rowAtY(scroll + viewHeight); ++i)
            if (!live_.contains(rows_[std::size_t(i)].key))
                viewport()->update(QRect(x, pageTop(i) - scroll, width, rows_[std::size_t(i)].height));
    // The rest of the window is built ahead, a card per idle turn.
    if (waiting)
        buildTimer_.start();
    laying_ = false;
    emit laidOut();
}

void OutlineEditor::paintEvent(QPaintEvent* event)
{
    // A page on screen whose card is not built yet shows a card's outline.
    if (rows_.empty() || !details_)
        return;
    QPainter p(viewport());
    p.setRenderHint(QPainter::Antialiasing);
    const int width = columnWidth();
    const int x = (viewport()->width() - width) / 2;
    const int scroll = scrollY();
    const QRect exposed = event->rect();
    for (int i = rowAtY(scroll + exposed.top()); i >= 0 && i <= rowAtY(scroll + exposed.bottom()); ++i) {
        if (live_.contains(rows_[std::size_t(i)].key))
            continue;
        const QRectF card = QRectF(x, pageTop(i) - scroll, width, rows_[std::size_t(i)].height).adjusted(0.5, 0.5, -0.5, -0.5);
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
    if (index < 0 || index >= int(rows_.size()))
        return nullptr;
    anchor_ = Anchor{rows_[std::size_t(index)].key, -cardGap};
    layoutNow();
    return live_.value(rows_[std::size_t(index)].key).data();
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

void OutlineEditor::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    layoutNow();
}

void OutlineEditor::scrollContentsBy(int dx, int dy)
{
    if (settingScroll_)
        return;
    // What stays on screen moves as it is; only what comes in is painted.
    viewport()->scroll(dx, dy);
    // Place the cards; what is not built yet comes with the idle turns.
    layoutNow(Builds::none);
}

void OutlineEditor::showEvent(QShowEvent* event)
{
    QAbstractScrollArea::showEvent(event);
    // The first frame already shows the cards.
    layoutNow();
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

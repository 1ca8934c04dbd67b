#include "ui/chat/markdown/markdown_list_view.h"

#include "ui/chat/markdown/markdown_text.h"
#include "ui/common/shown_rect.h"

#include <QEvent>
#include <QHash>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <map>
#include <memory>

namespace quillory {

namespace {

constexpr int kMarkerGap = 6;
constexpr int kTaskBox = 14;

// A list of up to this many items, or this tall (some sixty lines), is
// built whole.
constexpr std::size_t kWholeItems = 12;
constexpr int kWholeList = 1500;

// The width a list is estimated at before it has one of its own.
constexpr int kUnplacedWidth = 700;

QString markerOf(const MarkdownBlock& list, std::size_t i)
{
    if (list.items[i].task)
        return *list.items[i].task ? QStringLiteral("[x]") : QStringLiteral("[ ]");
    if (list.ordered)
        return QString::number(qint64(list.start) + qint64(i)) + u'.';
    return QStringLiteral("\u2022");
}

double markerWidth(const MarkdownBlock& list, std::size_t i, const QFontMetricsF& m)
{
    if (list.items[i].task)
        return kTaskBox;
    return m.horizontalAdvance(markerOf(list, i));
}

int indentFor(double widestMarker, const MarkdownStyle& style)
{
    return std::max(int(style.listIndent), int(std::ceil(widestMarker)) + kMarkerGap);
}

// A nested list's indent for an estimate: its last marker is the widest,
// near enough.
int estimatedIndentOf(const MarkdownBlock& list, const MarkdownStyle& style)
{
    if (list.items.empty())
        return int(style.listIndent);
    const QFontMetricsF m(style.bullet.font());
    return indentFor(std::max(markerWidth(list, 0, m), markerWidth(list, list.items.size() - 1, m)), style);
}

// Advances of characters per font, kept for the process: fonts do not
// change under a running window.
struct FontAdvances {
    explicit FontAdvances(const QFont& font) : metrics(font) {}
    QFontMetricsF metrics;
    QHash<char16_t, double> advances;
};

FontAdvances& advancesOf(const QFont& font)
{
    static std::map<QString, std::unique_ptr<FontAdvances>> fonts;
    auto& slot = fonts[font.key()];
    if (!slot)
        slot = std::make_unique<FontAdvances>(font);
    return *slot;
}

double widthOf(FontAdvances& f, QStringView text)
{
    double w = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c.isSurrogate() || c.isMark() || c.unicode() >= 0x0590)
            return w + f.metrics.horizontalAdvance(text.mid(i).toString());
        auto it = f.advances.constFind(c.unicode());
        if (it == f.advances.cend())
            it = f.advances.insert(c.unicode(), f.metrics.horizontalAdvance(c));
        w += *it;
    }
    return w;
}

} // namespace

MarkdownListView::MarkdownListView(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("MarkdownList"));
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

MarkdownListView::~MarkdownListView() = default;

void MarkdownListView::setList(const MarkdownBlock& list, const MarkdownContext& context)
{
    const std::size_t keep = takeList(list);
    context_ = context;
    lineHeightCache_.clear();
    fontCache_.clear();
    measureMarkers(keep);
    const bool mayBeLazy = resetItems(keep);
    topsWidth_ = -1;
    lazy_ = mayBeLazy && wantsLazy();
    if (lazy_) {
        if (!ancestors_.watchesAny())
            ancestors_.watch(true);
        dirty_ = true;
        syncWindow();
    } else {
        ancestors_.unwatch();
        buildAll();
    }
    updateGeometry();
    arrange(width(), true);
    update();
}

std::size_t MarkdownListView::takeList(const MarkdownBlock& list)
{
    const bool sameLook = list.ordered == list_.ordered && list.start == list_.start && list.tight == list_.tight;
    std::size_t keep = 0;
    if (sameLook) {
        while (keep < items_.size() && keep < list.items.size() && list.items[keep] == list_.items[keep])
            ++keep;
    }
    for (std::size_t i = keep; i < items_.size(); ++i)
        dropItem(i, true);
    if (keep > 0) {
        // The items kept are equal: only the others are copied (a streamed
        // list of a thousand items would be copied whole at every piece).
        list_.items.erase(list_.items.begin() + std::ptrdiff_t(keep), list_.items.end());
        list_.items.insert(list_.items.end(), list.items.begin() + std::ptrdiff_t(keep), list.items.end());
        list_.kind = list.kind;
        list_.inlines = list.inlines;
        list_.level = list.level;
        list_.children = list.children;
        list_.text = list.text;
        list_.language = list.language;
        list_.align = list.align;
        list_.rows = list.rows;
    } else {
        list_ = list;
    }
    return keep;
}

void MarkdownListView::measureMarkers(std::size_t keep)
{
    const std::size_t n = list_.items.size();
    // The widest marker sets the indent. Markers are summed from their
    // characters' advances, and only those within a pixel of the widest
    // are measured as drawn; those of the items kept stay as they were.
    const QFont bulletFont = context_.style.bullet.font();
    FontAdvances& advances = advancesOf(bulletFont);
    markerWidths_.resize(n);
    double widestSum = 0;
    for (std::size_t i = 0; i < n; ++i) {
        if (i >= keep) {
            const bool task = list_.items[i].task.has_value();
            markerWidths_[i] = task ? std::pair<double, double>{kTaskBox, kTaskBox}
                                    : std::pair<double, double>{widthOf(advances, markerOf(list_, i)), -1};
        }
        widestSum = std::max(widestSum, markerWidths_[i].first);
    }
    const QFontMetricsF m(bulletFont);
    QHash<QString, double> drawn;
    double widest = 0;
    for (std::size_t i = 0; i < n; ++i) {
        auto& [sum, exact] = markerWidths_[i];
        if (sum < widestSum - 1)
            continue;
        if (exact < 0) {
            const QString marker = markerOf(list_, i);
            auto it = drawn.constFind(marker);
            if (it == drawn.cend())
                it = drawn.insert(marker, m.horizontalAdvance(marker));
            exact = *it;
        }
        widest = std::max(widest, exact);
    }
    indent_ = indentFor(widest, context_.style);
}

bool MarkdownListView::resetItems(std::size_t keep)
{
    const std::size_t n = list_.items.size();
    items_.resize(n, nullptr);
    measured_.resize(n, {-1, -1});
    pieces_.resize(n);
    const bool mayBeLazy = n > kWholeItems;
    for (std::size_t i = keep; i < n; ++i) {
        measured_[i] = {-1, -1};
        pieces_[i].clear();
        if (mayBeLazy)
            addPieces(list_.items[i].blocks, 0, pieces_[i]);
    }
    return mayBeLazy;
}

void MarkdownListView::buildAll()
{
    // A list that has its width gives each new item its own before the
    // item is filled, so that the item's text is laid out once, at that
    // width.
    const bool placed = testAttribute(Qt::WA_Resized) && width() > 0;
    const int itemWidth = placed ? std::max(1, width() - indent()) : 0;
    for (std::size_t i = 0; i < items_.size(); ++i)
        if (!items_[i])
            buildItem(i, itemWidth);
}

bool MarkdownListView::wantsLazy() const
{
    const bool placed = testAttribute(Qt::WA_Resized) && width() > 0;
    const int itemWidth = std::max(1, (placed ? width() : kUnplacedWidth) - indent_);
    int y = 0;
    for (std::size_t i = 0; i < list_.items.size() && y <= kWholeList; ++i)
        y += (i > 0 ? itemGap() : 0) + heightOf(i, itemWidth);
    return y > kWholeList;
}

MarkdownBody* MarkdownListView::buildItem(std::size_t index, int itemWidth)
{
    auto* body = new MarkdownBody(this);
    if (itemWidth > 0)
        body->resize(itemWidth, 1);
    body->setBlocks(list_.items[index].blocks, context_);
    body->show();
    items_[index] = body;
    return body;
}

void MarkdownListView::dropItem(std::size_t index, bool now)
{
    MarkdownBody* body = index < items_.size() ? items_[index] : nullptr;
    if (!body)
        return;
    items_[index] = nullptr;
    if (now) {
        delete body;
        return;
    }
    // Its height stands for it while it has no widgets; it is deleted later,
    // as it may hold the widget an event is being delivered to.
    // Not placed yet, it has no width to be measured at.
    if (testAttribute(Qt::WA_Resized) && width() > indent_) {
        const int itemWidth = width() - indent_;
        measured_[index] = {itemWidth, body->heightForWidth(itemWidth)};
    }
    body->hide();
    body->deleteLater();
}

void MarkdownListView::setSelectable(bool selectable)
{
    context_.selectable = selectable;
    for (MarkdownBody* body : items_)
        if (body)
            body->setSelectable(selectable);
}

MarkdownBody* MarkdownListView::item(int index) const
{
    return index >= 0 && std::size_t(index) < items_.size() ? items_[std::size_t(index)] : nullptr;
}

int MarkdownListView::builtItems() const
{
    return int(std::count_if(items_.begin(), items_.end(), [](MarkdownBody* b) { return b != nullptr; }));
}

int MarkdownListView::itemTop(int index) const
{
    if (topsWidth_ != width())
        arrange(width(), false);
    return index >= 0 && index < rows_.rowCount() ? rows_.rowTop(index) : 0;
}

QStringList MarkdownListView::markers() const
{
    QStringList out;
    for (std::size_t i = 0; i < list_.items.size(); ++i)
        out << markerOf(list_, i);
    return out;
}

int MarkdownListView::indent() const
{
    return indent_;
}

int MarkdownListView::itemGap() const
{
    return list_.tight ? 6 : int(context_.style.blockSpacing);
}

int MarkdownListView::lineHeightOf(const TextStyle& style) const
{
    for (const auto& [of, height] : lineHeightCache_)
        if (of == &style)
            return height;
    // One line as a paragraph of the style measures it.
    static QHash<QString, int> heights;
    const QString key = style.font().key() + u'/' + QString::number(style.lineHeight.value_or(0));
    auto it = heights.constFind(key);
    if (it == heights.cend()) {
        MarkdownText sample;
        MarkdownText::Content content;
        InlineRun run;
        run.text = QStringLiteral("Hg");
        content.inlines.runs.push_back(run);
        content.style = style;
        sample.setContent(std::move(content), context_);
        it = heights.insert(key, sample.heightForWidth(10'000));
    }
    lineHeightCache_.emplace_back(&style, *it);
    return *it;
}

double MarkdownListView::textWidthOf(const MarkdownInlines& inlines, const TextStyle& style) const
{
    const MarkdownStyle& s = context_.style;
    // The fonts of a style's runs, looked up once for the list.
    auto advances = [&](unsigned variant) -> FontAdvances& {
        for (const FontSlot& slot : fontCache_)
            if (slot.style == &style && slot.variant == variant)
                return *static_cast<FontAdvances*>(slot.advances);
        QFont font = variant & 1 ? s.code.font() : style.font();
        if (variant & 2)
            font.setWeight(QFont::Weight(std::max(s.strongWeight, style.weight.value_or(400))));
        if (variant & 4)
            font.setItalic(true);
        FontAdvances& found = advancesOf(font);
        fontCache_.push_back({&style, variant, &found});
        return found;
    };
    double w = 0;
    for (const InlineRun& run : inlines.runs) {
        const unsigned variant = (run.kind == InlineRun::Kind::code ? 1u : 0u) | (run.style & InlineRun::strong ? 2u : 0u)
                               | (run.style & InlineRun::emphasis ? 4u : 0u);
        switch (run.kind) {
        case InlineRun::Kind::text:
        case InlineRun::Kind::code:
        case InlineRun::Kind::math:
            w += widthOf(advances(variant), run.text);
            break;
        case InlineRun::Kind::citation:
            w += widthOf(advances(0), run.reference ? run.reference->name : QString()) + 24;
            break;
        case InlineRun::Kind::lineBreak:
            break;
        }
    }
    return w;
}

void MarkdownListView::addPieces(const std::vector<MarkdownBlock>& blocks, int inset, std::vector<Piece>& out)
{
    const MarkdownStyle& s = context_.style;
    for (std::size_t k = 0; k < blocks.size(); ++k) {
        const MarkdownBlock& b = blocks[k];
        int gap = k == 0 ? 0 : int(s.blockSpacing);
        switch (b.kind) {
        case MarkdownBlock::Kind::paragraph:
            out.push_back({textWidthOf(b.inlines, s.paragraph), lineHeightOf(s.paragraph), inset, gap});
            break;
        case MarkdownBlock::Kind::heading: {
            const int level = std::clamp(b.level, 1, 3) - 1;
            gap += int(s.headingTop[level]);
            out.push_back({textWidthOf(b.inlines, s.heading[level]), lineHeightOf(s.heading[level]), inset, gap});
            break;
        }
        case MarkdownBlock::Kind::html: {
            MarkdownInlines text;
            InlineRun run;
            run.text = b.text;
            text.runs.push_back(run);
            out.push_back({textWidthOf(text, s.paragraph), lineHeightOf(s.paragraph), inset, gap});
            break;
        }
        case MarkdownBlock::Kind::list: {
            const int nested = inset + estimatedIndentOf(b, s);
            const int between = b.tight ? 6 : int(s.blockSpacing);
            for (std::size_t j = 0; j < b.items.size(); ++j) {
                const std::size_t at = out.size();
                addPieces(b.items[j].blocks, nested, out);
                if (out.size() == at)
                    out.push_back({});
                out[at].extra += (j == 0 ? gap : between);
            }
            break;
        }
        case MarkdownBlock::Kind::quote: {
            const std::size_t at = out.size();
            addPieces(b.children, inset + int(s.quoteBorder + s.quotePadding), out);
            if (out.size() == at)
                out.push_back({});
            out[at].extra += gap;
            break;
        }
        case MarkdownBlock::Kind::code:
            out.push_back({0, 0, inset, gap + 56 + 20 * int(b.text.count(u'\n') + 1)});
            break;
        case MarkdownBlock::Kind::table:
            out.push_back({0, 0, inset, gap + 2 + 36 * int(b.rows.size())});
            break;
        case MarkdownBlock::Kind::rule:
            out.push_back({0, 0, inset, gap + 1});
            break;
        }
    }
}

int MarkdownListView::estimate(std::size_t index, int itemWidth) const
{
    int h = 0;
    for (const Piece& p : pieces_[index]) {
        h += p.extra;
        if (p.lineHeight > 0) {
            const double room = std::max(1, itemWidth - p.inset);
            h += p.lineHeight * std::max(1, int(std::ceil(p.textWidth / room)));
        }
    }
    return h;
}

int MarkdownListView::heightOf(std::size_t index, int itemWidth) const
{
    if (MarkdownBody* body = items_[index])
        return body->heightForWidth(itemWidth);
    if (measured_[index].first == itemWidth)
        return measured_[index].second;
    return estimate(index, itemWidth);
}

int MarkdownListView::arrange(int width, bool place) const
{
    const int left = indent();
    const int w = std::max(1, width - left);
    const int n = int(items_.size());
    // The gap stands above each item but the first.
    const int gap = itemGap();
    if (rows_.gap() != gap) {
        rows_.truncate(0);
        rows_.setGap(gap);
        rows_.setOrigin(-gap);
    }
    rows_.truncate(n);
    while (rows_.rowCount() < n)
        rows_.append(QString(), 0);
    for (int i = 0; i < n; ++i)
        rows_.setHeight(i, heightOf(std::size_t(i), w));
    rows_.updateTops();
    if (place) {
        for (int i = 0; i < n; ++i) {
            MarkdownBody* body = items_[std::size_t(i)];
            if (!body)
                continue;
            const QRect g(left, rows_.rowTop(i), w, rows_.height(i));
            if (body->geometry() != g)
                body->setGeometry(g);
        }
    }
    topsWidth_ = width;
    return n > 0 ? rows_.origin() + rows_.rowsHeight() : 0;
}

int MarkdownListView::itemAt(int y) const
{
    return rows_.rowFromTop(y);
}

void MarkdownListView::syncWindow()
{
    if (syncing_ || !lazy_ || list_.items.empty())
        return;
    syncing_ = true;
    const bool placed = testAttribute(Qt::WA_Resized) && width() > 0;
    const int width = placed ? this->width() : kUnplacedWidth;
    const int itemWidth = placed ? std::max(1, width - indent_) : 0;
    if (topsWidth_ != width)
        arrange(width, false);
    const QRect shown = placed ? quillory::shownRect(*this) : QRect();
    // Built items may measure other than their estimate and move the rest:
    // the window is taken again until it holds what is on screen.
    bool built = false;
    for (int pass = 0; pass < 3; ++pass) {
        const int from = shown.isEmpty() ? 0 : shown.top() - margin;
        const int to = shown.isEmpty() ? margin : shown.bottom() + margin;
        const int first = itemAt(from);
        const int last = itemAt(to);
        if (first == windowFirst_ && last == windowLast_ && !dirty_)
            break;
        windowFirst_ = first;
        windowLast_ = last;
        dirty_ = false;
        // The item the user is in (a selection to copy) stays built.
        QWidget* focus = window()->focusWidget();
        for (std::size_t i = 1; i < items_.size(); ++i)
            if ((int(i) < first || int(i) > last) && items_[i] && !(focus && items_[i]->isAncestorOf(focus)))
                dropItem(i, false);
        bool grew = false;
        // The first item always: it holds the list's first baseline.
        if (!items_[0]) {
            buildItem(0, itemWidth);
            grew = true;
        }
        for (int i = std::max(1, first); i <= last; ++i) {
            if (!items_[std::size_t(i)]) {
                buildItem(std::size_t(i), itemWidth);
                grew = true;
            }
        }
        if (!grew)
            break;
        built = true;
        arrange(width, false);
    }
    if (built)
        updateGeometry();
    if (placed)
        arrange(width, true);
    update();
    syncing_ = false;
}

int MarkdownListView::heightForWidth(int width) const
{
    return arrange(width, false);
}

QSize MarkdownListView::sizeHint() const
{
    int w = 0;
    for (MarkdownBody* body : items_)
        if (body)
            w = std::max(w, body->sizeHint().width());
    if (lazy_) {
        for (const auto& pieces : pieces_)
            for (const Piece& p : pieces)
                w = std::max(w, p.inset + int(std::ceil(p.textWidth)));
    }
    w += indent();
    return {w, heightForWidth(w)};
}

int MarkdownListView::firstBaseline() const
{
    return items_.empty() || !items_.front() ? 0 : items_.front()->firstBaseline();
}

void MarkdownListView::resizeEvent(QResizeEvent* event)
{
    arrange(width(), true);
    if (lazy_) {
        dirty_ = true;
        syncWindow();
    }
    QWidget::resizeEvent(event);
}

bool MarkdownListView::event(QEvent* event)
{
    switch (event->type()) {
    case QEvent::LayoutRequest:
        updateGeometry();
        arrange(width(), true);
        update();
        break;
    case QEvent::Show:
        if (lazy_) {
            ancestors_.watch(lazy_);
            syncWindow();
        }
        break;
    case QEvent::ParentChange:
        if (lazy_)
            ancestors_.watch(lazy_);
        break;
    case QEvent::Move:
        syncWindow();
        break;
    default:
        break;
    }
    return QWidget::event(event);
}

void MarkdownListView::paintEvent(QPaintEvent* event)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QFont font = context_.style.bullet.font();
    const QFontMetricsF m(font);
    const QColor colour = context_.textColor.value_or(context_.style.bullet.color);
    const int left = indent();
    if (topsWidth_ != width())
        arrange(width(), false);
    if (rows_.empty())
        return;
    const QRect area = event->rect();
    const std::size_t first = std::size_t(itemAt(area.top()));
    const std::size_t last = std::size_t(itemAt(area.bottom()));
    bool missing = false;
    for (std::size_t i = first; i <= last && i < items_.size(); ++i) {
        if (!items_[i]) {
            missing = true;
            continue;
        }
        const double baseline = rows_.rowTop(int(i)) + items_[i]->firstBaseline();
        const QString marker = markerOf(list_, i);
        if (marker.startsWith(u'[')) {
            // A task box on the line's middle: outlined when open, filled and
            // checked when done.
            const double centre = baseline - m.xHeight() / 2;
            const QRectF box(left - kMarkerGap - kTaskBox, centre - kTaskBox / 2.0, kTaskBox, kTaskBox);
            const bool done = marker == u"[x]";
            const QColor primary = context_.style.link;
            p.setPen(QPen(done ? primary : context_.style.quoteBorderColor, 1.5));
            p.setBrush(done ? primary : Qt::transparent);
            p.drawRoundedRect(box.adjusted(0.75, 0.75, -0.75, -0.75), 3, 3);
            if (done) {
                QPainterPath tick;
                tick.moveTo(box.left() + 3.5, box.center().y());
                tick.lineTo(box.left() + 6, box.bottom() - 4);
                tick.lineTo(box.right() - 3.2, box.top() + 4);
                p.setPen(QPen(Qt::white, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
                p.setBrush(Qt::NoBrush);
                p.drawPath(tick);
            }
            continue;
        }
        p.setFont(font);
        p.setPen(colour);
        const double x = left - kMarkerGap - m.horizontalAdvance(marker);
        p.drawText(QPointF(x, baseline), marker);
    }
    // Scrolled faster than the moves told: the items come next turn.
    if (missing && lazy_)
        QMetaObject::invokeMethod(this, [this] { dirty_ = true; syncWindow(); }, Qt::QueuedConnection);
}

} // namespace quillory

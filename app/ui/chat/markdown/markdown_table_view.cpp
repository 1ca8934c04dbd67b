#include "ui/chat/markdown/markdown_table_view.h"
#include "ui/common/shown_rect.h"

#include "l10n/app_localizations.h"
#include "ui/chat/markdown/markdown_links.h"
#include "ui/chat/markdown/markdown_text.h"
#include "ui/chat/markdown/tex/tex_formula.h"
#include "ui/common/ancestor_watch.h"
#include "ui/common/lazy_column.h"
#include "ui/common/source_link.h"

#include <QEvent>
#include <QHash>
#include <QPaintEvent>
#include <QPainter>

#include <cmath>

namespace quillory {

namespace {

// The width of a cell's text on one line, without laying it out: the
// advances of its characters, kept per font and character. Kerning only
// narrows text, so a column this wide holds its cells; formulas and link
// chips are measured as they are drawn, near enough, and a cell built
// wider widens its column.
class WidthMeter {
public:
    // `variant` names the font among the few a table uses.
    double width(int variant, const QFont& font, QStringView text)
    {
        Font& f = fonts_[variant];
        if (!f.metrics)
            f.metrics.emplace(font);
        double w = 0;
        for (qsizetype i = 0; i < text.size(); ++i) {
            const QChar c = text[i];
            if (c.isSurrogate() || c.isMark() || c.unicode() >= 0x0590) {
                // Scripts that join or reorder their letters: as shaped.
                return w + f.metrics->horizontalAdvance(text.mid(i).toString());
            }
            auto it = f.advances.constFind(c.unicode());
            if (it == f.advances.cend())
                it = f.advances.insert(c.unicode(), f.metrics->horizontalAdvance(c));
            w += *it;
        }
        return w;
    }

private:
    struct Font {
        std::optional<QFontMetricsF> metrics;
        QHash<char16_t, double> advances;
    };
    QHash<int, Font> fonts_;
};

// The room a link chip takes around its label.
constexpr int kChipPadding = 16;

// A table up to this tall (some forty rows) is built whole.
constexpr int kWholeTable = 1500;

// The rows stand 1 apart, on the grid lines.
LazyColumn gridRows()
{
    LazyColumn rows;
    rows.setGap(1);
    return rows;
}

} // namespace

// The cells and their grid lines at the table's own size.
class MarkdownTableView::Grid : public QWidget {
public:
    explicit Grid(MarkdownTableView* owner) : QWidget(nullptr), owner_(owner) {}

    ~Grid() override
    {
        for (auto& row : cells_)
            for (MarkdownText* cell : row)
                delete cell;
    }

    void setTable(const MarkdownBlock& table, const MarkdownContext& context)
    {
        const bool sameLook = context_ && table.align == table_.align && sameContext(*context_, context);
        std::size_t keep = 0;
        if (sameLook) {
            while (keep < table_.rows.size() && keep < table.rows.size() && table_.rows[keep] == table.rows[keep])
                ++keep;
        }
        if (!sameLook) {
            context_ = context;
            lineHeights_[0] = lineHeights_[1] = -1;
            meter_ = WidthMeter();
            fonts_.clear();
        }
        for (std::size_t r = keep; r < cells_.size(); ++r)
            dropRow(r, true);
        table_ = table;
        columns_ = 0;
        for (const auto& row : table_.rows)
            columns_ = std::max(columns_, row.size());
        cells_.resize(table_.rows.size());
        cellWidths_.resize(table_.rows.size());
        rows_.truncate(int(keep));
        for (std::size_t r = keep; r < table_.rows.size(); ++r) {
            cellWidths_[r].clear();
            for (const MarkdownInlines& cell : table_.rows[r])
                cellWidths_[r].push_back(estimateWidth(cell, r == 0));
            rows_.append(QString(), estimateHeight(r));
        }
        updateColumns();
        updateTops();
        dirty_ = true;
        syncWindow();
    }

    void setSelectable(bool selectable)
    {
        if (!context_)
            return;
        context_->selectable = selectable;
        for (auto& row : cells_)
            for (MarkdownText* cell : row)
                cell->setSelectable(selectable);
    }

    MarkdownText* cell(int row, int column) const
    {
        if (row < 0 || std::size_t(row) >= cells_.size() || column < 0 || std::size_t(column) >= cells_[std::size_t(row)].size())
            return nullptr;
        return cells_[std::size_t(row)][std::size_t(column)];
    }
    int rowCount() const { return int(table_.rows.size()); }
    int builtRows() const
    {
        return int(std::count_if(cells_.begin(), cells_.end(), [](const auto& row) { return !row.empty(); }));
    }
    int rowTop(int row) const { return row >= 0 && row <= rows_.rowCount() ? rows_.rowTop(row) : 0; }

    QSize sizeHint() const override { return size_; }
    int columnsWidth() const
    {
        int x = 1;
        for (const int w : widths_)
            x += w + 1;
        return x;
    }

    // Builds the rows that came into the window around the part on screen
    // and drops those that left it.
    void syncWindow()
    {
        if (syncing_ || table_.rows.empty())
            return;
        syncing_ = true;
        // A short table is built whole and needs to follow nothing.
        const bool whole = size_.height() <= kWholeTable;
        if (whole != watching_ && !whole)
            watchAncestors();
        else if (whole && watching_)
            unwatchAncestors();
        const QRect shown = whole ? QRect() : quillory::shownRect(*this);
        const int from = whole ? 0 : shown.isEmpty() ? 0 : shown.top() - margin;
        const int to = whole ? size_.height() : shown.isEmpty() ? margin : shown.bottom() + margin;
        const int first = rowAt(from);
        const int last = rowAt(to);
        // Moved, and the same rows in the window: nothing to build or place
        // (the rows sit in the grid, which moved with them).
        if (first == windowFirst_ && last == windowLast_ && !dirty_) {
            syncing_ = false;
            return;
        }
        windowFirst_ = first;
        windowLast_ = last;
        dirty_ = false;
        bool changed = false;
        for (std::size_t r = 1; r < cells_.size(); ++r) {
            if ((int(r) < first || int(r) > last) && !cells_[r].empty())
                dropRow(r, false);
        }
        // The header always: it holds the table's first baseline.
        changed |= buildRow(0);
        for (int r = std::max(1, first); r <= last; ++r)
            changed |= buildRow(std::size_t(r));
        if (changed) {
            updateColumns();
            updateTops();
        }
        placeCells(first, last);
        syncing_ = false;
    }

    // A tall table follows the part on screen as the view around moves.
    bool wantsWatch()
    {
        watching_ = size_.height() > kWholeTable;
        return watching_;
    }
    void watchAncestors() { ancestors_.watch(wantsWatch()); }
    void unwatchAncestors()
    {
        ancestors_.unwatch();
        watching_ = false;
    }

protected:
    bool event(QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::Show:
            watchAncestors();
            syncWindow();
            break;
        case QEvent::ParentChange:
            watchAncestors();
            break;
        case QEvent::Move:
            syncWindow();
            break;
        case QEvent::LayoutRequest:
            // A cell changed its size (a link chip laid out anew).
            for (std::size_t r = 0; r < cells_.size(); ++r)
                rows_.setMeasured(int(r), rows_.measured(int(r)) && cells_[r].empty());
            remeasure();
            break;
        default:
            break;
        }
        return QWidget::event(event);
    }

    void paintEvent(QPaintEvent* event) override
    {
        if (table_.rows.empty())
            return;
        QPainter p(this);
        const QColor line = context_ ? context_->style.tableBorder : QColor();
        const QRect area = event->rect();
        const int first = rowAt(area.top());
        const int last = rowAt(area.bottom());
        // The line above each row on show, and the one below the last.
        for (int r = first; r <= last; ++r)
            p.fillRect(0, rows_.rowTop(r) - 1, size_.width(), 1, line);
        p.fillRect(0, rows_.rowTop(last) + rows_.height(last), size_.width(), 1, line);
        const int top = std::max(0, rows_.rowTop(first) - 1);
        const int bottom = std::min(size_.height(), rows_.rowTop(last) + rows_.height(last) + 1);
        int x = 0;
        p.fillRect(0, top, 1, bottom - top, line);
        for (const int w : widths_) {
            x += w + 1;
            p.fillRect(x, top, 1, bottom - top, line);
        }
        bool missing = false;
        for (int r = first; r <= last && !missing; ++r)
            missing = cells_[std::size_t(r)].empty();
        // Scrolled faster than the moves told: the rows come next turn.
        if (missing)
            QMetaObject::invokeMethod(this, [this] { dirty_ = true; syncWindow(); }, Qt::QueuedConnection);
    }

private:
    static bool sameContext(const MarkdownContext& a, const MarkdownContext& b)
    {
        return a.textColor == b.textColor && a.l10n == b.l10n && a.style.dark == b.style.dark
            && a.style.tableBody.size == b.style.tableBody.size && a.style.tableHead.size == b.style.tableHead.size
            && a.style.tableBody.color == b.style.tableBody.color && a.style.tableBorder == b.style.tableBorder
            && a.selectable == b.selectable;
    }


    // The row at a height of the grid (the first or last when outside); a
    // grid line counts with the row above it.
    int rowAt(int y) const { return rows_.rowFromTop(y); }

    TextStyle styleOf(bool header) const
    {
        TextStyle style = header ? context_->style.tableHead : context_->style.tableBody;
        if (context_->textColor)
            style.color = *context_->textColor;
        return style;
    }

    double estimateWidth(const MarkdownInlines& cell, bool header)
    {
        const TextStyle style = styleOf(header);
        const AppLocalizations& texts = context_->texts();
        auto fontOf = [&](unsigned variant) {
            QFont font = variant & 2 ? context_->style.code.font() : style.font();
            if (variant & 4)
                font.setWeight(QFont::Weight(std::max(context_->style.strongWeight, style.weight.value_or(400))));
            if (variant & 8)
                font.setItalic(true);
            return font;
        };
        auto measure = [&](unsigned variant, QStringView text) {
            variant |= header ? 1 : 0;
            const auto font = fonts_.constFind(variant);
            return meter_.width(int(variant), font != fonts_.cend() ? *font : *fonts_.insert(variant, fontOf(variant)), text);
        };
        double w = 0;
        std::vector<bool> linkDone(cell.links.size(), false);
        for (const InlineRun& run : cell.runs) {
            if (run.link >= 0 && std::size_t(run.link) < cell.links.size()) {
                const InlineLink& link = cell.links[std::size_t(run.link)];
                const LinkTarget target = linkTarget(link);
                if (target.source || target.web) {
                    if (!linkDone[std::size_t(run.link)]) {
                        linkDone[std::size_t(run.link)] = true;
                        const QString label = target.source ? sourceLinkLabel(*target.source, texts) : link.text;
                        w += measure(0, label) + kChipPadding;
                    }
                    continue;
                }
            }
            const unsigned variant = (run.kind == InlineRun::Kind::code ? 2u : 0u) | (run.style & InlineRun::strong ? 4u : 0u)
                                   | (run.style & InlineRun::emphasis ? 8u : 0u);
            switch (run.kind) {
            case InlineRun::Kind::text:
            case InlineRun::Kind::code:
                w += measure(variant, run.text);
                break;
            case InlineRun::Kind::math:
                if (const std::optional<TexFormula> f = TexFormula::typeset(run.text, false, style.size))
                    w += f->width();
                else
                    w += measure(variant, QString(u'$' + run.text + u'$'));
                break;
            case InlineRun::Kind::citation:
                w += measure(0, sourceLinkLabel(*run.reference, texts)) + kChipPadding;
                break;
            case InlineRun::Kind::lineBreak:
                break;
            }
        }
        return int(std::ceil(w)) + 2 * int(context_->style.cellPaddingX);
    }

    // One line of the row's style, as a cell built in it measures.
    int estimateHeight(std::size_t row)
    {
        const int index = row == 0 ? 0 : 1;
        if (lineHeights_[index] < 0) {
            MarkdownText sample;
            MarkdownText::Content content;
            InlineRun run;
            run.text = QStringLiteral("Hg");
            content.inlines.runs.push_back(run);
            content.wrap = false;
            content.style = styleOf(row == 0);
            sample.setContent(std::move(content), *context_);
            lineHeights_[index] = sample.sizeHint().height();
        }
        return lineHeights_[index] + 2 * int(context_->style.cellPaddingY);
    }

    MarkdownText* makeCell(std::size_t r, std::size_t c)
    {
        auto* cell = new MarkdownText(this);
        MarkdownText::Content content;
        content.inlines = table_.rows[r][c];
        content.wrap = false;
        const bool header = r == 0;
        content.style = styleOf(header);
        const MarkdownBlock::Align align = c < table_.align.size() ? table_.align[c] : MarkdownBlock::Align::none;
        content.align = header || align == MarkdownBlock::Align::none || align == MarkdownBlock::Align::left ? Qt::AlignLeft
                        : align == MarkdownBlock::Align::center ? Qt::AlignHCenter
                                                                  : Qt::AlignRight;
        cell->setContent(std::move(content), *context_);
        cell->setSelectable(context_->selectable);
        return cell;
    }

    // Gives the row its widgets; whether that changed a width or a height.
    bool buildRow(std::size_t r)
    {
        if (r >= cells_.size() || !cells_[r].empty())
            return false;
        for (std::size_t c = 0; c < table_.rows[r].size(); ++c)
            cells_[r].push_back(makeCell(r, c));
        return measureRow(r);
    }

    bool measureRow(std::size_t r)
    {
        const int padX = int(context_->style.cellPaddingX);
        const int padY = int(context_->style.cellPaddingY);
        bool changed = false;
        int height = 0;
        for (std::size_t c = 0; c < cells_[r].size(); ++c) {
            const QSize s = cells_[r][c]->sizeHint();
            // A column never narrows under a built cell.
            if (s.width() + 2 * padX > cellWidths_[r][c]) {
                cellWidths_[r][c] = s.width() + 2 * padX;
                changed = true;
            }
            height = std::max(height, s.height() + 2 * padY);
        }
        if (cells_[r].empty())
            height = rows_.height(int(r));
        changed |= rows_.setHeight(int(r), height);
        rows_.setMeasured(int(r), true);
        return changed;
    }

    void remeasure()
    {
        bool changed = false;
        for (std::size_t r = 0; r < cells_.size(); ++r)
            if (!cells_[r].empty() && !rows_.measured(int(r)))
                changed |= measureRow(r);
        if (changed) {
            updateColumns();
            updateTops();
            placeCells(0, int(cells_.size()) - 1);
            dirty_ = true;
        }
    }

    // `now`: a row whose text changed goes at once; one that only left the
    // window is deleted later, as the cell may be the one an event is being
    // delivered to.
    void dropRow(std::size_t r, bool now)
    {
        if (r >= cells_.size())
            return;
        for (MarkdownText* cell : cells_[r]) {
            if (now) {
                delete cell;
            } else {
                cell->hide();
                cell->deleteLater();
            }
        }
        cells_[r].clear();
    }

    void updateColumns()
    {
        widths_.assign(columns_, 0);
        for (const auto& row : cellWidths_)
            for (std::size_t c = 0; c < row.size(); ++c)
                widths_[c] = std::max(widths_[c], row[c]);
    }

    // Grid lines are 1 wide and shared between neighbours: each row's room
    // starts with the line above it, and the last line closes the grid.
    void updateTops()
    {
        rows_.updateTops();
        const QSize size(columnsWidth(), rows_.rowsHeight() + 1);
        if (size != size_) {
            size_ = size;
            setFixedSize(size_);
            owner_->updateGeometry();
        }
        update();
    }

    void placeCells(int first, int last)
    {
        const int padX = int(context_->style.cellPaddingX);
        const int padY = int(context_->style.cellPaddingY);
        auto placeRow = [&](std::size_t r) {
            int x = 1;
            for (std::size_t c = 0; c < cells_[r].size(); ++c) {
                MarkdownText* cell = cells_[r][c];
                const QRect g(x + padX, rows_.rowTop(int(r)) + padY, widths_[c] - 2 * padX, cell->sizeHint().height());
                if (cell->geometry() != g)
                    cell->setGeometry(g);
                if (cell->isHidden())
                    cell->show();
                x += widths_[c] + 1;
            }
        };
        if (!cells_.empty())
            placeRow(0);
        for (int r = std::max(1, first); r <= last && std::size_t(r) < cells_.size(); ++r)
            placeRow(std::size_t(r));
    }

    MarkdownTableView* owner_;
    std::optional<MarkdownContext> context_;
    MarkdownBlock table_;
    std::size_t columns_ = 0;
    std::vector<std::vector<MarkdownText*>> cells_;
    std::vector<std::vector<int>> cellWidths_;
    // The rows' heights and tops, and whether each was measured since its
    // text was set; their widgets stand in cells_.
    LazyColumn rows_ = gridRows();
    std::vector<int> widths_;
    int lineHeights_[2] = {-1, -1};
    WidthMeter meter_;
    QHash<unsigned, QFont> fonts_;
    QSize size_;
    bool syncing_ = false;
    bool watching_ = false;
    // The rows of the last window, and whether anything changed since.
    int windowFirst_ = -1;
    int windowLast_ = -1;
    bool dirty_ = true;
    // Ancestors whose moves and resizes change the part on screen.
    AncestorWatch ancestors_{this, [this] { syncWindow(); }, [this] { return wantsWatch(); }};
};

MarkdownTableView::MarkdownTableView(QWidget* parent)
    : ScrollBox(parent), grid_(new Grid(this))
{
    setObjectName(QStringLiteral("MarkdownTable"));
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setContent(grid_);
}

void MarkdownTableView::setTable(const MarkdownBlock& table, const MarkdownContext& context)
{
    grid_->setTable(table, context);
    updateGeometry();
}

void MarkdownTableView::setSelectable(bool selectable)
{
    grid_->setSelectable(selectable);
}

MarkdownText* MarkdownTableView::cell(int row, int column) const
{
    return grid_->cell(row, column);
}

int MarkdownTableView::rowCount() const
{
    return grid_->rowCount();
}

int MarkdownTableView::builtRows() const
{
    return grid_->builtRows();
}

int MarkdownTableView::rowTop(int row) const
{
    return grid_->rowTop(row);
}

int MarkdownTableView::firstBaseline() const
{
    MarkdownText* first = cell(0, 0);
    return first ? first->y() + first->firstBaseline() : 0;
}

int MarkdownTableView::tableWidth() const
{
    return grid_->sizeHint().width();
}

} // namespace quillory

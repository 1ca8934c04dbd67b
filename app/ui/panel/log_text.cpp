/*
 * Paints a text that is already broken into lines and turns mouse points into character positions
 * for the selection code of the base class. The layout comes in through setText and may be shared,
 * so each use first has it broken for this widget's width. Painting and hit tests both go through
 * shaped(), which keeps Qt layouts by line number. That cache holds for one layout and one width
 * and is emptied when either changes.
 */
#include "ui/panel/log_text.h"

#include "ui/panel/log_text_layout.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QTextLayout>

#include <algorithm>

namespace quillory {

namespace {

// Lines shaped and kept for painting; more are dropped and shaped again.
constexpr int kShapedKept = 400;

} // namespace

LogText::LogText(QWidget* parent) : SelectableTextView(parent)
{
    setCursor(Qt::IBeamCursor);
    setFocusPolicy(Qt::ClickFocus);
}

LogText::~LogText() = default;

// The same layout object again changes nothing and keeps the selection, so a new text has to come
// as a new layout. Lines are not broken here but at the next paint, resize or call of shaped().
void LogText::setText(std::shared_ptr<LogTextLayout> layout)
{
    if (layout == layout_)
        return;
    layout_ = std::move(layout);
    // The cache is keyed by line number alone, so without this the old text's lines would be
    // painted for the new one.
    shaped_.clear();
    resetSelection();
    stopSelecting();
    update();
}

void LogText::setTint(ColorRole role)
{
    if (role == tint_)
        return;
    // Colour is applied by the painter's pen, so the shaped lines stay valid and a repaint is
    // enough.
    tint_ = role;
    update();
}

QString LogText::text() const { return layout_ ? layout_->text() : QString(); }

QString LogText::textBetween(int from, int to) const
{
    return layout_ ? layout_->text().mid(from, to - from) : QString();
}

int LogText::endPosition() const
{
    return layout_ ? int(layout_->text().size()) : 0;
}

void LogText::resizeEvent(QResizeEvent* event)
{
    SelectableTextView::resizeEvent(event);
    if (layout_)
        breakLines();
}

// Needs a layout: its callers check for one first.
void LogText::breakLines()
{
    if (layout_->width() != width())
        layout_->layout(width());
    if (shapedWidth_ != width()) {
        shaped_.clear();
        shapedWidth_ = width();
    }
}

QTextLayout& LogText::shaped(int line)
{
    breakLines();
    std::shared_ptr<QTextLayout>& kept = shaped_[line];
    if (!kept) {
        // The lookup above has already added an empty entry, so this holds from the 401st line on.
        // Clearing destroys the entry that kept refers to, hence the fresh call, which finds a
        // single entry and goes on.
        if (shaped_.size() > kShapedKept) {
            shaped_.clear();
            return shaped(line);
        }
        const LogTextLayout::Line& at = layout_->lines().at(std::size_t(line));
        kept = std::make_shared<QTextLayout>(layout_->text().mid(at.start, at.length), layout_->font());
        QTextOption option;
        // The break was decided by LogTextLayout; wrapping here could cut the line a second time.
        option.setWrapMode(QTextOption::NoWrap);
        kept->setTextOption(option);
        kept->beginLayout();
        QTextLine shapedLine = kept->createLine();
        if (shapedLine.isValid())
            shapedLine.setPosition(QPointF(0, 0));
        kept->endLayout();
    }
    return *kept;
}

void LogText::paintEvent(QPaintEvent* event)
{
    if (!layout_ || layout_->text().isEmpty())
        return;
    breakLines();
    const QRect exposed = event->rect();
    const int first = layout_->lineAt(exposed.top());
    const int last = layout_->lineAt(exposed.bottom());
    if (first < 0)
        return;
    QPainter p(this);
    p.setPen(colorOf(tint_));
    const int from = selectionStart();
    const int to = selectionEnd();
    for (int i = first; i <= last; ++i) {
        const LogTextLayout::Line& line = layout_->lines().at(std::size_t(i));
        QList<QTextLayout::FormatRange> selections;
        // The part of the selection on this line, counted from the line's start: selection 5 to 20
        // on a line of 8 characters from 10 gives 10 to 18, so range 0, length 8.
        const int start = std::max(from, line.start);
        const int end = std::min(to, line.start + line.length);
        if (start < end) {
            QTextLayout::FormatRange range;
            range.start = start - line.start;
            range.length = end - start;
            range.format = selectionFormat();
            selections.push_back(range);
        }
        shaped(i).draw(&p, QPointF(0, line.top), selections);
    }
}

int LogText::positionAt(QPoint point)
{
    if (!layout_ || layout_->lines().empty())
        return 0;
    const int index = layout_->lineAt(point.y());
    const LogTextLayout::Line& line = layout_->lines().at(std::size_t(index));
    if (point.y() >= layout_->height())
        return line.start + line.length;
    QTextLayout& shapedText = shaped(index);
    const QTextLine shapedLine = shapedText.lineAt(0);
    const int within = shapedLine.isValid() ? shapedLine.xToCursor(point.x()) : 0;
    return line.start + std::clamp(within, 0, line.length);
}

void LogText::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    // A click that selects nothing is the row's: it is handed on.
    const bool clicked = isSelecting() && !hasSelectedText() && !isWordSelected() && rect().contains(event->position().toPoint());
    stopSelecting();
    if (clicked && onClick_) {
        // Called through a copy, so the function stays alive even if the call replaces onClick_ or
        // destroys this widget.
        auto onClick = onClick_;
        onClick();
    }
}

void LogText::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !layout_)
        return;
    SelectableTextView::mouseDoubleClickEvent(event);
    // A drag after the double click leaves the word as it is.
    stopSelecting();
}

// The end is exclusive. In "ab cd" position 4 gives 3 to 5, and position 2, just after the b,
// gives 0 to 2; between two spaces the range is empty.
std::pair<int, int> LogText::wordAt(int position)
{
    const QString& text = layout_->text();
    auto inWord = [&text](int i) { return i >= 0 && i < text.size() && text.at(i).isLetterOrNumber(); };
    int start = position;
    int end = position;
    while (inWord(start - 1))
        --start;
    while (inWord(end))
        ++end;
    return {start, end};
}

} // namespace quillory

#include "ui/panel/log_text.h"

#include "ui/panel/log_text_layout.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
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

LogText::LogText(QWidget* parent) : QWidget(parent)
{
    setCursor(Qt::IBeamCursor);
    setFocusPolicy(Qt::ClickFocus);
}

LogText::~LogText() = default;

void LogText::setText(std::shared_ptr<LogTextLayout> layout)
{
    if (layout == layout_)
        return;
    layout_ = std::move(layout);
    shaped_.clear();
    anchor_ = cursor_ = 0;
    selecting_ = false;
    update();
}

void LogText::setTint(ColorRole role)
{
    if (role == tint_)
        return;
    tint_ = role;
    update();
}

QString LogText::text() const { return layout_ ? layout_->text() : QString(); }

QString LogText::selectedText() const
{
    if (!layout_ || !hasSelectedText())
        return QString();
    const int from = std::min(anchor_, cursor_);
    return layout_->text().mid(from, std::max(anchor_, cursor_) - from);
}

void LogText::selectAll()
{
    if (layout_)
        select(0, int(layout_->text().size()));
}

void LogText::select(int anchor, int cursor)
{
    if (anchor == anchor_ && cursor == cursor_)
        return;
    anchor_ = anchor;
    cursor_ = cursor;
    update();
}

void LogText::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (layout_)
        breakLines();
}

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
        if (shaped_.size() > kShapedKept) {
            shaped_.clear();
            return shaped(line);
        }
        const LogTextLayout::Line& at = layout_->lines().at(std::size_t(line));
        kept = std::make_shared<QTextLayout>(layout_->text().mid(at.start, at.length), layout_->font());
        QTextOption option;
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
    const int from = std::min(anchor_, cursor_);
    const int to = std::max(anchor_, cursor_);
    for (int i = first; i <= last; ++i) {
        const LogTextLayout::Line& line = layout_->lines().at(std::size_t(i));
        QList<QTextLayout::FormatRange> selections;
        const int start = std::max(from, line.start);
        const int end = std::min(to, line.start + line.length);
        if (start < end) {
            QTextLayout::FormatRange range;
            range.start = start - line.start;
            range.length = end - start;
            range.format.setBackground(palette().highlight());
            range.format.setForeground(palette().highlightedText());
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

void LogText::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !layout_) {
        QWidget::mousePressEvent(event);
        return;
    }
    const int at = positionAt(event->position().toPoint());
    select(at, at);
    selecting_ = true;
    wordSelected_ = false;
}

void LogText::mouseMoveEvent(QMouseEvent* event)
{
    if (!selecting_) {
        QWidget::mouseMoveEvent(event);
        return;
    }
    select(anchor_, positionAt(event->position().toPoint()));
}

void LogText::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    const bool clicked = selecting_ && !hasSelectedText() && !wordSelected_ && rect().contains(event->position().toPoint());
    selecting_ = false;
    if (clicked && onClick_) {
        auto onClick = onClick_;
        onClick();
    }
}

void LogText::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !layout_)
        return;
    const QString& text = layout_->text();
    const int at = positionAt(event->position().toPoint());
    auto inWord = [&text](int i) { return i >= 0 && i < text.size() && text.at(i).isLetterOrNumber(); };
    int start = at;
    int end = at;
    while (inWord(start - 1))
        --start;
    while (inWord(end))
        ++end;
    select(start, end);
    wordSelected_ = true;
    selecting_ = false;
}

void LogText::keyPressEvent(QKeyEvent* event)
{
    if (event->matches(QKeySequence::Copy) && hasSelectedText()) {
        QApplication::clipboard()->setText(selectedText());
        event->accept();
        return;
    }
    if (event->matches(QKeySequence::SelectAll)) {
        selectAll();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void LogText::focusOutEvent(QFocusEvent* event)
{
    if (event->reason() != Qt::PopupFocusReason)
        select(cursor_, cursor_);
    QWidget::focusOutEvent(event);
}

} // namespace quillory

#include "ui/common/selectable_text_view.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTextCursor>
#include <QTextDocument>

namespace quillory {

SelectableTextView::SelectableTextView(QWidget* parent) : QWidget(parent) {}

QString SelectableTextView::selectedText() const
{
    if (!hasSelectedText())
        return {};
    return textBetween(selectionStart(), selectionEnd());
}

void SelectableTextView::selectAll()
{
    select(0, endPosition());
}

void SelectableTextView::select(int anchor, int cursor)
{
    if (anchor == anchor_ && cursor == cursor_)
        return;
    anchor_ = anchor;
    cursor_ = cursor;
    update();
}

void SelectableTextView::textInserted(int at, int count)
{
    if (anchor_ >= at)
        anchor_ += count;
    if (cursor_ >= at)
        cursor_ += count;
}

QTextCharFormat SelectableTextView::selectionFormat() const
{
    QTextCharFormat format;
    format.setBackground(palette().highlight());
    format.setForeground(palette().highlightedText());
    return format;
}

QTextCursor SelectableTextView::selectionIn(QTextDocument* document) const
{
    QTextCursor selection(document);
    selection.setPosition(anchor_);
    selection.setPosition(cursor_, QTextCursor::KeepAnchor);
    return selection;
}

std::pair<int, int> SelectableTextView::wordIn(QTextDocument* document, int position)
{
    QTextCursor word(document);
    word.setPosition(position);
    word.select(QTextCursor::WordUnderCursor);
    return {word.anchor(), word.position()};
}

void SelectableTextView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !selectsText()) {
        QWidget::mousePressEvent(event);
        return;
    }
    const int at = positionAt(event->position().toPoint());
    select(at, at);
    selecting_ = true;
    wordSelected_ = false;
}

void SelectableTextView::mouseMoveEvent(QMouseEvent* event)
{
    if (!selecting_) {
        QWidget::mouseMoveEvent(event);
        return;
    }
    select(anchor_, positionAt(event->position().toPoint()));
}

void SelectableTextView::mouseReleaseEvent(QMouseEvent* event)
{
    selecting_ = false;
    QWidget::mouseReleaseEvent(event);
}

void SelectableTextView::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (!selectsText()) {
        QWidget::mouseDoubleClickEvent(event);
        return;
    }
    const auto [start, end] = wordAt(positionAt(event->position().toPoint()));
    select(start, end);
    wordSelected_ = true;
}

void SelectableTextView::keyPressEvent(QKeyEvent* event)
{
    if (selectsText() && event->matches(QKeySequence::Copy) && hasSelectedText()) {
        QApplication::clipboard()->setText(selectedText());
        event->accept();
        return;
    }
    if (selectsText() && event->matches(QKeySequence::SelectAll)) {
        selectAll();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void SelectableTextView::focusOutEvent(QFocusEvent* event)
{
    if (event->reason() != Qt::PopupFocusReason)
        select(cursor_, cursor_);
    QWidget::focusOutEvent(event);
}

} // namespace quillory

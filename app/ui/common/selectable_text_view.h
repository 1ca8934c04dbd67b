#pragma once

// The base of the views that paint a text of their own and let the user
// select it with the mouse and the keyboard (a markdown paragraph, code, a
// log text): a press puts the selection's start, a drag extends it, a double
// click takes the word, Copy copies the selection and Select All takes the
// whole text; losing the focus, but to a menu, lets the selection go. A view
// says where a point falls in its text, what its words are and what a stretch
// of it copies as, and paints the selection it is given.

#include <QTextCharFormat>
#include <QWidget>

#include <algorithm>
#include <utility>

class QTextCursor;
class QTextDocument;

namespace quillory {

class SelectableTextView : public QWidget {
    Q_OBJECT
public:
    bool hasSelectedText() const { return anchor_ != cursor_; }
    QString selectedText() const;
    void selectAll();

protected:
    explicit SelectableTextView(QWidget* parent = nullptr);

    // Whether the mouse and the keyboard select now; when not, their events
    // go on to the parent.
    virtual bool selectsText() const = 0;
    // The text position nearest to a point of the widget.
    virtual int positionAt(QPoint point) = 0;
    // The word around a position, as its start and end.
    virtual std::pair<int, int> wordAt(int position) = 0;
    // The text between two positions, as it is copied.
    virtual QString textBetween(int from, int to) const = 0;
    // The last position of the text.
    virtual int endPosition() const = 0;

    int selectionStart() const { return std::min(anchor_, cursor_); }
    int selectionEnd() const { return std::max(anchor_, cursor_); }
    // Repaints when the selection changes.
    void select(int anchor, int cursor);
    // A new text: nothing selected (the new text repaints).
    void resetSelection() { anchor_ = cursor_ = 0; }
    bool isSelecting() const { return selecting_; }
    // A drag goes on no further.
    void stopSelecting() { selecting_ = false; }
    // The selection is the word a double click took.
    bool isWordSelected() const { return wordSelected_; }
    // `count` characters inserted at `at`: the ends of the selection at or
    // after it move past them, as a text cursor's would.
    void textInserted(int at, int count);
    // The colours of selected text.
    QTextCharFormat selectionFormat() const;

    // For views of a text document: the selection as a cursor in it, and a
    // double click's word by the document's own word boundaries.
    QTextCursor selectionIn(QTextDocument* document) const;
    static std::pair<int, int> wordIn(QTextDocument* document, int position);

    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    int anchor_ = 0;
    int cursor_ = 0;
    bool selecting_ = false;
    bool wordSelected_ = false;
};

} // namespace quillory

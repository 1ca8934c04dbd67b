#pragma once

#include "ui/chat/markdown/code_highlighter.h"

#include <QTextCursor>
#include <QWidget>

#include <memory>
#include <optional>

class QTextDocument;

namespace quillory {

// The code of a code block: one unwrapped line per line of code in the
// code style, coloured by its tokens when it has them; selectable with the
// mouse and the keyboard.
class CodeText : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QString text READ code)
public:
    explicit CodeText(QWidget* parent = nullptr);
    ~CodeText() override;

    // Lays the code out again; `tokens` none: plain in the root colour.
    void setCode(const QString& code, const std::optional<std::vector<CodeToken>>& tokens);
    // Adds text at the end of plain code (a fence that streams).
    void append(const QString& more);
    const QString& code() const { return code_; }
    bool isHighlighted() const { return highlighted_; }
    // The colour drawn at a position of the code (for the tests).
    QColor colorAt(int position) const;
    QString selectedText() const;
    void selectAll();

    // Space around the code, inside the widget.
    void setPadding(QMargins padding);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    int positionAt(QPoint point) const;

    QString code_;
    QMargins padding_;
    bool highlighted_ = false;
    std::unique_ptr<QTextDocument> doc_;
    QTextCursor selection_;
    bool selecting_ = false;
};

} // namespace quillory

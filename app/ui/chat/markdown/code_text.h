#pragma once

#include "ui/chat/markdown/code_highlighter.h"
#include "ui/common/selectable_text_view.h"

#include <memory>
#include <optional>

class QTextDocument;

namespace quillory {

// The code of a code block: one unwrapped line per line of code in the
// code style, coloured by its tokens when it has them; selectable with the
// mouse and the keyboard.
class CodeText : public SelectableTextView {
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

    // Space around the code, inside the widget.
    void setPadding(QMargins padding);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool selectsText() const override { return doc_ != nullptr; }
    int positionAt(QPoint point) override;
    std::pair<int, int> wordAt(int position) override { return wordIn(doc_.get(), position); }
    QString textBetween(int from, int to) const override;
    int endPosition() const override;

private:
    QString code_;
    QMargins padding_;
    bool highlighted_ = false;
    std::unique_ptr<QTextDocument> doc_;
};

} // namespace quillory

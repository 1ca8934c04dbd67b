#pragma once

// The composer's text field: the draft of its key in the reading style,
// without border or fill, one to eight lines high and scrolling beyond.
// Enter alone submits; Shift+Enter and every other combination reach the
// field, so Shift+Enter breaks the line.

#include <QPlainTextEdit>

#include <memory>

namespace quillory {

class ThemeWatch;

class PromptField : public QPlainTextEdit {
    Q_OBJECT
public:
    static constexpr int maxLines = 8;

    explicit PromptField(QWidget* parent = nullptr);
    ~PromptField() override;

    // Shows the draft (owned elsewhere); the previous one is left as it is.
    void setDraft(QTextDocument* draft);
    // The lines the field is high for: the text's lines, 1 to 8.
    int shownLines() const;
    // The lines the text takes at the field's width.
    int textLines() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    // Enter without Shift, Ctrl, Alt or Meta.
    void submitted();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void fit();
    int heightFor(int lines) const;

    std::unique_ptr<ThemeWatch> theme_;
    QMetaObject::Connection sizeConnection_;
};

} // namespace quillory

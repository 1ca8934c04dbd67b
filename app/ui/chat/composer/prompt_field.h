#pragma once

// The composer's text field: the draft of its key in the reading style,
// without border or fill, one to eight lines high and scrolling beyond.
// Enter alone submits; Shift+Enter and every other combination reach the
// field, so Shift+Enter breaks the line.

#include "ui/common/paste_guarded.h"

#include <QPlainTextEdit>

#include <memory>

namespace quillory {

class ThemeWatch;

class PromptField : public PasteGuarded<QPlainTextEdit> {
    Q_OBJECT
public:
    static constexpr int maxLines = 8;

    explicit PromptField(QWidget* parent = nullptr);
    ~PromptField() override;

    // Shows the draft (owned elsewhere) in this field's font; the previous
    // one is left as it is.
    void setDraft(QTextDocument* draft);
    // The lines the field is high for: the text's lines, 1 to 8.
    int shownLines() const;
    // The lines the text takes at the field's width, counted up to one more
    // than the field shows.
    int textLines() const;
    // Whether a fit waits for the event loop (one asked for while the field
    // was being resized).
    bool fitPending() const { return fitQueued_; }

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
    void queueFit();
    int heightFor(int lines) const;

    std::unique_ptr<ThemeWatch> theme_;
    QMetaObject::Connection sizeConnection_;
    bool fitting_ = false;
    bool resizing_ = false;
    bool fitQueued_ = false;
};

} // namespace quillory

#pragma once

// The user's prompt in the transcript: aligned to the right with 72 px free
// on its left (24 px when the list is narrower than 480 px), 20 px above,
// 8 px on the right and 12 px below; a bubble in the hover colour with
// corners of 16 holding the whole text, attachments line included, as
// selectable text in the reading style. The text is laid out as agent text
// is: a word longer than the bubble (a web address) breaks where it must.

#include <QString>
#include <QWidget>

namespace quillory {

class MarkdownText;
class ThemeWatch;

class UserMessage : public QWidget {
    Q_OBJECT
public:
    static constexpr int wideList = 480;
    static constexpr int wideFree = 72;
    static constexpr int narrowFree = 24;
    static constexpr int top = 20;
    static constexpr int right = 8;
    static constexpr int bottom = 12;
    static constexpr int radius = 16;
    static constexpr int padX = 14;
    static constexpr int padY = 10;

    explicit UserMessage(QWidget* parent = nullptr);
    ~UserMessage() override;

    void setText(const QString& text);
    QString text() const { return text_; }
    // The bubble's area for the element's width.
    QRect bubbleRect(int width) const;
    MarkdownText* textView() const { return textView_; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    int textWidthFor(int width) const;
    void showText();

    QString text_;
    MarkdownText* textView_;
    // The text's widest line unwrapped, measured once per text.
    mutable int natural_ = -1;
    bool shown_ = false;
    // Laying the text out is what the bubble costs, and it is painted again
    // whenever a reply below it grows: measured once per width and text.
    mutable int measuredWidth_ = -1;
    mutable QRect measured_;
    std::unique_ptr<ThemeWatch> theme_;
};

} // namespace quillory

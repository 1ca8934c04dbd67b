#pragma once

// A plain text of the log tab broken into lines for a width, once per
// width. A prompt can hold 20,000 characters on 10,000 lines, and the log
// hundreds of entries: shaping all of that at every new entry or width is
// what made the tab slow. Log texts are in a monospace face, so a paragraph
// whose characters all advance alike (nearly every one) is broken by
// counting, without shaping anything; any other paragraph goes through Qt's
// text layout. Only the lines on screen are ever shaped, by whoever paints.

#include <QFont>
#include <QString>

#include <vector>

namespace quillory {

class LogTextLayout {
public:
    struct Line {
        int start = 0;  // in the text
        int length = 0; // without the line break that ends a paragraph
        int top = 0;    // from the top of the text
        int height = 0;
    };

    // `wrap` off: one line per paragraph, however long.
    LogTextLayout(QString text, QFont font, bool wrap = true);

    const QString& text() const { return text_; }
    const QFont& font() const { return font_; }

    // Breaks the text for `width` unless it is broken for it already; the
    // height of the text at that width.
    int layout(int width);
    int width() const { return width_; }
    int height() const { return height_; }
    const std::vector<Line>& lines() const { return lines_; }
    // The line at `y` (the first above the text, the last below it).
    int lineAt(int y) const;
    // How many times the text was broken into lines (a new width each time).
    int layouts() const { return layouts_; }

    // The face's height of one line, and the advance of each of its
    // characters that advance alike.
    static int lineHeight(const QFont& font);
    static qreal advance(const QFont& font);

private:
    class Face;
    static Face& faceOf(const QFont& font);
    void breakParagraph(int start, int end, int width);
    void shapeParagraph(int start, int end, int width);

    QString text_;
    QFont font_;
    Face* face_;
    bool wrap_;
    int width_ = -1;
    int height_ = 0;
    int layouts_ = 0;
    std::vector<Line> lines_;
};

} // namespace quillory

/*
 * Breaks a text into lines for a width, paragraph by paragraph, by counting characters where they
 * all advance alike and by Qt's shaping elsewhere. layout() splits at the newlines, and
 * breakParagraph chooses the route. Both routes append to lines_ and add to height_, so the tops
 * ascend, which the binary search in lineAt relies on. What a font measures is kept in one Face,
 * shared by the texts in that font.
 */
#include "ui/panel/log_text_layout.h"

#include <QFontInfo>
#include <QFontMetricsF>
#include <QHash>
#include <QTextLayout>

#include <algorithm>
#include <cmath>
#include <memory>

namespace quillory {

// What a face's characters measure, learnt one character at a time.
class LogTextLayout::Face {
public:
    // known_ has one byte for each UTF-16 unit: 0 not measured yet, 1 uniform, 2 not.
    explicit Face(const QFont& font) : metrics_(font), known_(0x10000, 0)
    {
        fixedPitch_ = QFontInfo(font).fixedPitch();
        advance_ = metrics_.horizontalAdvance(QLatin1Char('0'));
        // The height is taken from a text layout and rounded up, as shapeParagraph does, so
        // counted and shaped lines of this face agree.
        QTextLayout probe(QStringLiteral("0"), font);
        probe.beginLayout();
        QTextLine line = probe.createLine();
        line.setLineWidth(1e6);
        probe.endLayout();
        lineHeight_ = std::max(1, int(std::ceil(line.height())));
    }

    qreal advance() const { return advance_; }
    int lineHeight() const { return lineHeight_; }

    // Whether the character is drawn by this face itself, as wide as every
    // other such character: a run of them is as wide as it is long.
    bool uniform(QChar c)
    {
        if (!fixedPitch_)
            return false;
        std::uint8_t& known = known_[c.unicode()];
        if (known == 0) {
            // A tab lies below 0x20 and a surrogate is only half a character, so either sends its
            // paragraph to shaping.
            const bool alike = c.unicode() >= 0x20 && !c.isSurrogate() && c.category() != QChar::Other_Control &&
                               metrics_.inFont(c) && std::abs(metrics_.horizontalAdvance(c) - advance_) < 1e-3;
            known = alike ? 1 : 2;
        }
        return known == 1;
    }

private:
    QFontMetricsF metrics_;
    std::vector<std::uint8_t> known_;
    qreal advance_ = 1;
    int lineHeight_ = 1;
    bool fixedPitch_ = false;
};

// Entries are never removed and each Face lives on the heap, so the pointer a layout keeps stays
// good when the hash grows. The map has no lock: calls have to come from one thread.
LogTextLayout::Face& LogTextLayout::faceOf(const QFont& font)
{
    // By the font's key, which is costly to make: once per text.
    static QHash<QString, std::shared_ptr<Face>> faces;
    std::shared_ptr<Face>& face = faces[font.key()];
    if (!face)
        face = std::make_shared<Face>(font);
    return *face;
}

LogTextLayout::LogTextLayout(QString text, QFont font, bool wrap)
    : text_(std::move(text)), font_(std::move(font)), face_(&faceOf(font_)), wrap_(wrap)
{
}

int LogTextLayout::lineHeight(const QFont& font) { return faceOf(font).lineHeight(); }

qreal LogTextLayout::advance(const QFont& font) { return faceOf(font).advance(); }

int LogTextLayout::layout(int width)
{
    width = std::max(1, width);
    // The text, font and wrapping are fixed at construction, so the width alone decides whether
    // the lines still hold.
    if (width == width_)
        return height_;
    width_ = width;
    ++layouts_;
    lines_.clear();
    height_ = 0;
    const int size = int(text_.size());
    int start = 0;
    // Runs once more after the last newline: "a\n" gives the line "a" and an empty one, and an
    // empty text gives one empty line.
    for (;;) {
        int end = int(text_.indexOf(QLatin1Char('\n'), start));
        const bool last = end < 0;
        if (last)
            end = size;
        int content = end;
        // The carriage return of a CRLF counts as part of the break, not of the line.
        if (content > start && text_.at(content - 1) == QLatin1Char('\r'))
            --content;
        breakParagraph(start, content, width);
        if (last)
            break;
        start = end + 1;
    }
    return height_;
}

void LogTextLayout::breakParagraph(int start, int end, int width)
{
    Face& face = *face_;
    for (int i = start; i < end; ++i)
        if (!face.uniform(text_.at(i))) {
            shapeParagraph(start, end, width);
            return;
        }
    const int height = face.lineHeight();
    auto add = [&](int from, int to) {
        lines_.push_back({from, to - from, height_, height});
        height_ += height;
    };
    if (!wrap_) {
        add(start, end);
        return;
    }
    // As many characters as fit, broken after the last space that fits (the
    // spaces after it hang at the end of the line) or, in a word longer
    // than the line, anywhere.
    const int perLine = std::max(1, int(std::floor((width - 0.5) / face.advance())));
    // Width 100 and advance 8 give floor(99.5 / 8) = 12 characters a line. The minimum of 1 keeps
    // the loop moving when not even one fits.
    int from = start;
    while (end - from > perLine) {
        int cut = -1;
        // Starts one past the last character that fits, since a space there may hang. With 5 a
        // line, "hello world" is cut at 5, the space is taken in, and the lines are 0 to 6 and 6
        // to 11.
        for (int i = from + perLine; i > from; --i)
            if (text_.at(i) == QLatin1Char(' ')) {
                cut = i;
                break;
            }
        int next = cut < 0 ? from + perLine : cut;
        while (next < end && text_.at(next) == QLatin1Char(' '))
            ++next;
        add(from, next);
        from = next;
    }
    add(from, end);
}

void LogTextLayout::shapeParagraph(int start, int end, int width)
{
    const int least = face_->lineHeight();
    QTextLayout layout(text_.mid(start, end - start), font_);
    QTextOption option;
    option.setWrapMode(wrap_ ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    for (;;) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        if (wrap_)
            line.setLineWidth(width);
        const int height = std::max(least, int(std::ceil(line.height())));
        // Qt counts from the paragraph's start, while Line counts from the start of the whole
        // text.
        lines_.push_back({start + line.textStart(), line.textLength(), height_, height});
        height_ += height;
    }
    layout.endLayout();
}

int LogTextLayout::lineAt(int y) const
{
    if (lines_.empty())
        return -1;
    auto it = std::upper_bound(lines_.begin(), lines_.end(), y, [](int value, const Line& line) { return value < line.top; });
    if (it == lines_.begin())
        return 0;
    return int(it - lines_.begin()) - 1;
}

} // namespace quillory

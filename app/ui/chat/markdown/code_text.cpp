#include "ui/chat/markdown/code_text.h"

#include "ui/chat/markdown/markdown_style.h"

#include <QAbstractTextDocumentLayout>
#include <QElapsedTimer>
#include <QPaintEvent>
#include <QPainter>
#include <QTimer>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <cmath>

namespace quillory {

namespace {

bool onlyBlanks(const QString& code, qsizetype from, qsizetype to)
{
    for (qsizetype i = from; i < to; ++i)
        if (code[i] != u' ' && code[i] != u'\t')
            return false;
    return true;
}

} // namespace

CodeText::CodeText(QWidget* parent) : SelectableTextView(parent)
{
    setObjectName(QStringLiteral("CodeBlockCode"));
    setCursor(Qt::IBeamCursor);
    setFocusPolicy(Qt::ClickFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

CodeText::~CodeText() = default;

void CodeText::setCode(const QString& code, std::optional<std::vector<CodeToken>> tokens)
{
    code_ = code;
    estimate_.reset();
    const MarkdownStyle style = markdownStyle();
    const CodeTheme& theme = CodeTheme::forDark(style.dark);
    doc_ = std::make_unique<QTextDocument>();
    doc_->setUndoRedoEnabled(false);
    doc_->setDocumentMargin(0);
    const QFont font = style.codeBlock.font();
    doc_->setDefaultFont(font);
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    doc_->setDefaultTextOption(option);
    fill_ = std::make_unique<Fill>();
    fill_->cursor = QTextCursor(doc_.get());
    QTextBlockFormat block;
    const double lineHeight = style.codeBlock.lineHeight ? std::round(style.codeBlock.size * *style.codeBlock.lineHeight) : 0;
    if (lineHeight > 0)
        block.setLineHeight(lineHeight, QTextBlockFormat::MinimumHeight);
    fill_->cursor.setBlockFormat(block);
    const QFontMetricsF metrics(font);
    lineHeight_ = std::max(lineHeight, metrics.height());
    advance_ = metrics.horizontalAdvance(u'0');
    tabStop_ = doc_->defaultTextOption().tabStopDistance();
    QTextCharFormat plain;
    plain.setFont(font);
    highlighted_ = tokens && !tokens->empty();
    // Highlighted or not, code outside tokens is in the code theme's root colour.
    plain.setForeground(style.codeBlock.color);
    fill_->plain = plain;
    if (highlighted_) {
        fill_->tokens = std::move(*tokens);
        for (std::size_t kind = 0; kind < std::size(fill_->formats); ++kind) {
            const CodeTokenStyle ts = theme.style(CodeTokenKind(kind));
            QTextCharFormat& f = fill_->formats[kind];
            f = plain;
            if (ts.color)
                f.setForeground(*ts.color);
            if (ts.italic)
                f.setFontItalic(true);
            if (ts.bold)
                f.setFontWeight(QFont::Bold);
            if (ts.underline)
                f.setFontUnderline(true);
        }
    }
    fill_->cursor.beginEditBlock();
    resetSelection();
    // Short code goes in at once; long code a slice now and the rest on the
    // next turns of the event loop.
    fillSlice(code_.size() <= syncLimit);
    updateGeometry();
    update();
}

bool CodeText::fillSlice(bool whole)
{
    if (!fill_)
        return true;
    QElapsedTimer clock;
    clock.start();
    Fill& f = *fill_;
    QTextCursor& cursor = f.cursor;
    const qsizetype end = code_.size();
    // The code goes in as runs in text order, each with its format, rather
    // than formatting ranges of a document already filled. A slice ends at
    // a line's end once its time is spent.
    int runs = 0;
    bool timeUp = false;
    while (f.at < end) {
        // The clock is read every few runs; once the time is spent the slice
        // ends at the next line's end (a line may hold any number of runs).
        if (!whole && !timeUp && ++runs % 64 == 0)
            timeUp = clock.elapsed() >= sliceMs;
        if (timeUp && code_.at(f.at - 1) == u'\n')
            break;
        qsizetype stop = end;
        const QTextCharFormat* format = &f.plain;
        if (f.next < f.tokens.size()) {
            const CodeToken& t = f.tokens[f.next];
            if (t.start > f.at) {
                stop = t.start;
            } else {
                stop = t.start + t.length;
                const CodeTokenKind kind = t.kind;
                format = std::size_t(kind) < std::size(f.formats) ? &f.formats[std::size_t(kind)] : &f.plain;
                ++f.next;
                // Tokens of one kind with only blanks between them (the words
                // of a yaml item, of a comment) go in as one run: the blanks
                // look the same in either format, unless it underlines them.
                if (!format->fontUnderline())
                    while (f.next < f.tokens.size() && f.tokens[f.next].kind == kind
                           && onlyBlanks(code_, stop, f.tokens[f.next].start)) {
                        stop = f.tokens[f.next].start + f.tokens[f.next].length;
                        ++f.next;
                    }
            }
        }
        if (!whole && format == &f.plain) {
            // Plain text a line at a time, so that a slice can end between lines.
            const qsizetype line = code_.indexOf(u'\n', f.at);
            if (line >= 0 && line + 1 < stop)
                stop = line + 1;
        }
        cursor.insertText(code_.mid(f.at, stop - f.at), *format);
        f.at = stop;
    }
    if (f.at < end) {
        if (!sliceTimer_) {
            sliceTimer_ = new QTimer(this);
            sliceTimer_->setSingleShot(true);
            sliceTimer_->setInterval(0);
            connect(sliceTimer_, &QTimer::timeout, this, [this] {
                if (fillSlice(false)) {
                    update();
                    emit laidOut();
                }
            });
        }
        sliceTimer_->start();
        return false;
    }
    cursor.endEditBlock();
    fill_.reset();
    if (sliceTimer_)
        sliceTimer_->stop();
    return true;
}

void CodeText::finishFilling()
{
    if (fill_)
        fillSlice(true);
}

bool CodeText::estimatesSize() const
{
    return code_.size() > syncLimit;
}

QSize CodeText::estimatedSize() const
{
    if (estimate_)
        return *estimate_;
    // Every line is one line high; the widest is as wide as its characters
    // in the monospaced face (tabs to their stops). Laying long code out
    // just to measure it would cost what the slices save.
    qreal widest = 0;
    qreal width = 0;
    int lines = 1;
    for (const QChar c : code_) {
        if (c == u'\n') {
            widest = std::max(widest, width);
            width = 0;
            ++lines;
        } else if (c == u'\t' && tabStop_ > 0) {
            width = (std::floor(width / tabStop_) + 1) * tabStop_;
        } else if (!c.isLowSurrogate()) {
            width += advance_;
        }
    }
    widest = std::max(widest, width);
    estimate_ = QSize(int(std::ceil(widest)), int(std::ceil(lines * lineHeight_)));
    return *estimate_;
}

void CodeText::append(const QString& more)
{
    finishFilling();
    if (!doc_ || highlighted_) {
        setCode(code_ + more, std::nullopt);
        return;
    }
    code_ += more;
    estimate_.reset();
    QTextCursor cursor(doc_.get());
    cursor.movePosition(QTextCursor::End);
    const int end = cursor.position();
    const int before = doc_->characterCount();
    cursor.insertText(more);
    // A selection that reaches the end takes in the code that streams on.
    textInserted(end, doc_->characterCount() - before);
    updateGeometry();
    update();
}

QColor CodeText::colorAt(int position) const
{
    return formatAt(position).foreground().color();
}

QTextCharFormat CodeText::formatAt(int position) const
{
    QTextCursor c(doc_.get());
    c.setPosition(position + 1);
    return c.charFormat();
}

void CodeText::setPadding(QMargins padding)
{
    padding_ = padding;
    updateGeometry();
    update();
}

QSize CodeText::sizeHint() const
{
    const QSize pad(padding_.left() + padding_.right(), padding_.top() + padding_.bottom());
    if (!doc_)
        return pad;
    if (estimatesSize())
        return estimatedSize() + pad;
    return QSize(int(std::ceil(doc_->idealWidth())), int(std::ceil(doc_->size().height()))) + pad;
}

void CodeText::paintEvent(QPaintEvent* event)
{
    if (!doc_)
        return;
    if (fill_) {
        paintPlainLines(event->rect());
        return;
    }
    QPainter p(this);
    p.translate(padding_.left(), padding_.top());
    QAbstractTextDocumentLayout::PaintContext context;
    context.palette = palette();
    // Only what is in view: the layout then takes only the lines it draws.
    context.clip = QRectF(event->rect()).translated(-padding_.left(), -padding_.top());
    if (hasSelectedText())
        context.selections.append({selectionIn(doc_.get()), selectionFormat()});
    doc_->documentLayout()->draw(&p, context);
}

void CodeText::paintPlainLines(QRect area)
{
    // The lines in view while the rest of the code still goes in: laying
    // out a document that still grows would cost more than the slices.
    QPainter p(this);
    const MarkdownStyle style = markdownStyle();
    p.setFont(style.codeBlock.font());
    p.setPen(style.codeBlock.color);
    const QFontMetricsF metrics(p.font());
    const int first = std::max(0, int((area.top() - padding_.top()) / lineHeight_));
    const int last = int((area.bottom() - padding_.top()) / lineHeight_) + 1;
    qsizetype at = 0;
    for (int line = 0; line < first && at >= 0; ++line) {
        at = code_.indexOf(u'\n', at);
        at = at < 0 ? -1 : at + 1;
    }
    for (int line = first; line <= last && at >= 0; ++line) {
        const qsizetype end = code_.indexOf(u'\n', at);
        const qreal y = padding_.top() + line * lineHeight_ + (lineHeight_ - metrics.height()) / 2 + metrics.ascent();
        p.drawText(QPointF(padding_.left(), y), code_.mid(at, (end < 0 ? code_.size() : end) - at));
        at = end < 0 ? -1 : end + 1;
    }
}

int CodeText::positionAt(QPoint point)
{
    return doc_ && !fill_ ? doc_->documentLayout()->hitTest(QPointF(point - QPoint(padding_.left(), padding_.top())), Qt::FuzzyHit) : 0;
}

int CodeText::endPosition() const
{
    return doc_ ? doc_->characterCount() - 1 : 0;
}

QString CodeText::textBetween(int from, int to) const
{
    QTextCursor range(doc_.get());
    range.setPosition(from);
    range.setPosition(to, QTextCursor::KeepAnchor);
    QString text = range.selectedText();
    text.replace(QChar::ParagraphSeparator, u'\n');
    text.replace(QChar::LineSeparator, u'\n');
    return text;
}

} // namespace quillory

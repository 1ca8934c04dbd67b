#include "ui/chat/markdown/markdown_text.h"

#include "ui/chat/markdown/long_word_breaks.h"
#include "ui/chat/markdown/markdown_accessible.h"
#include "ui/chat/markdown/markdown_links.h"
#include "ui/chat/markdown/markdown_text_objects.h"
#include "ui/chat/markdown/tex/tex_formula.h"
#include "l10n/app_localizations.h"
#include "ui/common/reference_link.h"
#include "ui/common/source_citation_scope.h"
#include "ui/common/source_link.h"

#include <QAbstractTextDocumentLayout>
#include <QPainter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>
#include <QTextBoundaryFinder>
#include <QTextObjectInterface>

#include <algorithm>
#include <cmath>
#include <optional>

namespace quillory {

namespace {

constexpr int kMathObject = QTextFormat::UserObject + 1;
constexpr int kWidgetObject = QTextFormat::UserObject + 2;
constexpr int kIndexProperty = QTextFormat::UserProperty + 1;

int baselineOfWidget(const QWidget* w)
{
    if (auto* link = qobject_cast<const ReferenceLink*>(w))
        return link->firstBaseline();
    if (auto* source = qobject_cast<const SourceLink*>(w))
        return source->firstBaseline();
    return w->sizeHint().height();
}

// The height an inline object needs so that the line, which grows evenly
// above and below its text to hold it, still holds `ascent` above and
// `descent` below the baseline.
double reservedHeight(double textAscent, double textDescent, double ascent, double descent)
{
    const double text = textAscent + textDescent;
    return std::max({text, text + 2 * (ascent - textAscent), text + 2 * (descent - textDescent)});
}

// The width of a text that has not been laid out at any.
constexpr int kNotLaidOut = -3;

// Texts from this many characters wait for the width they get.
constexpr int kLazyLayoutLength = 4000;

} // namespace

struct MarkdownText::Formula {
    TexFormula formula;
    QString tex;
    QColor color;
};

QSizeF MarkdownText::objectSize(const QTextFormat& format) const
{
    const std::size_t index = std::size_t(format.property(kIndexProperty).toInt());
    if (format.objectType() == kMathObject && index < formulas_.size()) {
        const TexFormula& f = formulas_[index].formula;
        return {f.width(), reservedHeight(textAscent_, textDescent_, f.ascent(), f.descent())};
    }
    if (format.objectType() == kWidgetObject && index < widgets_.size()) {
        const QWidget* w = widgets_[index];
        if (auto* link = qobject_cast<const ReferenceLink*>(w)) {
            // The label takes the room the same words would; the link's
            // padding and height reach over the text around it, so that the
            // punctuation after it stays close and its line keeps its pitch.
            const ReferenceLink::LabelBox label = link->labelBox();
            return {label.width, reservedHeight(textAscent_, textDescent_, label.ascent, label.descent)};
        }
        const QSize size = w->sizeHint();
        const int baseline = baselineOfWidget(w);
        return {double(size.width()), reservedHeight(textAscent_, textDescent_, baseline, size.height() - baseline)};
    }
    return {};
}

void MarkdownText::drawObject(QPainter* painter, const QRectF& rect, int position, const QTextFormat& format) const
{
    const std::size_t index = std::size_t(format.property(kIndexProperty).toInt());
    if (format.objectType() != kMathObject || index >= formulas_.size())
        return;
    const std::optional<double> baseline = baselineAt(position);
    if (!baseline)
        return;
    const Formula& f = formulas_[index];
    f.formula.paint(*painter, QPointF(rect.x(), *baseline), f.color);
}

MarkdownText::MarkdownText(QWidget* parent)
    : SelectableTextView(parent),
      objects_(std::make_unique<MarkdownTextObjects>([this](const QTextFormat& f) { return objectSize(f); },
                                                     [this](QPainter* p, const QRectF& r, int pos, const QTextFormat& f) {
                                                         drawObject(p, r, pos, f);
                                                     })),
      scope_(new SourceScopeWatch(this))
{
    setObjectName(QStringLiteral("MarkdownText"));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    MarkdownAccessible::install();
    rebuild(); // an empty text until it gets its content
    connect(scope_, &SourceScopeWatch::changed, this, [this] { rebuild(); });
}

MarkdownText::~MarkdownText()
{
    // The document asks the object handler while it goes; let it go first.
    doc_.reset();
}

void MarkdownText::setContent(Content content, const MarkdownContext& context)
{
    content_ = std::move(content);
    style_ = context.style;
    l10n_ = context.l10n;
    QSizePolicy policy = sizePolicy();
    policy.setHeightForWidth(content_.wrap);
    policy.setHorizontalPolicy(content_.wrap ? QSizePolicy::Preferred : QSizePolicy::Fixed);
    setSizePolicy(policy);
    rebuild();
}

void MarkdownText::setSelectable(bool selectable)
{
    if (selectable_ == selectable)
        return;
    selectable_ = selectable;
    setCursor(selectable ? Qt::IBeamCursor : Qt::ArrowCursor);
    setFocusPolicy(selectable ? Qt::ClickFocus : Qt::NoFocus);
    if (!selectable && doc_) {
        resetSelection();
        update();
    }
}

double MarkdownText::halfLeading() const
{
    if (!content_.style.lineHeight)
        return 0;
    const QFontMetricsF m(content_.style.font());
    return std::max(0.0, (content_.style.size * *content_.style.lineHeight - (m.ascent() + m.descent())) / 2);
}

// Writes the inline runs of one build into the document at the cursor:
// each run in its format, links as widgets or plain text, formulas as
// objects, breaks of ours in words too long for a line.
class MarkdownText::RunWriter {
public:
    RunWriter(MarkdownText& text, QTextCursor& cursor, const QFont& baseFont)
        : t_(text), cursor_(cursor), texts_(text.l10n_ ? *text.l10n_ : currentL10n())
    {
        base_.setFont(baseFont);
        base_.setForeground(text.content_.style.color);
    }

    QTextCharFormat formatOf(const InlineRun& run) const
    {
        QTextCharFormat f = base_;
        if (run.kind == InlineRun::Kind::code) {
            f.setFont(t_.style_.code.font());
            f.setForeground(t_.style_.code.color);
            f.setBackground(t_.style_.codeBackground);
        }
        if (run.style & InlineRun::strong)
            f.setFontWeight(std::max(t_.style_.strongWeight, t_.content_.style.weight.value_or(400)));
        if (run.style & InlineRun::emphasis)
            f.setFontItalic(true);
        if (run.style & InlineRun::strike)
            f.setFontStrikeOut(true);
        return f;
    }

    // anywhere: the text is laid out to break anywhere, long words get no
    // breaks of ours.
    void writeAll(bool anywhere)
    {
        anywhere_ = anywhere;
        const std::vector<InlineRun>& runs = t_.content_.inlines.runs;
        for (std::size_t i = 0; i < runs.size();) {
            const int link = runs[i].link;
            if (link < 0 || std::size_t(link) >= t_.content_.inlines.links.size()) {
                insertRun(runs[i], formatOf(runs[i]));
                ++i;
                continue;
            }
            std::size_t end = i;
            while (end < runs.size() && runs[end].link == link)
                ++end;
            insertLink(t_.content_.inlines.links[std::size_t(link)], i, end);
            i = end;
        }
    }

private:
    // The runs [from, end) of one link: a source link, a web link, or (not
    // followable: file:, javascript:, a private host…) the text alone, as
    // plain text; the links' colour would promise a click.
    void insertLink(const InlineLink& target, std::size_t from, std::size_t end)
    {
        const std::vector<InlineRun>& runs = t_.content_.inlines.runs;
        const LinkTarget kind = linkTarget(target);
        if (kind.source) {
            insertSource(*kind.source, formatOf(runs[from]));
        } else if (kind.web) {
            QWidget* w = webLinkWidget(target, *kind.web, &t_);
            insertWidget(w, target.text);
        } else {
            for (std::size_t j = from; j < end; ++j)
                insertRun(runs[j], formatOf(runs[j]));
        }
    }

    // A source as a link widget where sources open here, else its label as text.
    void insertSource(const SourceReference& source, const QTextCharFormat& f)
    {
        if (t_.scope_->canOpen())
            insertWidget(new SourceLink(source, &t_, t_.l10n_), sourceLinkLabel(source, texts_));
        else
            cursor_.insertText(sourceLinkLabel(source, texts_), f);
    }

    void insertWidget(QWidget* w, const QString& text)
    {
        unbroken_ = 0;
        QTextCharFormat f = base_;
        f.setObjectType(kWidgetObject);
        f.setVerticalAlignment(QTextCharFormat::AlignBottom);
        f.setProperty(kIndexProperty, int(t_.widgets_.size()));
        t_.widgets_.push_back(w);
        t_.widgetTexts_.push_back(text);
        w->show();
        cursor_.insertText(QString(QChar::ObjectReplacementCharacter), f);
    }

    void insertRun(const InlineRun& run, const QTextCharFormat& f)
    {
        switch (run.kind) {
        case InlineRun::Kind::text:
        case InlineRun::Kind::code:
            insertText(run, f);
            break;
        case InlineRun::Kind::lineBreak:
            unbroken_ = 0;
            cursor_.insertText(QString(QChar::LineSeparator), f);
            break;
        case InlineRun::Kind::math:
            unbroken_ = 0;
            insertMath(run, f);
            break;
        case InlineRun::Kind::citation:
            insertSource(*run.reference, f);
            break;
        }
    }

    void insertText(const InlineRun& run, const QTextCharFormat& f)
    {
        if (!t_.content_.wrap) {
            cursor_.insertText(run.text, f);
            return;
        }
        const int runStart = cursor_.position();
        for (const RunPiece& piece :
             withSoftBreaks(run.text, unbroken_, pieceBreaks_, anywhere_ ? LongWordBreaks::none : LongWordBreaks::ours)) {
            if (!piece.broken) {
                cursor_.insertText(piece.text, f);
                continue;
            }
            // Letters of a word that long are not kerned: shaping it
            // would cost more than laying it out.
            QTextCharFormat plain = f;
            plain.setFontStyleStrategy(QFont::StyleStrategy(f.fontStyleStrategy() | QFont::PreferNoShaping));
            cursor_.insertText(piece.text, plain);
        }
        for (const int b : pieceBreaks_)
            t_.softBreaks_.push_back(runStart + b);
        pieceBreaks_.clear();
    }

    void insertMath(const InlineRun& run, const QTextCharFormat& f)
    {
        const QColor colour = f.foreground().color();
        std::optional<TexFormula> typeset = TexFormula::typeset(run.text, false, t_.content_.style.size);
        if (!typeset) {
            // The source between its dollar signs, in the text's own style.
            cursor_.insertText(u'$' + run.text + u'$', f);
            return;
        }
        QTextCharFormat o = f;
        o.setObjectType(kMathObject);
        o.setVerticalAlignment(QTextCharFormat::AlignBottom);
        o.setProperty(kIndexProperty, int(t_.formulas_.size()));
        t_.formulas_.push_back({*typeset, run.text, colour});
        cursor_.insertText(QString(QChar::ObjectReplacementCharacter), o);
    }

    MarkdownText& t_;
    QTextCursor& cursor_;
    QTextCharFormat base_;
    const AppLocalizations& texts_;
    bool anywhere_ = false;
    int unbroken_ = 0;
    std::vector<int> pieceBreaks_;
};

void MarkdownText::rebuild()
{
    dropBuiltText();
    const QFont baseFont = content_.style.font();
    const bool placed = startDocument(baseFont);
    const QFontMetricsF metrics(baseFont);
    textAscent_ = metrics.ascent();
    textDescent_ = metrics.descent();
    QTextCursor cursor(doc_.get());
    // One edit: the text is laid out once, at the end, not after every run.
    cursor.beginEditBlock();
    cursor.setBlockFormat(blockFormat());
    RunWriter writer(*this, cursor, baseFont);
    writer.writeAll(chooseWrapMode(writer));
    // The shaped text is kept with each block's layout: painting and laying
    // out at another width would shape it again otherwise, and a streamed
    // reply repaints every paragraph on screen at every frame.
    for (QTextBlock b = doc_->begin(); b.isValid(); b = b.next())
        b.layout()->setCacheEnabled(true);
    cursor.endEditBlock();
    finishRebuild(placed);
}

void MarkdownText::dropBuiltText()
{
    for (QWidget* w : widgets_)
        delete w;
    widgets_.clear();
    widgetTexts_.clear();
    softBreaks_.clear();
    formulas_.clear();
    doc_.reset();
}

bool MarkdownText::startDocument(const QFont& baseFont)
{
    doc_ = std::make_unique<QTextDocument>();
    doc_->setUndoRedoEnabled(false);
    doc_->setDocumentMargin(0);
    doc_->setDefaultFont(baseFont);
    doc_->documentLayout()->registerHandler(kMathObject, objects_.get());
    doc_->documentLayout()->registerHandler(kWidgetObject, objects_.get());
    // The text is laid out when the edit ends: at the width it will most
    // likely get, so that it needs no second layout. A widget never placed
    // yet has a default width of its own (100), not one it will get: the
    // parent's is likelier.
    const bool placed = testAttribute(Qt::WA_Resized) && width() > 0;
    const QWidget* parent = parentWidget();
    const bool parentPlaced = parent && parent->testAttribute(Qt::WA_Resized) && parent->width() > 0;
    const int expected = placed ? width() : parentPlaced ? parent->width() : 0;
    guessedWidth_ = content_.wrap && expected > 0 ? expected : -1;
    // A text not placed yet is laid out only once it is asked about: a
    // long one laid out at a guess would be shaped twice.
    laidOutWidth_ = kNotLaidOut;
    doc_->setPageSize(QSizeF(0, 0));
    return placed;
}

QTextBlockFormat MarkdownText::blockFormat() const
{
    QTextBlockFormat block;
    block.setAlignment(content_.align);
    if (content_.style.lineHeight) {
        // Qt puts a line's extra height above its text; the text is drawn
        // half of it higher, so that the extra is shared above and below.
        block.setLineHeight(std::round(content_.style.size * *content_.style.lineHeight), QTextBlockFormat::MinimumHeight);
    }
    return block;
}

bool MarkdownText::chooseWrapMode(const RunWriter& writer)
{
    // A paragraph of one long word needs no breaks of ours: laid out to
    // break anywhere it fills its lines alike, with half the characters
    // to lay out.
    auto fontOf = [&](const InlineRun& run) { return writer.formatOf(run).font(); };
    const bool oneWord = content_.wrap && isOneLongWord(content_.inlines, fontOf);
    // Words before a long word break anywhere too at the widths where they
    // fit the first line; at narrower ones the word gets breaks of ours.
    wordsBeforeWordWidth_ = content_.wrap && !oneWord ? wordsBeforeALongWord(content_.inlines, fontOf) : std::nullopt;
    const int modeWidth = modeWidth_ > 0 ? modeWidth_ : guessedWidth_;
    const bool anywhere = oneWord || (wordsBeforeWordWidth_ && !wordsNeedBreaksOfOurs(modeWidth));
    modeWidth_ = -1;
    builtToBreakAnywhere_ = anywhere;
    QTextOption option;
    option.setWrapMode(!content_.wrap ? QTextOption::NoWrap
                       : anywhere     ? QTextOption::WrapAnywhere
                                      : QTextOption::WrapAtWordBoundaryOrAnywhere);
    option.setAlignment(content_.align);
    doc_->setDefaultTextOption(option);
    return anywhere;
}

void MarkdownText::finishRebuild(bool placed)
{
    layoutPasses_ = 0;
    natural_.reset();
    resetSelection();
    if (rebuilding_) {
        // Built again for a width being laid out: the heights known stay
        // true, each taken the way its width is built, and the caller
        // lays it out.
        update();
        return;
    }
    heights_.clear();
    updateGeometry();
    if (placed) {
        relayout(width());
        placeWidgets();
    } else if (doc_->characterCount() < kLazyLayoutLength && (!content_.wrap || guessedWidth_ > 0)) {
        // Short texts are laid out at the likeliest width now: the first
        // question about them is most often at that width.
        relayout(content_.wrap ? guessedWidth_ : -1);
    }
    update();
}

bool MarkdownText::wordsNeedBreaksOfOurs(int width) const
{
    // Unknown yet: most columns hold a label's few words.
    if (!wordsBeforeWordWidth_ || width <= 0)
        return false;
    // A pixel to spare for what measuring the runs one by one leaves out.
    return *wordsBeforeWordWidth_ + 1 >= width;
}

void MarkdownText::relayout(int width) const
{
    // Unwrapped text still gets its width, so that its alignment holds;
    // left-aligned, it is laid out once at its own (a table's cells).
    if (!content_.wrap && (content_.align & Qt::AlignHorizontal_Mask) == Qt::AlignLeft)
        width = -1;
    if (wordsBeforeWordWidth_ && !rebuilding_ && width > 0 && builtToBreakAnywhere_ == wordsNeedBreaksOfOurs(width)) {
        // The words before the long one fit this width, or no longer do:
        // the text is built again the other way, for this width.
        auto* self = const_cast<MarkdownText*>(this);
        self->modeWidth_ = width;
        rebuilding_ = true;
        self->rebuild();
        rebuilding_ = false;
    }
    if (laidOutWidth_ == width)
        return;
    doc_->setTextWidth(content_.wrap ? std::max(1, width) : (width > 0 ? width : -1));
    laidOutWidth_ = width;
    ++layoutPasses_;
}

int MarkdownText::heightForWidth(int width) const
{
    for (const auto& [w, h] : heights_) {
        if (w == width)
            return h;
    }
    // The text stays laid out at this width: the width asked for is most
    // often the one it gets next.
    relayout(width);
    const int h = std::max(0, int(std::ceil(doc_->size().height())));
    if (heights_.size() >= 4)
        heights_.erase(heights_.begin());
    heights_.push_back({width, h});
    return h;
}

QSize MarkdownText::sizeHint() const
{
    if (!content_.wrap) {
        if (!natural_) {
            const int previous = laidOutWidth_;
            relayout(-1);
            natural_ = QSize(int(std::ceil(doc_->idealWidth())), std::max(0, int(std::ceil(doc_->size().height()))));
            if (previous > 0)
                relayout(previous);
        }
        return *natural_;
    }
    // Wrapped text asks for the width it has; measuring another width would
    // lay the whole text out twice more.
    const int w = laidOutWidth_ > 0 ? laidOutWidth_ : guessedWidth_ > 0 ? guessedWidth_ : 600;
    if (laidOutWidth_ == kNotLaidOut && doc_->characterCount() >= kLazyLayoutLength) {
        // A long text waits for its width: its lines, as the average
        // character would fill them, stand for its height until then.
        const QFontMetricsF m(content_.style.font());
        const double line = content_.style.lineHeight ? content_.style.size * *content_.style.lineHeight : m.height();
        const double lines = std::ceil(doc_->characterCount() * m.averageCharWidth() / std::max(1, w));
        return {w, int(std::ceil(lines * line))};
    }
    return {w, heightForWidth(w)};
}

QSize MarkdownText::minimumSizeHint() const
{
    if (!content_.wrap)
        return sizeHint();
    return {0, heightForWidth(std::max(1, width()))};
}

std::optional<double> MarkdownText::baselineAt(int position) const
{
    const QTextBlock block = doc_->findBlock(position);
    if (!block.isValid() || !block.layout())
        return std::nullopt;
    const QTextLine line = block.layout()->lineForTextPosition(position - block.position());
    if (!line.isValid())
        return std::nullopt;
    return block.layout()->position().y() + line.y() + line.ascent();
}

void MarkdownText::placeWidgets()
{
    if (widgets_.empty())
        return;
    relayout(width());
    for (QTextBlock block = doc_->begin(); block.isValid(); block = block.next()) {
        for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const QTextCharFormat format = fragment.charFormat();
            if (format.objectType() != kWidgetObject)
                continue;
            const std::size_t index = std::size_t(format.property(kIndexProperty).toInt());
            if (index >= widgets_.size())
                continue;
            const int at = fragment.position() - block.position();
            const QTextLine line = block.layout()->lineForTextPosition(at);
            if (!line.isValid())
                continue;
            QWidget* w = widgets_[index];
            const QPointF origin = block.layout()->position();
            double x = origin.x() + line.cursorToX(at);
            if (auto* link = qobject_cast<const ReferenceLink*>(w))
                x -= link->labelBox().left;
            const double baseline = origin.y() + line.y() + line.ascent();
            const QSize size = w->sizeHint();
            w->setGeometry(int(std::lround(x)), int(std::lround(baseline - halfLeading() - baselineOfWidget(w))), size.width(),
                           size.height());
        }
    }
}

void MarkdownText::resizeEvent(QResizeEvent* event)
{
    // A long text is laid out when it is first asked about (its height, a
    // paint, a hit): shown before its owner places it, it gets a size of
    // its own first, and laid out at that it would be laid out twice.
    // Link widgets need their places now.
    if (!widgets_.empty() || doc_->characterCount() < kLazyLayoutLength)
        relayout(width());
    placeWidgets();
    SelectableTextView::resizeEvent(event);
}

bool MarkdownText::event(QEvent* event)
{
    // A link widget that changes its size moves the text around it.
    if (event->type() == QEvent::LayoutRequest && !widgets_.empty()) {
        doc_->markContentsDirty(0, doc_->characterCount());
        laidOutWidth_ = -2;
        heights_.clear();
        natural_.reset();
        relayout(width());
        placeWidgets();
        updateGeometry();
        update();
    }
    return SelectableTextView::event(event);
}

void MarkdownText::paintEvent(QPaintEvent* event)
{
    relayout(width());
    QPainter p(this);
    QAbstractTextDocumentLayout::PaintContext context;
    // Only the lines in the exposed part: a long text on a short screen
    // would draw all of its lines otherwise.
    context.clip = QRectF(event->rect()).translated(0, halfLeading());
    context.palette = palette();
    context.palette.setColor(QPalette::Text, content_.style.color);
    if (hasSelectedText())
        context.selections.append({selectionIn(doc_.get()), selectionFormat()});
    p.translate(0, -halfLeading());
    doc_->documentLayout()->draw(&p, context);
}

int MarkdownText::firstBaseline() const
{
    relayout(width() > 0 ? width() : 1000);
    const QTextBlock block = doc_->begin();
    if (!block.isValid() || !block.layout() || block.layout()->lineCount() == 0)
        return int(std::lround(QFontMetricsF(content_.style.font()).ascent()));
    const QTextLine line = block.layout()->lineAt(0);
    return int(std::lround(block.layout()->position().y() + line.y() + line.ascent() - halfLeading()));
}

int MarkdownText::positionAt(QPoint point)
{
    relayout(width());
    return doc_->documentLayout()->hitTest(QPointF(point) + QPointF(0, halfLeading()), Qt::FuzzyHit);
}

QString MarkdownText::textOf(int from, int to) const
{
    QString out;
    for (QTextBlock block = doc_->begin(); block.isValid(); block = block.next()) {
        if (block != doc_->begin() && block.position() - 1 >= from && block.position() - 1 < to)
            out += u'\n';
        for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const int start = std::max(from, fragment.position());
            const int end = std::min(to, fragment.position() + fragment.length());
            if (start >= end)
                continue;
            const QTextCharFormat format = fragment.charFormat();
            const std::size_t index = std::size_t(format.property(kIndexProperty).toInt());
            // An object character stands for its text.
            if (format.objectType() == kMathObject && index < formulas_.size()) {
                out += u'$' + formulas_[index].tex + u'$';
            } else if (format.objectType() == kWidgetObject && index < widgetTexts_.size()) {
                out += widgetTexts_[index];
            } else {
                QString text = fragment.text().mid(start - fragment.position(), end - start);
                text.replace(QChar::LineSeparator, u'\n');
                auto soft = std::lower_bound(softBreaks_.begin(), softBreaks_.end(), start);
                if (soft == softBreaks_.end() || *soft >= end) {
                    out += text;
                    continue;
                }
                // Our own breaks are not the text's.
                qsizetype from = 0;
                for (; soft != softBreaks_.end() && *soft < end; ++soft) {
                    out += QStringView(text).mid(from, *soft - start - from);
                    from = *soft - start + 1;
                }
                out += QStringView(text).mid(from);
            }
        }
    }
    return out;
}

QString MarkdownText::visibleText() const
{
    return textOf(0, doc_->characterCount());
}

std::pair<int, int> MarkdownText::wordAt(int position)
{
    auto [from, to] = wordIn(doc_.get(), position);
    if (softBreaks_.empty())
        return {from, to};
    // A word of our breaks is still one word.
    auto isSoft = [this](int at) { return std::binary_search(softBreaks_.begin(), softBreaks_.end(), at); };
    while (isSoft(to) && to + 1 < endPosition()) {
        const auto [next, end] = wordIn(doc_.get(), to + 1);
        if (next > to + 1 || end <= to + 1)
            break;
        to = end;
    }
    while (from > 0 && isSoft(from - 1)) {
        const auto [start, end] = wordIn(doc_.get(), from - 1);
        if (start >= from - 1)
            break;
        from = start;
    }
    return {from, to};
}

int MarkdownText::endPosition() const
{
    return doc_->characterCount() - 1;
}

} // namespace quillory


/*
 * Lays out and paints one code block by hand: the header and outline are drawn in paintEvent(),
 * while the copy button and the scroll box are placed by arrange(). New code comes in through
 * setCode(), which either appends the new tail to the text view or replaces everything through
 * highlight(). Size flows the other way: a change in the text view calls for new geometry, and
 * heightForWidth() builds the block's height from the scroll box's.
 */
#include "ui/chat/markdown/code_block.h"

#include "core/async/async.h"
#include "core/platform/debug_output.h"
#include "l10n/app_localizations.h"
#include "ui/chat/markdown/code_highlighter.h"
#include "ui/chat/markdown/code_text.h"
#include "ui/chat/markdown/markdown_style.h"
#include "ui/chat/markdown/scroll_box.h"
#include "ui/common/copy_feedback.h"
#include "ui/common/icons.h"
#include "ui/common/toolbar_button.h"

#include <QEvent>
#include <QPainter>

namespace quillory {

namespace {

constexpr int kPadX = 14;
constexpr int kPadY = 10;
constexpr int kBorder = 1; // the box's line

} // namespace

CodeBlock::CodeBlock(QString code, QString language, bool streaming, QWidget* parent,
                     std::shared_ptr<const AppLocalizations> l10n)
    : QWidget(parent), l10n_(std::move(l10n)), streaming_(streaming)
{
    setObjectName(QStringLiteral("CodeBlock"));
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);

    copy_ = new ToolbarButton({}, this);
    copy_->setObjectName(QStringLiteral("CodeBlockCopy"));
    scroll_ = new ScrollBox(this);
    scroll_->setObjectName(QStringLiteral("CodeBlockScroll"));
    scroll_->setMaxHeight(maxCodeHeight);
    text_ = new CodeText;
    text_->setPadding(QMargins(kPadX, kPadY, kPadX, kPadY));
    scroll_->setContent(text_);

    feedback_ = new CopyFeedback(this, [this] { refreshButton(); });
    // The members are filled only once the child widgets exist, because highlight() writes to
    // text_ and refreshButton() reads feedback_ and sets up copy_.
    code_ = std::move(code);
    language_ = std::move(language);
    highlight();
    refreshButton();
}

const AppLocalizations& CodeBlock::texts() const
{
    return l10n_ ? *l10n_ : currentL10n();
}

QString CodeBlock::label() const
{
    if (language_.isEmpty() || language_ == u"text")
        return texts().codeLanguageText();
    return language_;
}

bool CodeBlock::isHighlighted() const
{
    return text_->isHighlighted();
}

void CodeBlock::highlight()
{
    // Highlighting waits for the closing fence; while it streams the code is plain.
    const QString mapped = CodeHighlighter::mapLanguage(language_);
    std::optional<std::vector<CodeToken>> tokens;
    // Without tokens the code is shown plain, which is also what happens to a closed block whose
    // language maps to nothing.
    if (!streaming_ && !mapped.isEmpty())
        tokens = CodeHighlighter::highlight(code_, mapped);
    text_->setCode(code_, std::move(tokens));
    updateGeometry();
}

void CodeBlock::setCode(QString code, QString language, bool streaming)
{
    // Both the old and the new state must be streaming: the call that closes the fence has to
    // reach highlight() even when the code itself is unchanged.
    const bool grew = streaming && streaming_ && language == language_ && code.startsWith(code_) && !isHighlighted();
    if (grew) {
        if (code.size() != code_.size()) {
            // The tail is cut before code_ is replaced, since its start is the old length: from
            // "ab" to "abcd" only "cd" is appended.
            text_->append(code.mid(code_.size()));
            code_ = std::move(code);
            updateGeometry();
        }
        return;
    }
    if (code == code_ && language == language_ && streaming == streaming_)
        return;
    code_ = std::move(code);
    language_ = std::move(language);
    streaming_ = streaming;
    highlight();
    // The label is painted by this widget, so a new language shows only after a repaint.
    update();
}

void CodeBlock::refreshButton()
{
    const bool copied = feedback_->copied();
    const AppLocalizations& l10n = texts();
    copy_->setProps({.icon = copied ? icons::check : icons::copy,
                     .tooltip = copied ? l10n.codeCopied() : l10n.codeCopy(),
                     .onPressed = [this] {
                         // The lambda reads code_ when the button is pressed, so code that grew in
                         // the meantime is copied whole without setting the button up again.
                         spawn(feedback_->copy(code_), [](std::exception_ptr e) {
                             debugLine(QStringLiteral("Copying a code block failed: ") + errorText(e));
                         });
                     }});
}

int CodeBlock::codeAreaHeight(int width) const
{
    return scroll_->heightFor(width - 2 * kBorder);
}

int CodeBlock::heightForWidth(int width) const
{
    // With a code area 100 high this gives 2 + 32 + 100 = 134.
    return 2 * kBorder + headerHeight + codeAreaHeight(width);
}

QSize CodeBlock::sizeHint() const
{
    const int w = text_->sizeHint().width() + 2 * kBorder;
    return {w, heightForWidth(w)};
}

void CodeBlock::arrange()
{
    const QSize button = copy_->sizeHint();
    // Flush with the right border and centred in the header: a button 24 high starts at 1 + (32 -
    // 24) / 2 = 5.
    copy_->setGeometry(width() - kBorder - button.width(), kBorder + (headerHeight - button.height()) / 2, button.width(),
                       button.height());
    scroll_->setGeometry(kBorder, kBorder + headerHeight, std::max(0, width() - 2 * kBorder),
                         codeAreaHeight(width()));
}

void CodeBlock::resizeEvent(QResizeEvent* event)
{
    arrange();
    QWidget::resizeEvent(event);
}

bool CodeBlock::event(QEvent* event)
{
    // The code grew.
    if (event->type() == QEvent::LayoutRequest) {
        // No layout manages the children, so the scroll box is placed again here; a resize event
        // comes only if the block's own size changes.
        arrange();
        updateGeometry();
    }
    return QWidget::event(event);
}

void CodeBlock::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const AppTokens& tokens = AppTokens::of();
    // The outlined box: the inset fill inside a 1-px border, radius 8.
    p.setPen(QPen(tokens.border, 1));
    p.setBrush(tokens.codeBackground);
    // The half-pixel inset puts the centre of the 1-px pen in the middle of a pixel, so the
    // straight edges stay sharp under antialiasing.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
    // The header's bottom line and its label.
    p.fillRect(QRect(kBorder, kBorder + headerHeight - 1, width() - 2 * kBorder, 1), tokens.border);
    const MarkdownStyle style = markdownStyle();
    p.setFont(style.codeLabel.font());
    p.setPen(style.codeLabel.color);
    // At width 300 with a button 28 wide, the label starts at 15 and has 256 pixels, ending where
    // the button begins.
    const QRect header(kBorder + kPadX, kBorder, width() - 2 * kBorder - kPadX - copy_->width(), headerHeight - 1);
    p.drawText(header, Qt::AlignLeft | Qt::AlignVCenter,
               QFontMetrics(p.font()).elidedText(label(), Qt::ElideRight, header.width()));
}

} // namespace quillory

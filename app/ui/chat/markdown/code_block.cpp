#include "ui/chat/markdown/code_block.h"

#include "core/async/async.h"
#include "core/platform/debug_output.h"
#include "l10n/app_localizations.h"
#include "ui/chat/markdown/code_highlighter.h"
#include "ui/chat/markdown/code_text.h"
#include "ui/chat/markdown/markdown_style.h"
#include "ui/common/copy_feedback.h"
#include "ui/common/icons.h"
#include "ui/common/outlined_box.h"
#include "ui/common/toolbar_button.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QStyle>
#include <QVBoxLayout>

namespace quillory {

namespace {

constexpr int kPadX = 14;
constexpr int kPadY = 10;
constexpr int kBorder = 1; // the outlined box's line

} // namespace

// The header row: the label on the left, the copy button at the right end,
// a line in the border colour below.
class CodeBlock::Header : public QWidget {
public:
    explicit Header(QWidget* parent) : QWidget(parent) { setFixedHeight(headerHeight); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter(this).fillRect(QRect(0, height() - 1, width(), 1), AppTokens::of().border);
    }
};

CodeBlock::CodeBlock(QString code, QString language, bool streaming, QWidget* parent,
                     std::shared_ptr<const AppLocalizations> l10n)
    : QWidget(parent), l10n_(std::move(l10n)), streaming_(streaming)
{
    setObjectName(QStringLiteral("CodeBlock"));
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);

    auto* box = new OutlinedBox({.padding = QMargins(0, 0, 0, 0), .radius = 8, .fill = ColorRole::codeBackground});
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(box);

    auto* inner = new QWidget;
    auto* column = new QVBoxLayout(inner);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    header_ = new Header(inner);
    auto* row = new QHBoxLayout(header_);
    row->setContentsMargins(kPadX, 0, 0, 1);
    row->setSpacing(0);
    label_ = new QLabel(header_);
    label_->setObjectName(QStringLiteral("CodeBlockLanguage"));
    label_->setTextFormat(Qt::PlainText);
    const MarkdownStyle style = markdownStyle();
    label_->setFont(style.codeLabel.font());
    QPalette labelPalette = label_->palette();
    labelPalette.setColor(QPalette::WindowText, style.codeLabel.color);
    label_->setPalette(labelPalette);
    row->addWidget(label_);
    row->addStretch(1);
    copy_ = new ToolbarButton({}, header_);
    copy_->setObjectName(QStringLiteral("CodeBlockCopy"));
    row->addWidget(copy_);
    column->addWidget(header_);

    scroll_ = new QScrollArea(inner);
    scroll_->setObjectName(QStringLiteral("CodeBlockScroll"));
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setWidgetResizable(false);
    scroll_->viewport()->setAutoFillBackground(false);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    auto* padded = new QWidget;
    padded->setAutoFillBackground(false);
    auto* pad = new QVBoxLayout(padded);
    pad->setContentsMargins(kPadX, kPadY, kPadX, kPadY);
    pad->setSizeConstraint(QLayout::SetFixedSize);
    text_ = new CodeText(padded);
    pad->addWidget(text_);
    scroll_->setWidget(padded);
    padded->setAutoFillBackground(false); // the scroll area turned it on
    column->addWidget(scroll_);
    box->setChild(inner);

    feedback_ = new CopyFeedback(this, [this] { refreshButton(); });
    code_ = std::move(code);
    language_ = std::move(language);
    label_->setText(label());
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
    if (!streaming_ && !mapped.isEmpty())
        tokens = CodeHighlighter::highlight(code_, mapped);
    text_->setCode(code_, tokens);
    updateGeometry();
}

void CodeBlock::setCode(QString code, QString language, bool streaming)
{
    const bool grew = streaming && streaming_ && language == language_ && code.startsWith(code_) && !isHighlighted();
    if (grew) {
        if (code.size() != code_.size()) {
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
    label_->setText(label());
    highlight();
}

void CodeBlock::refreshButton()
{
    const bool copied = feedback_->copied();
    const AppLocalizations& l10n = texts();
    copy_->setProps({.icon = copied ? icons::check : icons::copy,
                     .tooltip = copied ? l10n.codeCopied() : l10n.codeCopy(),
                     .onPressed = [this] {
                         spawn(feedback_->copy(code_), [](std::exception_ptr e) {
                             debugLine(QStringLiteral("Copying a code block failed: ") + errorText(e));
                         });
                     }});
}

int CodeBlock::codeAreaHeight(int width) const
{
    const QSize content = text_->sizeHint() + QSize(2 * kPadX, 2 * kPadY);
    const int bar = content.width() > width - 2 * kBorder ? scroll_->style()->pixelMetric(QStyle::PM_ScrollBarExtent) : 0;
    return std::min(maxCodeHeight, content.height() + bar);
}

int CodeBlock::heightForWidth(int width) const
{
    return 2 * kBorder + headerHeight + codeAreaHeight(width);
}

QSize CodeBlock::sizeHint() const
{
    const int w = text_->sizeHint().width() + 2 * kPadX + 2 * kBorder;
    return {w, heightForWidth(w)};
}

void CodeBlock::resizeEvent(QResizeEvent* event)
{
    scroll_->setFixedHeight(codeAreaHeight(width()));
    QWidget::resizeEvent(event);
}

} // namespace quillory

#include "ui/chat/transcript/user_message.h"

#include "core/theme/app_theme.h"
#include "ui/chat/markdown/markdown_style.h"
#include "ui/chat/markdown/markdown_text.h"
#include "ui/common/color_role.h"
#include "ui/common/elided_label.h"
#include "ui/common/theme_watch.h"

#include <QPainter>

#include <cmath>

namespace quillory {

UserMessage::UserMessage(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("UserMessage"));
    setAttribute(Qt::WA_TranslucentBackground);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    textView_ = new MarkdownText(this);
    textView_->setObjectName(QStringLiteral("UserMessageText"));
    textView_->setSelectable(true);
    // The colour is the theme's: the text is laid out again on a switch.
    theme_ = std::make_unique<ThemeWatch>(this, [this] { showText(); });
}

UserMessage::~UserMessage() = default;

void UserMessage::setText(const QString& text)
{
    if (text == text_ && shown_)
        return;
    text_ = text;
    showText();
}

void UserMessage::showText()
{
    // The prompt as one run of plain characters, never read as markdown or
    // markup; its line breaks are kept.
    MarkdownText::Content content;
    const QStringList lines = text_.split(QLatin1Char('\n'));
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (i > 0)
            content.inlines.runs.push_back({.kind = InlineRun::Kind::lineBreak});
        if (!lines[i].isEmpty())
            content.inlines.runs.push_back({.kind = InlineRun::Kind::text, .text = lines[i]});
    }
    content.style = AppText::of().prose;
    content.style.color = colorOf(ColorRole::text);
    textView_->setContent(std::move(content), {.style = markdownStyle(), .selectable = true});
    textView_->setAccessibleName(text_);
    shown_ = true;
    natural_ = -1;
    measuredWidth_ = -1;
    updateGeometry();
    resizeEvent(nullptr);
}

int UserMessage::textWidthFor(int width) const
{
    const int free = width >= wideList ? wideFree : narrowFree;
    const int most = std::max(40, width - free - right - 2 * padX);
    // Shaped as the text view shapes it, so that a line that fits here also
    // fits there.
    if (natural_ < 0)
        natural_ = int(std::ceil(unwrappedWidth(text_, AppText::of().prose.font()))) + 2;
    return std::min(most, natural_);
}

QRect UserMessage::bubbleRect(int width) const
{
    if (width == measuredWidth_)
        return measured_;
    const int textWidth = textWidthFor(width);
    const int textHeight = textView_->heightForWidth(textWidth);
    const int w = textWidth + 2 * padX;
    measured_ = {width - right - w, top, w, textHeight + 2 * padY};
    measuredWidth_ = width;
    return measured_;
}

int UserMessage::heightForWidth(int width) const { return top + bubbleRect(width).height() + bottom; }

QSize UserMessage::sizeHint() const { return {400, heightForWidth(400)}; }

void UserMessage::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(colorOf(ColorRole::hover));
    p.drawRoundedRect(QRectF(bubbleRect(width())), radius, radius);
}

void UserMessage::resizeEvent(QResizeEvent*)
{
    const QRect bubble = bubbleRect(width());
    textView_->setGeometry(bubble.adjusted(padX, padY, -padX, -padY));
}

} // namespace quillory

#include "ui/chat/user_message.h"

#include "core/theme/app_theme.h"
#include "ui/common/color_role.h"
#include "ui/common/theme_watch.h"

#include <QLabel>
#include <QPainter>
#include <QTextDocument>

#include <cmath>

namespace quillory {

namespace {

// The user's text as escaped markup, so that it keeps its line height and
// never reads as markup of its own.
QString markupOf(const QString& text)
{
    const QString escaped = text.toHtmlEscaped();
    return QStringLiteral("<p style=\"line-height:150%; margin:0; white-space:pre-wrap\">") + escaped
        + QStringLiteral("</p>");
}

} // namespace

UserMessage::UserMessage(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("UserMessage"));
    setAttribute(Qt::WA_TranslucentBackground);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    label_ = new QLabel(this);
    label_->setObjectName(QStringLiteral("UserMessageText"));
    label_->setTextFormat(Qt::RichText);
    label_->setWordWrap(true);
    label_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    label_->setFont(AppText::of().prose.font());
    theme_ = std::make_unique<ThemeWatch>(this, [this] {
        QPalette palette = label_->palette();
        palette.setColor(QPalette::WindowText, colorOf(ColorRole::text));
        label_->setPalette(palette);
    });
}

UserMessage::~UserMessage() = default;

void UserMessage::setText(const QString& text)
{
    if (text == text_ && !label_->text().isEmpty())
        return;
    text_ = text;
    measuredWidth_ = -1;
    label_->setText(markupOf(text));
    label_->setAccessibleName(text);
    updateGeometry();
    resizeEvent(nullptr);
}

int UserMessage::textWidthFor(int width) const
{
    const int free = width >= wideList ? wideFree : narrowFree;
    const int most = std::max(40, width - free - right - 2 * padX);
    const QFontMetrics metrics(label_->font());
    int widest = 0;
    for (const QString& line : text_.split(QLatin1Char('\n')))
        widest = std::max(widest, metrics.horizontalAdvance(line));
    return std::min(most, widest + 2);
}

QRect UserMessage::bubbleRect(int width) const
{
    if (width == measuredWidth_)
        return measured_;
    const int textWidth = textWidthFor(width);
    const int textHeight = label_->heightForWidth(textWidth);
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
    label_->setGeometry(bubble.adjusted(padX, padY, -padX, -padY));
}

} // namespace quillory

/*
 * Lays out a glyph, a title and a prompt as one clickable card and paints its outline, hover fill
 * and focus ring. The child widgets let the mouse through, so hovering and clicking reach the card
 * itself. The height follows from the layout at the fixed width, and each resize decides again
 * whether the prompt needs a tooltip.
 */
#include "ui/chat/suggestion_card.h"

#include "core/theme/app_theme.h"
#include "ui/common/color_role.h"
#include "ui/common/elided_label.h"
#include "ui/common/icon_glyph.h"
#include "ui/common/plain_text.h"

#include <QPainter>
#include <QVBoxLayout>

namespace quillory {

SuggestionCard::SuggestionCard(char32_t icon, const QString& title, const QString& prompt, QWidget* parent)
    : PaintedButton(QStringLiteral("SuggestionCard"), parent), title_(title), prompt_(prompt)
{
    setText(title);
    setAccessibleName(title);
    setAccessibleDescription(prompt);
    setFixedWidth(width);
    // The hinted height is a lower limit: a layout may stretch the card, for instance to match a
    // taller one beside it.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Minimum);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(14, 14, 14, 14);
    column->setSpacing(6);
    auto* glyph = new IconGlyph(icon, iconSize, ColorRole::muted, this);
    column->addWidget(glyph);
    column->addSpacing(4);
    auto* heading = new ElidedLabel(title, TextTheme::of().labelLarge.font(), this);
    heading->setObjectName(QStringLiteral("SuggestionCardTitle"));
    // A long title ("Presentazione dello studio") takes a second line rather
    // than losing its end in the narrow card.
    heading->setMaxLines(2);
    body_ = new ElidedLabel(prompt, TextTheme::of().bodySmall.font(), this);
    body_->setObjectName(QStringLiteral("SuggestionCardPrompt"));
    body_->setMaxLines(2);
    body_->setTint(ColorRole::faint);
    for (QWidget* w : {static_cast<QWidget*>(glyph), static_cast<QWidget*>(heading), static_cast<QWidget*>(body_)})
        w->setAttribute(Qt::WA_TransparentForMouseEvents);
    column->addWidget(heading);
    column->addWidget(body_);
    // Spare height in a stretched card gathers below the prompt instead of pulling the texts
    // apart.
    column->addStretch(1);
}

QSize SuggestionCard::sizeHint() const
{
    const int h = layout()->hasHeightForWidth() ? layout()->totalHeightForWidth(width) : layout()->totalSizeHint().height();
    // A layout height of 96 gives a card of 112, one of 130 stays 130.
    return {width, std::max(minHeight, h)};
}

void SuggestionCard::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // A pen of 1 is centred on its path, so half a pixel inwards keeps the outline on whole pixels
    // and inside the widget.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(QPen(colorOf(ColorRole::border), 1));
    // Hovered, pressed or not: a card shows no press of its own.
    p.setBrush(isHovered() ? colorOf(ColorRole::hover) : QColor(Qt::transparent));
    p.drawRoundedRect(box, radius, radius);
    paintFocusRing(p, box, 1, radius);
}

void SuggestionCard::resizeEvent(QResizeEvent* event)
{
    PaintedButton::resizeEvent(event);
    // The layout has sized the prompt by now.
    layout()->activate();
    // The empty string removes a tooltip set at an earlier size.
    setToolTip(body_->isElided() ? plainToolTip(prompt_) : QString());
}

} // namespace quillory

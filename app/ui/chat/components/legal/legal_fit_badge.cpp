/*
 * Turns a fit string into a label and a colour role once, at construction, and paints them as a
 * rounded, tinted badge. Only the role is stored: the actual colour is looked up at each paint, so
 * the theme watch's callback needs to do no more than ask for a repaint. Measuring and painting
 * use the same font and padding and must change together.
 */
#include "ui/chat/components/legal/legal_fit_badge.h"

#include "core/theme/app_theme.h"
#include "l10n/app_localizations.h"
#include "ui/common/theme_watch.h"

#include <QPainter>
#include <QPainterPath>

namespace quillory {

FitStyle fitStyle(const AppLocalizations& l10n, const QString& fit)
{
    // The match is case-sensitive: "Full" passes all three tests and ends in the muted style.
    if (fit == QLatin1String("full"))
        return {l10n.legalFitFull(), ColorRole::success};
    if (fit == QLatin1String("unfit"))
        return {l10n.legalFitUnfit(), ColorRole::danger};
    if (fit == QLatin1String("doubtful"))
        return {l10n.legalFitDoubtful(), ColorRole::warning};
    return {l10n.legalFitUnknown(), ColorRole::muted};
}

LegalFitBadge::LegalFitBadge(const AppLocalizations& l10n, const QString& fit, QWidget* parent)
    : QWidget(parent), style_(fitStyle(l10n, fit))
{
    setObjectName(QStringLiteral("LegalFitBadge"));
    setAccessibleName(style_.label);
    // Fixed both ways, so a layout keeps the tint at sizeHint() and does not stretch it.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    theme_ = std::make_unique<ThemeWatch>(this, [this] { update(); });
}

LegalFitBadge::~LegalFitBadge() = default;

QSize LegalFitBadge::sizeHint() const
{
    const QFontMetrics metrics(TextTheme::of().labelSmall.font());
    // Padding counts on both sides: a label 40 wide and 14 high gives 52 by 16.
    return {metrics.horizontalAdvance(style_.label) + 2 * padX, metrics.height() + 2 * padY};
}

QColor LegalFitBadge::textColor() const
{
    const QColor color = colorOf(style_.color);
    // Contrast is judged against the fill as it is seen, the translucent tint laid over the
    // surface colour.
    return readableOn(color, composite(withAlpha(color, fillAlpha), colorOf(ColorRole::surface)));
}

void LegalFitBadge::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor color = colorOf(style_.color);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), radius, radius);
    const QColor fill = withAlpha(color, fillAlpha);
    painter.fillPath(path, fill);
    painter.setFont(TextTheme::of().labelSmall.font());
    // Small text on its own tint: the colour's darker step where the colour
    // itself falls short of 4.5:1 (the success green does in the light theme).
    painter.setPen(textColor());
    painter.drawText(rect().adjusted(padX, padY, -padX, -padY), Qt::AlignCenter, style_.label);
}

} // namespace quillory

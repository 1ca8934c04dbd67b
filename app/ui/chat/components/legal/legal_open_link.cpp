/*
 * A button that paints itself in two forms, chosen by whether its text is empty. The address is
 * checked once at construction, and the result decides whether the button is enabled and what a
 * click opens. Hover and focus only change the painting, while sizeHint() and paintEvent() share
 * the same constants, so the measured width is the width the drawing uses.
 */
#include "ui/chat/components/legal/legal_open_link.h"

#include "core/async/async.h"
#include "core/platform/debug_output.h"
#include "core/theme/app_theme.h"
#include "l10n/app_localizations.h"
#include "ui/common/color_role.h"
#include "ui/common/icon_glyph.h"
#include "ui/common/theme_watch.h"
#include "ui/common/web_link.h"

#include <QPainter>
#include <QPainterPath>
#include <QPointer>

#include <algorithm>

namespace quillory {

namespace {

QFont linkLabelFont()
{
    return TextTheme::of().labelSmall.font();
}

} // namespace

LegalOpenLink::LegalOpenLink(const AppLocalizations& l10n, const QString& address, const QString& label,
                             QWidget* parent)
    : QAbstractButton(parent), address_(publicWebUri(address))
{
    setObjectName(QStringLiteral("LegalOpenLink"));
    setText(label);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    // The icon form shows no words, so its meaning must come from the tooltip and the accessible
    // name.
    if (label.isEmpty()) {
        setToolTip(l10n.legalOpenOfficialText());
        setAccessibleName(l10n.legalOpenOfficialText());
    }
    setEnabled(address_.has_value());
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    theme_ = std::make_unique<ThemeWatch>(this, [this] { update(); });
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (!address_)
            return;
        // The QPointer turns null if the button is deleted while the opening still runs. The
        // address is read here, at the click, and a failure goes only to the debug output.
        spawn(openWebLink(QPointer<QWidget>(this), *address_),
              [](std::exception_ptr e) { debugLine(QStringLiteral("Opening a norm's text failed: ") + errorText(e)); });
    });
}

LegalOpenLink::~LegalOpenLink() = default;

QSize LegalOpenLink::sizeHint() const
{
    if (text().isEmpty())
        return {iconButtonSize, iconButtonSize};
    const QFontMetrics metrics(linkLabelFont());
    // Padding, glyph, gap, text, padding: a text 50 wide gives 6 + 12 + 4 + 50 + 6 = 78.
    const int width = labelPadX + 12 + iconGap + metrics.horizontalAdvance(text()) + labelPadX;
    return {width, std::max(labelMinHeight, metrics.height())};
}

void LegalOpenLink::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool labelled = !text().isEmpty();
    QColor ink = labelled ? colorOf(ColorRole::primary) : colorOf(ColorRole::muted);
    // The disabled ink replaces that of either form.
    if (!isEnabled())
        ink = withAlpha(colorOf(ColorRole::text), 0.38);
    if (isEnabled() && (hovered_ || hasFocus())) {
        QPainterPath path;
        // Half a pixel in on each side keeps the smoothed edge inside the widget.
        path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
        painter.fillPath(path, withAlpha(labelled ? colorOf(ColorRole::primary) : colorOf(ColorRole::text), 0.08));
    }
    if (!labelled) {
        paintIconGlyph(painter, QRectF(rect()), icon, 13, ink);
        return;
    }
    const QRectF glyph(labelPadX, (height() - 12) / 2.0, 12, 12);
    paintIconGlyph(painter, glyph, icon, 12, ink);
    painter.setFont(linkLabelFont());
    painter.setPen(ink);
    // At a width of 78 the glyph ends at 18, so the text starts at 22 and has 78 - 18 - 4 - 6 =
    // 50, just what sizeHint() measured.
    painter.drawText(QRectF(glyph.right() + iconGap, 0, width() - glyph.right() - iconGap - labelPadX, height()),
                     Qt::AlignLeft | Qt::AlignVCenter, text());
}

void LegalOpenLink::enterEvent(QEnterEvent* event)
{
    hovered_ = true;
    update();
    QAbstractButton::enterEvent(event);
}

void LegalOpenLink::leaveEvent(QEvent* event)
{
    hovered_ = false;
    update();
    QAbstractButton::leaveEvent(event);
}

} // namespace quillory

/*
 * Turns each update state into a Look value and paints the sidebar row from it. The watch on
 * updateProvider calls present, which compares the new Look with the stored one, starts a colour
 * fade if the background will differ, stores the new Look and sets the widget's visibility, tap
 * handler, cursor and focus to match. Painting works from the stored Look, the fade's position
 * blend_ and the current theme, so a change in one of these needs no more than update().
 */
#include "ui/sidebar/update_button.h"

#include "core/async/async.h"
#include "core/platform/debug_output.h"
#include "core/theme/app_theme.h"
#include "features/update/update_controller.h"
#include "l10n/l10n_provider.h"
#include "ui/common/icon_glyph.h"
#include "ui/common/plain_text.h"
#include "ui/common/theme_watch.h"
#include "ui/settings/update_dialog.h"

#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

namespace quillory {

namespace {

constexpr int paddingLeft = 10;
constexpr int paddingRight = 8;
constexpr int kButtonGap = 8;

// The theme's error container and the colour on it (the toolkit's standard
// scheme; the recipe names no other).
QColor errorContainer(Brightness brightness)
{
    return brightness == Brightness::dark ? QColor(0x93, 0x00, 0x0A) : QColor(0xFF, 0xDA, 0xD6);
}

QColor onErrorContainer(Brightness brightness)
{
    return brightness == Brightness::dark ? QColor(0xFF, 0xDA, 0xD6) : QColor(0x41, 0x00, 0x02);
}

// Mixes each channel in a straight line, alpha included: t = 0 gives a and t = 1 gives b. Alpha
// 0.6 mixed with 1.0 at t = 0.5 gives 0.8, so a fade between a dimmed and a full background
// changes its opacity too.
QColor blendColors(const QColor& a, const QColor& b, double t)
{
    const auto channel = [t](double from, double to) { return from + (to - from) * t; };
    return QColor::fromRgbF(float(channel(a.redF(), b.redF())), float(channel(a.greenF(), b.greenF())),
                            float(channel(a.blueF(), b.blueF())), float(channel(a.alphaF(), b.alphaF())));
}

QFont buttonLabelFont()
{
    QFont font = TextTheme::of().bodyMedium.font();
    font.setWeight(QFont::Medium);
    return font;
}

} // namespace

int UpdateButton::percentOf(double progress)
{
    // 0.125 becomes 12.5 and rounds to 13.
    return int(std::lround(progress * 100.0));
}

UpdateButton::Look UpdateButton::lookOf(const UpdateState& state, const AppLocalizations& l10n)
{
    Look look;
    // Set before the switch, so a hidden Look carries a tooltip as well. Without a release the
    // version is an empty string.
    look.tooltip = l10n.updateAvailable(state.release ? state.release->version() : QString());
    switch (state.phase) {
    // These two phases return early and leave shown false; the others break out and reach the line
    // that sets it. The switch has no default, so a phase added without a case would show a row
    // with no icon or label.
    case UpdatePhase::off:
    case UpdatePhase::idle:
        return look;
    case UpdatePhase::downloading:
        look.icon = downloadingIcon;
        look.label = l10n.updateDownloading(percentOf(state.progress));
        // The clamp keeps the painted band inside the row whatever progress is reported.
        look.band = std::clamp(state.progress, 0.0, 1.0);
        break;
    case UpdatePhase::ready:
        look.icon = readyIcon;
        look.label = l10n.updateTheApp();
        look.tappable = true;
        break;
    case UpdatePhase::installing:
        look.icon = installingIcon;
        look.label = l10n.updateRestarting();
        break;
    case UpdatePhase::blocked:
        look.icon = blockedIcon;
        look.label = l10n.updateNeedsAttention();
        look.tappable = true;
        look.error = true;
        break;
    }
    look.shown = true;
    return look;
}

UpdateButton::UpdateButton(ProviderContainer& container, QWidget* parent)
    : Tappable(parent), container_(&container), l10n_(container.read(l10nProvider)),
      colorChange_(new QVariantAnimation(this))
{
    setObjectName(QStringLiteral("UpdateButton"));
    setTapKeys(enterAndSpace());
    // Not even a press on the entry while it cannot be tapped reaches the
    // sidebar's drawer, which a press closes.
    setTakesEveryPress(true);
    setAttribute(Qt::WA_Hover);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    colorChange_->setStartValue(0.0);
    colorChange_->setEndValue(1.0);
    colorChange_->setDuration(colorChangeMs);
    // The animated value runs from 0 to 1 and is the weight of the new background in the mix, not
    // a colour, so background() works out the colours afresh at each repaint.
    connect(colorChange_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        blend_ = value.toDouble();
        update();
    });
    theme_ = std::make_unique<ThemeWatch>(this, [this] { update(); });
    // Subscribing comes last because present uses l10n_ and colorChange_, which must be in place
    // before a state can arrive.
    watch_ = Watch(container, updateProvider, [this](const Ptr<UpdateState>& state) { present(state); });
}

// Defined here because the header only forward-declares ThemeWatch, and the unique_ptr needs the
// complete type to delete it. Members go in reverse order of declaration, so the watch ends before
// the Look it writes to.
UpdateButton::~UpdateButton() = default;

void UpdateButton::present(const Ptr<UpdateState>& state)
{
    Look next = lookOf(*state, *l10n_);
    // Error and tappable are the two fields backgroundOf reads, so the fade starts just when one
    // of them differs. Downloading to ready fades; a progress step within the download does not
    // restart it. A row that was hidden has no old colour to fade from.
    const bool colourChanges = look_.shown && next.shown && (look_.error != next.error || look_.tappable != next.tappable);
    if (colourChanges) {
        // The old Look must be copied before look_ is overwritten below. Keeping the Look and not
        // its colour lets a theme change in mid-fade recolour both ends.
        previous_ = look_;
        blend_ = 0;
        colorChange_->stop();
        colorChange_->start();
    }
    look_ = std::move(next);
    setVisible(look_.shown);
    setPlainToolTip(this, look_.tooltip);
    // Handler, cursor and focus follow the same flag, so a row that cannot be tapped is also
    // skipped by the Tab key. Tab focus alone means a click does not give the row the focus ring.
    setOnTap(look_.tappable ? std::function<void()>([this] { openDialog(); }) : nullptr);
    setCursor(look_.tappable ? Qt::PointingHandCursor : Qt::ArrowCursor);
    setFocusPolicy(look_.tappable ? Qt::TabFocus : Qt::NoFocus);
    setAccessibleName(look_.label);
    update();
}

QColor UpdateButton::backgroundOf(const Look& look) const
{
    const AppThemeData& theme = ThemeController::instance().current();
    QColor colour = look.error ? errorContainer(theme.brightness) : theme.colors.primary;
    // Dims the row while it downloads or installs. The blocked look is tappable, so the error
    // colour stays opaque.
    if (!look.tappable)
        colour.setAlphaF(0.6f);
    return colour;
}

QColor UpdateButton::background() const
{
    const QColor target = backgroundOf(look_);
    // previous_ is not cleared after a fade; blend_ reaching 1 is what ends its use.
    if (!previous_ || blend_ >= 1)
        return target;
    return blendColors(backgroundOf(*previous_), target, blend_);
}

QColor UpdateButton::foreground() const
{
    const AppThemeData& theme = ThemeController::instance().current();
    // The text colour does not fade: it switches at once to that of the new Look.
    return look_.error ? onErrorContainer(theme.brightness) : theme.colors.onPrimary;
}

QSize UpdateButton::sizeHint() const
{
    return {220, rowHeight};
}

QSize UpdateButton::minimumSizeHint() const
{
    // 10 + 15 + 8 + 40 + 8 = 81 pixels, of which 40 are left for a shortened label.
    return {paddingLeft + iconSize + kButtonGap + 40 + paddingRight, rowHeight};
}

void UpdateButton::paintEvent(QPaintEvent*)
{
    if (!look_.shown)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect());
    QPainterPath shape;
    shape.addRoundedRect(box, radius, radius);
    painter.fillPath(shape, background());

    const AppThemeData& theme = ThemeController::instance().current();
    // The background under the band is the same primary colour at reduced opacity, which makes the
    // opaque band stand out. At progress 0.25 a row 220 wide has 55 pixels filled.
    if (look_.band && *look_.band > 0) {
        // The band lies behind the icon and the label, cut to the entry's corners.
        painter.save();
        painter.setClipPath(shape);
        painter.fillRect(QRectF(box.left(), box.top(), box.width() * *look_.band, box.height()), theme.colors.primary);
        painter.restore();
    }
    const QColor fg = foreground();
    // Drawn over the band, so the whole row reacts. A press takes the stronger veil even while the
    // pointer hovers.
    if (look_.tappable && (hovered_ || isPressed())) {
        QColor veil = fg;
        veil.setAlphaF(isPressed() ? 0.16f : 0.08f);
        painter.fillPath(shape, veil);
    }
    if (look_.tappable && hasFocus()) {
        // The keyboard focus: a ring inside the edge in the label's colour.
        QColor ring = fg;
        ring.setAlphaF(0.7f);
        painter.setPen(QPen(ring, 1.5));
        painter.setBrush(Qt::NoBrush);
        // The 1.5 wide pen is centred 1.5 inside the edge, so the ring covers 0.75 to 2.25 and is
        // not cut off. The radius shrinks by the same amount to keep the corners parallel.
        painter.drawRoundedRect(box.adjusted(1.5, 1.5, -1.5, -1.5), radius - 1.5, radius - 1.5);
    }

    const QRectF icon(paddingLeft, (rowHeight - iconSize) / 2.0, iconSize, iconSize);
    paintIconGlyph(painter, icon, look_.icon, iconSize, fg);

    const QFont font = buttonLabelFont();
    painter.setFont(font);
    painter.setPen(fg);
    const int textLeft = paddingLeft + iconSize + kButtonGap;
    // The text starts at 10 + 15 + 8 = 33, so a row 220 wide leaves 179 pixels for it. The lower
    // bound of 0 keeps the width from going negative in a very narrow row.
    const QRect textBox(textLeft, 0, std::max(0, width() - textLeft - paddingRight), rowHeight);
    const QString label = QFontMetrics(font).elidedText(look_.label, Qt::ElideRight, textBox.width());
    painter.drawText(textBox, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, label);
}

void UpdateButton::openDialog()
{
    // The dialog runs as a task of its own and this call does not wait for its result; a failure
    // ends in a debug line.
    spawn(showUpdateDialog(*container_),
          [](std::exception_ptr error) { debugLine(QStringLiteral("update dialog failed: ") + errorText(error)); });
}

void UpdateButton::enterEvent(QEnterEvent* event)
{
    hovered_ = true;
    update();
    QWidget::enterEvent(event);
}

void UpdateButton::leaveEvent(QEvent* event)
{
    hovered_ = false;
    update();
    Tappable::leaveEvent(event);
}

void UpdateButton::focusInEvent(QFocusEvent* event)
{
    // The focus ring is part of paintEvent, so gaining or losing focus needs a repaint.
    update();
    QWidget::focusInEvent(event);
}

void UpdateButton::focusOutEvent(QFocusEvent* event)
{
    update();
    QWidget::focusOutEvent(event);
}

} // namespace quillory

/*
 * Folds and unfolds the children of a card section by animating the maximum height of the body
 * that holds them. A press on the header, or Space or Enter, runs toggle() and so setExpanded(),
 * the one place that changes expanded_ and brings the arrow, the accessible state and the body in
 * line with it. While the animation runs, its values reach the body through setBodyHeight(); its
 * end either lifts the height cap or hides the body. The constructor builds all widgets first, as
 * setSubtitle() and applyArrow() use them.
 */
#include "ui/chat/components/chrome/card_expansion.h"

#include "core/theme/app_theme.h"
#include "ui/common/accessible_role.h"
#include "ui/common/elided_label.h"
#include "ui/common/hover_plate.h"
#include "ui/common/icon_glyph.h"
#include "ui/common/icons.h"
#include "ui/common/tappable.h"

#include <QHBoxLayout>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <algorithm>

namespace quillory {

namespace {

constexpr int arrowSize = 18;

// The header: the whole row answers a press (and Space or Enter with the
// focus); it tints on hover like a list tile.
class ExpansionHeader : public Tappable {
    Q_OBJECT
public:
    ExpansionHeader(std::function<void()> onToggle, QWidget* parent) : Tappable(parent)
    {
        setObjectName(QStringLiteral("CardExpansionHeader"));
        setAttribute(Qt::WA_Hover);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
        AccessibleRole::set(this, QAccessible::Button);
        // Matches the initial expanded_ of the section; setExpanded() keeps the two equal from
        // then on.
        AccessibleRole::setExpanded(this, false);
        setOnTap(std::move(onToggle));
        setTapKeys(enterAndSpace());
    }

protected:
    // Whether the plate shows is decided while painting, so entering and leaving need only a
    // repaint.
    void enterEvent(QEnterEvent*) override { update(); }
    void leaveEvent(QEvent* event) override
    {
        Tappable::leaveEvent(event);
        update();
    }
    void paintEvent(QPaintEvent*) override
    {
        if (wantsHoverPlate(*this))
            paintHoverPlate(*this, QRectF(rect()).adjusted(4, 1, -4, -1), 6);
    }
};

} // namespace

CardExpansion::CardExpansion(Props props, QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("CardExpansion"));
    setAttribute(Qt::WA_TranslucentBackground);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    header_ = new ExpansionHeader([this] { toggle(); }, this);
    // A compact header is at least 36 high with no vertical margin, a normal one at least 44 with
    // 2 above and below; taller content makes either grow.
    const int vertical = props.compact ? 0 : 2;
    header_->setMinimumHeight(props.compact ? 36 : 44);
    auto* row = new QHBoxLayout(header_);
    row->setContentsMargins(insetX, vertical, insetX, vertical);
    row->setSpacing(0);
    if (props.leading) {
        row->addWidget(props.leading, 0, Qt::AlignVCenter);
        row->addSpacing(12);
    }
    auto* texts = new QVBoxLayout;
    texts->setContentsMargins(0, 0, 0, 0);
    texts->setSpacing(2);
    if (props.title)
        texts->addWidget(props.title);
    subtitle_ = new ElidedLabel({}, TextTheme::of().bodySmall.font(), header_);
    subtitle_->setObjectName(QStringLiteral("CardExpansionSubtitle"));
    subtitle_->setMaxLines(2);
    subtitle_->setTint(ColorRole::muted);
    texts->addWidget(subtitle_);
    auto* textsBox = new QWidget(header_);
    textsBox->setLayout(texts);
    // Lets presses on the title and subtitle fall through to the header, which toggles; the arrow
    // gets the same below.
    textsBox->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(textsBox, 1, Qt::AlignVCenter);
    row->addSpacing(8);
    arrow_ = new IconGlyph(icons::chevronDown, arrowSize, ColorRole::faint, header_);
    arrow_->setObjectName(QStringLiteral("CardExpansionArrow"));
    arrow_->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(arrow_, 0, Qt::AlignVCenter);
    column->addWidget(header_);

    body_ = new QWidget(this);
    body_->setObjectName(QStringLiteral("CardExpansionBody"));
    children_ = new QVBoxLayout(body_);
    children_->setContentsMargins(insetX, 0, insetX, childrenBottom);
    children_->setSpacing(0);
    column->addWidget(body_);
    // The collapsed state is both a cap of 0 and hidden: the cap lets a later show() start from
    // nothing, and hiding takes the children out of the focus chain.
    body_->setMaximumHeight(0);
    body_->hide();

    animation_ = new QVariantAnimation(this);
    animation_->setDuration(animationMs);
    animation_->setEasingCurve(QEasingCurve::InOutCubic);
    connect(animation_, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& v) { setBodyHeight(v.toInt()); });
    // Once open, the cap goes, so that children added or wrapped anew later can make the section
    // grow. An animation stopped halfway does not get here.
    connect(animation_, &QVariantAnimation::finished, this, [this] {
        if (expanded_)
            body_->setMaximumHeight(QWIDGETSIZE_MAX);
        else
            body_->hide();
    });

    setSubtitle(props.subtitle);
    applyArrow();
}

CardExpansion::~CardExpansion() = default;

void CardExpansion::addChild(QWidget* child)
{
    children_->addWidget(child);
}

void CardExpansion::setSubtitle(const QString& subtitle)
{
    subtitle_->setText(subtitle);
    // A hidden label also drops the spacing of 2, so the title alone is centred in the row.
    subtitle_->setVisible(!subtitle.isEmpty());
}

bool CardExpansion::isAnimating() const
{
    return animation_->state() == QAbstractAnimation::Running;
}

void CardExpansion::setExpanded(bool expanded, bool animated)
{
    if (expanded == expanded_)
        return;
    expanded_ = expanded;
    AccessibleRole::setExpanded(header_, expanded);
    applyArrow();
    animation_->stop();
    // Starts from the height shown now, so a reversal does not jump: a body of 120 caught at 50
    // while closing opens again from 50 to 120.
    const int from = body_->isVisible() ? body_->height() : 0;
    body_->show();
    const int width = std::max(this->width(), 1);
    // Wrapping children need the real width to know their height. The full width is right here, as
    // the body's layout takes off its own insets.
    const int natural = body_->hasHeightForWidth() ? body_->heightForWidth(width) : body_->sizeHint().height();
    const int to = expanded ? natural : 0;
    if (!animated) {
        body_->setMaximumHeight(expanded ? QWIDGETSIZE_MAX : 0);
        body_->setVisible(expanded);
    } else {
        animation_->setStartValue(from);
        animation_->setEndValue(to);
        animation_->start();
    }
    // Sent when the state changes, not when the movement ends: with an animation, isAnimating() is
    // still true at this point.
    emit expandedChanged(expanded_);
}

void CardExpansion::setBodyHeight(int height)
{
    body_->setMaximumHeight(height);
}

void CardExpansion::applyArrow()
{
    arrow_->setGlyph(expanded_ ? icons::chevronUp : icons::chevronDown);
    arrow_->setTint(expanded_ ? ColorRole::muted : ColorRole::faint);
}

} // namespace quillory

#include "card_expansion.moc"

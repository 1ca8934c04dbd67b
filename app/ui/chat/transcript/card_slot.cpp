/*
 * Holds the card of one component type, or a plain labelled box when the registry has no renderer
 * for that type. showCard() passes new props to the present card if the type is the same, and
 * otherwise replaces it. A rendered card and the fallback never stand side by side, so
 * paintEvent() can tell from fallback_ alone whether to draw the box.
 */
#include "ui/chat/transcript/card_slot.h"

#include "core/theme/app_theme.h"
#include "l10n/app_localizations.h"
#include "l10n/model_labels.h"
#include "ui/chat/components/component_registry.h"
#include "ui/common/color_role.h"
#include "ui/common/elided_label.h"

#include <QPainter>
#include <QVBoxLayout>

namespace quillory {

namespace {

// One table for every slot: the registry never changes.
const ComponentRenderers& renderers()
{
    // Built on first use and kept until the program ends, so the pointers that find() returns into
    // it stay valid.
    static const ComponentRenderers all = componentRenderers();
    return all;
}

} // namespace

CardSlot::CardSlot(ProviderContainer& container, QString threadId, std::shared_ptr<const AppLocalizations> l10n,
                   QWidget* parent)
    : QWidget(parent), container_(container), threadId_(std::move(threadId)), l10n_(std::move(l10n))
{
    setObjectName(QStringLiteral("CardSlot"));
    setAttribute(Qt::WA_TranslucentBackground);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
}

void CardSlot::showCard(const QString& type, const Json& props)
{
    // The same type updates the card in place, which keeps the widget instead of building it anew
    // for each change of props.
    if (rendered_ && rendered_->type() == type) {
        rendered_->setProps(props);
        type_ = type;
        return;
    }
    delete rendered_;
    // Cleared at once, because the fallback path sets no new card and the next call would
    // otherwise read a deleted one.
    rendered_ = nullptr;
    type_ = type;
    if (const ComponentRenderer* render = renderers().find(type)) {
        delete fallback_;
        fallback_ = nullptr;
        // Both labels are children of the fallback and were deleted with it.
        label_ = title_ = nullptr;
        rendered_ = (*render)(CardContext{.container = &container_, .threadId = threadId_, .l10n = l10n_}, props);
        // The renderer is given no parent; adding the card to the layout makes this slot its
        // parent and owner.
        layout()->addWidget(rendered_);
        rendered_->show();
    } else {
        showFallback(type, props);
    }
    updateGeometry();
    update();
}

void CardSlot::showFallback(const QString& type, const Json& props)
{
    // One unknown type after another reuses the box and only rewrites its texts.
    if (!fallback_) {
        fallback_ = new QWidget(this);
        fallback_->setAttribute(Qt::WA_TranslucentBackground);
        auto* column = new QVBoxLayout(fallback_);
        // The 4 is the gap outside the painted box, the 10 the padding inside it; paintEvent()
        // leaves the same 4.
        column->setContentsMargins(12, 4 + 10, 12, 4 + 10);
        column->setSpacing(2);
        QFont labelFont = TextTheme::of().labelLarge.font();
        labelFont.setWeight(QFont::DemiBold);
        label_ = new ElidedLabel({}, labelFont, fallback_);
        label_->setMaxLines(1);
        title_ = new ElidedLabel({}, TextTheme::of().bodySmall.font(), fallback_);
        title_->setMaxLines(2);
        title_->setTint(ColorRole::muted);
        column->addWidget(label_);
        column->addWidget(title_);
        layout()->addWidget(fallback_);
        fallback_->show();
    }
    label_->setText(ModelLabels(*l10n_).componentLabel(type));
    QString title;
    // Props that are no object, or a title that is no string, count as having no title. An empty
    // or blank title hides its label, so no gap is left under the name.
    if (props.is_object()) {
        const auto it = props.find("title");
        if (it != props.end() && it->is_string())
            title = json::toQString(it->get<std::string>()).trimmed();
    }
    title_->setText(title);
    title_->setVisible(!title.isEmpty());
}

int CardSlot::heightForWidth(int width) const
{
    return layout()->hasHeightForWidth() ? layout()->totalHeightForWidth(width) : layout()->totalSizeHint().height();
}

QSize CardSlot::sizeHint() const { return layout()->totalSizeHint(); }

void CardSlot::paintEvent(QPaintEvent*)
{
    if (!fallback_)
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(colorOf(ColorRole::border), 1));
    p.setBrush(colorOf(ColorRole::surface));
    // The gap of 4 plus half the pen's width: in a slot 60 high the outline runs from 4.5 to 55.5.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 4.5, -0.5, -4.5), 12, 12);
}

} // namespace quillory

#include "ui/chat/card_slot.h"

#include "core/theme/app_theme.h"
#include "l10n/app_localizations.h"
#include "l10n/model_labels.h"
#include "ui/common/color_role.h"
#include "ui/common/elided_label.h"

#include <QPainter>
#include <QVBoxLayout>

namespace quillory {

CardSlot::CardSlot(ProviderContainer& container, QString threadId, std::shared_ptr<const AppLocalizations> l10n,
                   QWidget* parent)
    : QWidget(parent), container_(container), threadId_(std::move(threadId)), l10n_(std::move(l10n))
{
    setObjectName(QStringLiteral("CardSlot"));
    setAttribute(Qt::WA_TranslucentBackground);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 4 + 10, 12, 4 + 10);
    column->setSpacing(2);
    QFont labelFont = TextTheme::of().labelLarge.font();
    labelFont.setWeight(QFont::DemiBold);
    label_ = new ElidedLabel({}, labelFont, this);
    label_->setMaxLines(1);
    title_ = new ElidedLabel({}, TextTheme::of().bodySmall.font(), this);
    title_->setMaxLines(2);
    title_->setTint(ColorRole::muted);
    column->addWidget(label_);
    column->addWidget(title_);
}

void CardSlot::showCard(const QString& type, const Json& props)
{
    type_ = type;
    label_->setText(ModelLabels(*l10n_).componentLabel(type));
    QString title;
    if (props.is_object()) {
        const auto it = props.find("title");
        if (it != props.end() && it->is_string())
            title = json::toQString(it->get<std::string>()).trimmed();
    }
    title_->setText(title);
    title_->setVisible(!title.isEmpty());
    updateGeometry();
}

int CardSlot::heightForWidth(int width) const
{
    return layout()->hasHeightForWidth() ? layout()->totalHeightForWidth(width) : layout()->totalSizeHint().height();
}

QSize CardSlot::sizeHint() const { return layout()->totalSizeHint(); }

void CardSlot::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(colorOf(ColorRole::border), 1));
    p.setBrush(colorOf(ColorRole::surface));
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 4.5, -0.5, -4.5), 12, 12);
}

} // namespace quillory

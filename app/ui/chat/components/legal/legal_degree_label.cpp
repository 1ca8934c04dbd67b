/*
 * Places one elided, semi-bold text in a padded column; everything is set once in the constructor,
 * and the child label is owned by this widget through Qt's parent link.
 */
#include "ui/chat/components/legal/legal_degree_label.h"

#include "core/theme/app_theme.h"
#include "ui/common/elided_label.h"

#include <QVBoxLayout>

namespace quillory {

LegalDegreeLabel::LegalDegreeLabel(const QString& text, QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("LegalDegree"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 6, 12, 0);
    QFont font = TextTheme::of().labelMedium.font();
    font.setWeight(QFont::DemiBold);
    label_ = new ElidedLabel(text, font, this);
    label_->setObjectName(QStringLiteral("LegalDegreeLabel"));
    column->addWidget(label_);
}

} // namespace quillory

/*
 * Sets a small glyph and a single elided line of text side by side, both in the muted colour role,
 * with the child widgets owned by this one.
 */
#include "ui/chat/components/legal/legal_heading.h"

#include "core/theme/app_theme.h"
#include "ui/common/elided_label.h"
#include "ui/common/icon_glyph.h"

#include <QHBoxLayout>

namespace quillory {

LegalHeading::LegalHeading(char32_t icon, const QString& text, QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("LegalHeading"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 12, 12, 4);
    row->setSpacing(6);
    row->addWidget(new IconGlyph(icon, 13, ColorRole::muted, this), 0, Qt::AlignVCenter);
    QFont font = TextTheme::of().labelLarge.font();
    font.setWeight(QFont::DemiBold);
    label_ = new ElidedLabel(text, font, this);
    label_->setObjectName(QStringLiteral("LegalHeadingText"));
    label_->setMaxLines(1);
    label_->setTint(ColorRole::muted);
    // The text has stretch 1 against the glyph's 0, so it takes all the width left.
    row->addWidget(label_, 1);
}

} // namespace quillory

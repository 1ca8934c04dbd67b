/*
 * Stacks a small label over a selectable paragraph, or builds nothing when the paragraph is empty,
 * so callers can add a section without testing its text first.
 */
#include "ui/chat/components/legal/legal_section.h"

#include "core/theme/app_theme.h"
#include "ui/chat/components/chrome/selectable_text.h"
#include "ui/common/elided_label.h"

#include <QVBoxLayout>

namespace quillory {

LegalSection::LegalSection(const QString& label, const QString& text, QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("LegalSection"));
    // Returns before any child exists, so label() and text() are null for an empty section. The
    // fixed zero size holds even if something shows the widget later.
    if (text.isEmpty()) {
        setFixedSize(0, 0);
        hide();
        return;
    }
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 8);
    column->setSpacing(0);
    QFont labelFont = TextTheme::of().labelSmall.font();
    labelFont.setWeight(QFont::DemiBold);
    label_ = new ElidedLabel(label, labelFont, this);
    label_->setObjectName(QStringLiteral("LegalSectionLabel"));
    label_->setTint(ColorRole::muted);
    column->addWidget(label_);
    column->addSpacing(2);
    text_ = new SelectableText(text, TextTheme::of().bodySmall.font(), ColorRole::text, this);
    text_->setObjectName(QStringLiteral("LegalSectionText"));
    text_->setLineHeight(1.4);
    column->addWidget(text_);
}

} // namespace quillory

/*
 * Builds an outlined box around a column with a header row and a selectable body text. The column
 * is put together in an inner widget first and handed to the box at the end. The caption decides
 * the header's wording, and the address decides whether a link is created at all.
 */
#include "ui/chat/components/legal/legal_official_text.h"

#include "core/theme/app_theme.h"
#include "l10n/app_localizations.h"
#include "ui/chat/components/legal/legal_open_link.h"
#include "ui/chat/components/chrome/selectable_text.h"
#include "ui/common/elided_label.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace quillory {

LegalOfficialText::LegalOfficialText(const AppLocalizations& l10n, const QString& text, const QString& caption,
                                     const QString& address, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("LegalOfficialText"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 2, 0, 0);
    // The right padding is 6 against 10 on the left.
    auto* box = new OutlinedBox({.padding = QMargins(10, 8, 6, 8), .radius = 8, .fill = ColorRole::panel}, this);
    outer->addWidget(box);

    auto* inner = new QWidget;
    auto* column = new QVBoxLayout(inner);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* headerRow = new QHBoxLayout;
    headerRow->setSpacing(6);
    QFont headerFont = TextTheme::of().labelSmall.font();
    headerFont.setWeight(QFont::DemiBold);
    // An empty caption takes the plain header, so no separator is left hanging after it.
    header_ = new ElidedLabel(caption.isEmpty() ? l10n.legalOfficialText() : l10n.legalOfficialTextOf(caption),
                              headerFont, inner);
    header_->setObjectName(QStringLiteral("LegalOfficialTextHeader"));
    header_->setMaxLines(1);
    header_->setTint(ColorRole::muted);
    headerRow->addWidget(header_, 1, Qt::AlignVCenter);
    // Only an empty address leaves openLink_ null. One that is present but not a public web
    // address still gets its link, which then shows as disabled.
    if (!address.isEmpty()) {
        openLink_ = new LegalOpenLink(l10n, address, l10n.legalPortalName(), inner);
        headerRow->addWidget(openLink_, 0, Qt::AlignVCenter);
    }
    column->addLayout(headerRow);
    column->addSpacing(4);
    text_ = new SelectableText(text, TextTheme::of().bodySmall.font(), ColorRole::muted, inner);
    text_->setObjectName(QStringLiteral("LegalOfficialTextBody"));
    text_->setLineHeight(1.45);
    column->addWidget(text_);
    box->setChild(inner);
}

} // namespace quillory

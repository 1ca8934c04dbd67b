/*
 * Turns one norm's JSON fields into an expandable tile: a title row for the closed state and a
 * series of child widgets for the open one. All fields go through one reader that yields text, so
 * the code tests for empty strings and not for missing keys. Two static functions work on the same
 * JSON without a tile, which lets the card count norms to verify on its own.
 */
#include "ui/chat/components/legal/norm_tile.h"

#include "core/json/json.h"
#include "core/theme/app_theme.h"
#include "l10n/app_localizations.h"
#include "ui/chat/components/legal/legal_date.h"
#include "ui/chat/components/legal/legal_fit_badge.h"
#include "ui/chat/components/legal/legal_notice.h"
#include "ui/chat/components/legal/legal_official_text.h"
#include "ui/chat/components/legal/legal_section.h"
#include "ui/chat/components/chrome/prop_readers.h"
#include "ui/common/elided_label.h"
#include "ui/common/icon_glyph.h"
#include "ui/common/plain_text.h"

#include <QHBoxLayout>

namespace quillory {

namespace {

QString tileField(const Json& norm, const char* key)
{
    return propStr(propAt(norm, key));
}

QWidget* titleRow(const AppLocalizations& l10n, const Json& norm)
{
    auto* row = new QWidget;
    row->setObjectName(QStringLiteral("NormTitleRow"));
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    QFont font = TextTheme::of().labelLarge.font();
    font.setWeight(QFont::DemiBold);
    auto* ref = new ElidedLabel(tileField(norm, "ref"), font, row);
    ref->setObjectName(QStringLiteral("NormRef"));
    ref->setMaxLines(1);
    // The reference yields first: the badge and the warning always show.
    ref->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    // The reference takes the spare width through its stretch of 1, which pushes the badge and the
    // glyph to the right edge.
    layout->addWidget(ref, 1, Qt::AlignVCenter);
    layout->addSpacing(8);
    layout->addWidget(new LegalFitBadge(l10n, tileField(norm, "fit"), row), 0, Qt::AlignVCenter);
    const QString warning = tileField(norm, "warning");
    if (!warning.isEmpty()) {
        layout->addSpacing(6);
        auto* glyph = new IconGlyph(NormTile::warningIcon, 13, ColorRole::warning, row);
        glyph->setObjectName(QStringLiteral("NormWarningIcon"));
        // The row shows only the glyph; the warning's wording is in its tooltip here and in the
        // notice inside the tile.
        setPlainToolTip(glyph, warning);
        layout->addWidget(glyph, 0, Qt::AlignVCenter);
    }
    return row;
}

} // namespace

// The title row is built as an argument to the base constructor, before the tile itself exists, so
// its helpers are free functions that touch no member.
NormTile::NormTile(const AppLocalizations& l10n, const Json& norm, QWidget* parent)
    : CardExpansion({.title = titleRow(l10n, norm), .subtitle = tileField(norm, "rubrica")}, parent)
{
    setObjectName(QStringLiteral("NormTile"));
    const QString warning = tileField(norm, "warning");
    if (!warning.isEmpty())
        addChild(new LegalNotice(warning, ColorRole::warning));
    // The three sections need no test for empty text, since LegalSection then takes no room.
    addChild(new LegalSection(l10n.normWhatItSays(), tileField(norm, "summary")));
    addChild(new LegalSection(l10n.normHowItApplies(), tileField(norm, "link")));
    addChild(new LegalSection(l10n.normWhyThisNorm(), tileField(norm, "why")));
    // Without the text there is no box at all, and "act", "vigenza" and "url" go unused.
    const QString text = tileField(norm, "text");
    if (!text.isEmpty())
        addChild(new LegalOfficialText(l10n, text, officialCaption(l10n, norm), tileField(norm, "url")));
}

QString NormTile::officialCaption(const AppLocalizations& l10n, const Json& norm)
{
    // Collecting the parts first puts the separator only between two that are present. With
    // neither, the result is empty and the box falls back to its plain header.
    QStringList parts;
    if (const QString act = tileField(norm, "act"); !act.isEmpty())
        parts << act;
    if (const QString vigenza = tileField(norm, "vigenza"); !vigenza.isEmpty())
        parts << l10n.normTextInForce(legalDate(vigenza));
    return parts.join(QStringLiteral(" · "));
}

bool NormTile::toVerify(const Json& norm)
{
    // A missing or unknown fit counts too: only "full" with an empty warning gives false.
    return tileField(norm, "fit") != QLatin1String("full") || !tileField(norm, "warning").isEmpty();
}

} // namespace quillory

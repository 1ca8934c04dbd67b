/*
 * Builds the expandable card that shows how the claims of an answer rest on the passages they
 * cite. showProps first indexes the pack's sources and citations by identifier, then rebuilds the
 * outer section from nothing, with one nested section per claim. A claim names citations by id and
 * a citation names its source by id, so a passage is reached in two lookups. claimStatus follows
 * the same links to choose a claim's subtitle, and a broken link changes that text instead of
 * stopping the build.
 */
#include "ui/chat/components/legal/evidence_card.h"

#include "core/json/json.h"
#include "core/theme/app_theme.h"
#include "features/agent/domain/source_reference.h"
#include "l10n/app_localizations.h"
#include "ui/chat/components/chrome/card_expansion.h"
#include "ui/chat/components/chrome/prop_readers.h"
#include "ui/chat/components/chrome/selectable_text.h"
#include "ui/common/elided_label.h"
#include "ui/common/icon_glyph.h"
#include "ui/common/source_link.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QSet>
#include <QTimeZone>
#include <QVBoxLayout>

#include <algorithm>
#include <limits>

namespace quillory {

namespace {

QString evidenceField(const Json& map, const char* key)
{
    return propStr(propAt(map, key));
}

// The type is tested first, so get<std::string> is reached only for a string; a number or a null
// simply gives false.
bool evidenceIsText(const Json& value, const char* text)
{
    return value.is_string() && value.get<std::string>() == text;
}

// A widget with space above the child.
QWidget* spacedAbove(QWidget* child, int space)
{
    child->setContentsMargins(0, 0, 0, 0);
    auto* box = new QWidget;
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, space, 0, 0);
    layout->addWidget(child);
    return box;
}

QWidget* spacer(int height)
{
    auto* space = new QWidget;
    space->setFixedHeight(height);
    return space;
}

// The match is exact and case-sensitive. An empty result means an absent or unknown voice, and
// passage then leaves the voice line out.
QString voiceLabel(const AppLocalizations& l10n, const QString& voice)
{
    if (voice == QLatin1String("legislatore"))
        return l10n.evidenceVoiceLaw();
    if (voice == QLatin1String("corte") || voice == QLatin1String("giudice"))
        return l10n.evidenceVoiceJudge();
    if (voice == QLatin1String("parte"))
        return l10n.evidenceVoiceParty();
    return {};
}

// The source may be an empty object: the name then falls back to a general label and the optional
// lines drop out, while the quote still shows because it comes from the citation.
QWidget* passage(const AppLocalizations& l10n, const std::shared_ptr<const AppLocalizations>& texts,
                 const Json& citation, const Json& source)
{
    auto* column = new QWidget;
    column->setObjectName(QStringLiteral("EvidencePassage"));
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    const QString name = evidenceField(source, "name");
    const std::int64_t page = propInt(propAt(source, "page"));
    // A link needs a case document, a name and a positive page together; if one is lacking, the
    // name is shown as a plain label.
    if (evidenceIsText(propAt(source, "origin"), "case_document") && !name.isEmpty() && page > 0) {
        SourceReference reference;
        reference.name = name;
        // The page is a 64-bit number, so it is capped before the cast: 3000000000 becomes
        // 2147483647 instead of overflowing the int.
        reference.page = static_cast<int>(std::min<std::int64_t>(page, std::numeric_limits<int>::max()));
        reference.quote = evidenceField(citation, "quote");
        reference.sourceHash = evidenceField(source, "original_sha256");
        reference.wholeDocument = false;
        // The extension decides the unit, in either letter case: "Atto.PDF" gives "page",
        // "memo.docx" gives "section".
        reference.unit = name.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive) ? QStringLiteral("page")
                                                                                     : QStringLiteral("section");
        auto* link = new SourceLink(reference, column, texts);
        link->setObjectName(QStringLiteral("PassageSource"));
        layout->addWidget(link, 0, Qt::AlignLeft);
    } else {
        auto* label = new ElidedLabel(name.isEmpty() ? l10n.evidenceCitedSource() : name,
                                      TextTheme::of().labelLarge.font(), column);
        label->setObjectName(QStringLiteral("PassageName"));
        layout->addWidget(label);
    }
    if (const QString voice = voiceLabel(l10n, evidenceField(source, "voice")); !voice.isEmpty()) {
        auto* label = new ElidedLabel(voice, TextTheme::of().labelMedium.font(), column);
        label->setObjectName(QStringLiteral("PassageVoice"));
        layout->addWidget(label);
    }
    if (const std::optional<QString> date = EvidenceCard::versionDate(evidenceField(source, "effective_on"))) {
        auto* label = new ElidedLabel(l10n.evidenceVersionOn(*date), TextTheme::of().labelMedium.font(), column);
        label->setObjectName(QStringLiteral("PassageVersion"));
        layout->addWidget(label);
    }
    if (propTrue(propAt(source, "uncertain_transcription"))) {
        auto* label = new ElidedLabel(l10n.evidenceUncertain(), TextTheme::of().bodySmall.font(), column);
        label->setObjectName(QStringLiteral("PassageUncertain"));
        layout->addWidget(label);
    }
    layout->addSpacing(6);
    auto* quote = new SelectableText(evidenceField(citation, "quote"), TextTheme::of().bodySmall.font(), ColorRole::text, column);
    quote->setObjectName(QStringLiteral("PassageQuote"));
    quote->setLineHeight(1.5);
    layout->addWidget(quote);
    return column;
}

CardExpansion* claimEvidence(const AppLocalizations& l10n, const std::shared_ptr<const AppLocalizations>& texts,
                             const Json& claim, const EvidenceCard::Indexes& indexes)
{
    const QString text = evidenceField(claim, "claim");
    auto* title = new ElidedLabel(text, TextTheme::of().bodySmall.font());
    title->setObjectName(QStringLiteral("ClaimTitle"));
    title->setMaxLines(3);
    auto* section = new CardExpansion(
        {.title = title, .subtitle = EvidenceCard::claimStatus(l10n, claim, indexes), .compact = true});
    section->setObjectName(QStringLiteral("ClaimEvidence"));
    auto* whole = new SelectableText(text, TextTheme::of().bodyMedium.font(), ColorRole::text);
    whole->setObjectName(QStringLiteral("ClaimText"));
    section->addChild(whole);
    const QStringList citationIds = propStrings(propAt(claim, "citation_ids"));
    for (const QString& id : citationIds) {
        const auto citation = indexes.citations.constFind(id);
        // An id the pack does not hold has no passage to show; claimStatus has already counted it
        // as incomplete for the subtitle.
        if (citation == indexes.citations.constEnd())
            continue;
        const auto source = indexes.sources.constFind(evidenceField(*citation, "source_id"));
        // A citation with an unknown source still gets its passage. This object stands in for the
        // source and outlives the call that reads it.
        const Json empty = Json::object();
        section->addChild(
            spacedAbove(passage(l10n, texts, *citation, source == indexes.sources.constEnd() ? empty : *source), 10));
    }
    if (citationIds.isEmpty()) {
        auto* none = new ElidedLabel(l10n.evidenceNoPassage(), TextTheme::of().bodySmall.font());
        none->setObjectName(QStringLiteral("ClaimNoPassage"));
        section->addChild(spacedAbove(none, 6));
    }
    section->addChild(spacer(8));
    auto* note = new ElidedLabel(l10n.evidenceSupportNote(), TextTheme::of().bodySmall.font());
    note->setObjectName(QStringLiteral("ClaimSupportNote"));
    note->setTint(ColorRole::muted);
    section->addChild(note);
    return section;
}

} // namespace

EvidenceCard::Indexes EvidenceCard::indexesOf(const Json& pack)
{
    Indexes indexes;
    for (const Json& source : propMaps(propAt(pack, "sources")))
        indexes.sources.insert(evidenceField(source, "source_id"), source);
    for (const Json& citation : propMaps(propAt(pack, "citations")))
        indexes.citations.insert(evidenceField(citation, "id"), citation);
    return indexes;
}

// The links are checked before the claim's declared status, and a gap overrides it. A "traceable"
// claim citing "c1" is incomplete when "c1" is absent from the pack, when its structural_verdict
// is not "verified", or when its source is not indexed.
QString EvidenceCard::claimStatus(const AppLocalizations& l10n, const Json& claim, const Indexes& indexes)
{
    const Json& unresolved = propAt(claim, "unresolved_ids");
    bool incomplete = unresolved.is_array() && !unresolved.empty();
    for (const QString& id : propStrings(propAt(claim, "source_ids")))
        incomplete = incomplete || !indexes.sources.contains(id);
    const QStringList citationIds = propStrings(propAt(claim, "citation_ids"));
    for (const QString& id : citationIds) {
        const auto citation = indexes.citations.constFind(id);
        // The end test must come first: short-circuiting keeps *citation from being read when the
        // id was not found. Once incomplete is true, the later tests are skipped too.
        incomplete = incomplete || citation == indexes.citations.constEnd() ||
                     !evidenceIsText(propAt(*citation, "structural_verdict"), "verified") ||
                     !indexes.sources.contains(evidenceField(*citation, "source_id"));
    }
    if (incomplete)
        return l10n.evidenceIncomplete();
    const QString status = evidenceField(claim, "status");
    // A "traceable" claim without citations has nothing to trace to, so it falls through to the
    // undetermined text, as does an unknown status.
    if (status == QLatin1String("traceable") && !citationIds.isEmpty())
        return l10n.evidenceTraceable();
    if (status == QLatin1String("inference"))
        return l10n.evidenceInference();
    if (status == QLatin1String("unsupported"))
        return l10n.evidenceUnsupported();
    return l10n.evidenceUndetermined();
}

std::optional<QString> EvidenceCard::versionDate(const QString& text)
{
    // The pattern covers the whole value, so text after the date or time rejects it. Time and zone
    // are optional, but a zone can only follow a time, and a fraction can only follow seconds.
    static const QRegularExpression iso(QStringLiteral(
        "^(\\d{4})-(\\d{2})-(\\d{2})(?:[Tt ](\\d{2}):(\\d{2})(?::(\\d{2})(?:[.,]\\d+)?)?(Z|z|[+-]\\d{2}(?::?\\d{2})?)?)?$"));
    const QRegularExpressionMatch match = iso.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    // The pattern checks digits, not the calendar: "2023-02-29" matches and is turned away by
    // isValid. The time below is treated the same way, so "24:00" gives no date.
    QDate date(match.captured(1).toInt(), match.captured(2).toInt(), match.captured(3).toInt());
    if (!date.isValid())
        return std::nullopt;
    if (match.hasCaptured(4)) {
        const QTime time(match.captured(4).toInt(), match.captured(5).toInt(),
                         match.hasCaptured(6) ? match.captured(6).toInt() : 0);
        if (!time.isValid())
            return std::nullopt;
        if (const QString zone = match.captured(7); !zone.isEmpty()) {
            int offset = 0;
            if (zone != QLatin1String("Z") && zone != QLatin1String("z")) {
                // Sign and colon are stripped, so "+02:00", "+0200" and "+02" all give 2 hours;
                // with two digits the minutes are 0. "-03:30" gives -(3 * 3600 + 30 * 60) = -12600
                // seconds.
                const QString digits = QString(zone.mid(1)).remove(QLatin1Char(':'));
                const int hours = digits.left(2).toInt();
                const int minutes = digits.size() > 2 ? digits.mid(2).toInt() : 0;
                if (hours > 23 || minutes > 59)
                    return std::nullopt;
                offset = (zone.startsWith(QLatin1Char('-')) ? -1 : 1) * (hours * 3600 + minutes * 60);
            }
            // Moving to universal time can change the day: "2024-03-01T00:30+02:00" is 22:30 on 29
            // February, so the result is "29/02/2024".
            date = QDateTime(date, time, QTimeZone(offset)).toUTC().date();
        }
    }
    return date.toString(QStringLiteral("dd/MM/yyyy"));
}

EvidenceCard::EvidenceCard(CardContext context, const Json& props, QWidget* parent)
    : ComponentCard(std::move(context), parent)
{
    setObjectName(QStringLiteral("EvidenceCard"));
    // The layout is installed before setProps because showProps adds its section through layout().
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(8, 8, 8, 8);
    setProps(props);
}

void EvidenceCard::showProps(const Json& props, const Json*)
{
    const AppLocalizations& l10n = context().texts();
    const Json& pack = propMap(propAt(props, "pack"));
    const std::vector<Json> claims = propMaps(propAt(props, "claims"));
    const Indexes indexes = indexesOf(pack);
    // A set, so a source shared by several claims counts once: claims with ["s1", "s2"] and ["s2"]
    // give 2. Ids absent from the pack count too.
    QSet<QString> cited;
    for (const Json& claim : claims)
        for (const QString& id : propStrings(propAt(claim, "source_ids")))
            cited.insert(id);

    // Deleting the old section also takes it out of the layout and destroys its child widgets, so
    // the pointers in claims_ are cleared with it. On the first call section_ is null and the
    // delete does nothing.
    delete section_;
    claims_.clear();
    auto* title = new ElidedLabel(l10n.evidenceTitle(), TextTheme::of().labelLarge.font());
    title->setObjectName(QStringLiteral("EvidenceTitle"));
    title->setMaxLines(1);
    auto* glyph = new IconGlyph(icon, 18, ColorRole::muted);
    glyph->setObjectName(QStringLiteral("EvidenceIcon"));
    section_ = new CardExpansion({.title = title,
                                  .subtitle = l10n.evidenceSummary(static_cast<int>(claims.size()),
                                                                   static_cast<int>(cited.size())),
                                  .leading = glyph},
                                 this);
    section_->setObjectName(QStringLiteral("EvidenceSection"));
    auto* note = new SelectableText(l10n.evidenceNote(), TextTheme::of().bodySmall.font(), ColorRole::muted);
    note->setObjectName(QStringLiteral("EvidenceNote"));
    note->setLineHeight(1.45);
    section_->addChild(note);
    section_->addChild(spacer(10));
    if (claims.empty()) {
        auto* none = new ElidedLabel(l10n.evidenceNoClaims(), TextTheme::of().bodySmall.font());
        none->setObjectName(QStringLiteral("EvidenceNoClaims"));
        section_->addChild(none);
    }
    const std::shared_ptr<const AppLocalizations> texts = context().l10n;
    for (const Json& claim : claims) {
        CardExpansion* item = claimEvidence(l10n, texts, claim, indexes);
        section_->addChild(item);
        claims_.append(item);
    }
    layout()->addWidget(section_);
}

} // namespace quillory

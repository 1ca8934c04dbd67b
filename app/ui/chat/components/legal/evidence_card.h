#pragma once

// The service's audit of an answer: each claim with how it is tied to the
// sources and the passages it cites, kept apart from the legal assessment of
// the case. One collapsed section holding one collapsed section per claim;
// its texts are Italian in both languages.
//
// Props: "claims" (maps: "claim", "status", "citation_ids", "source_ids",
// "unresolved_ids"), "pack" {"sources" (maps: "source_id", "name", "page",
// "effective_on", "voice", "origin", "original_sha256",
// "uncertain_transcription"), "citations" (maps: "id", "source_id",
// "structural_verdict", "quote")}.

#include "ui/chat/components/chrome/component_card.h"

#include <QHash>
#include <QList>

#include <optional>

namespace quillory {

class CardExpansion;

class EvidenceCard : public ComponentCard {
    Q_OBJECT
public:
    static constexpr char32_t icon = 58241;

    // The pack's sources and citations by identifier (a later one with the
    // same identifier replaces the earlier).
    struct Indexes {
        QHash<QString, Json> sources;
        QHash<QString, Json> citations;
    };
    static Indexes indexesOf(const Json& pack);
    // The claim's status text.
    static QString claimStatus(const AppLocalizations& l10n, const Json& claim, const Indexes& indexes);
    // "dd/MM/yyyy" of an ISO date or date-time: the day as written without a
    // zone, the day in universal time with one; none when it is no such value.
    static std::optional<QString> versionDate(const QString& text);

    EvidenceCard(CardContext context, const Json& props, QWidget* parent = nullptr);

    CardExpansion* section() const { return section_; }
    const QList<CardExpansion*>& claims() const { return claims_; }

protected:
    void showProps(const Json& props, const Json* previous) override;

private:
    CardExpansion* section_ = nullptr;
    QList<CardExpansion*> claims_;
};

} // namespace quillory

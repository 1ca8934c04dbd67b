#pragma once

// One norm of a legal card as an expandable tile, collapsed at first: the
// reference, its fit badge and (with a warning) a warning glyph in the title
// row, the article's heading as subtitle; inside, the warning, what the norm
// says, how it applies, why it was chosen and its official text.
//
// Fields (all read as trimmed text): "ref", "rubrica", "fit", "warning",
// "summary", "link", "why", "text", "act", "vigenza", "url".

#include "ui/chat/components/chrome/card_expansion.h"

#include <nlohmann/json_fwd.hpp>

namespace quillory {

using Json = nlohmann::ordered_json;

class AppLocalizations;

class NormTile : public CardExpansion {
    Q_OBJECT
public:
    static constexpr char32_t warningIcon = 57747;

    NormTile(const AppLocalizations& l10n, const Json& norm, QWidget* parent = nullptr);

    // The caption of the official text: the act and "text in force on" the
    // date, joined with " · ", each when present.
    static QString officialCaption(const AppLocalizations& l10n, const Json& norm);
    // Whether the norm counts toward the card's norms to verify.
    static bool toVerify(const Json& norm);
};

} // namespace quillory

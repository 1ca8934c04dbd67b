/*
 * Builds a list of starter prompts on each call from the localizations passed in; the order
 * written here is the order of the returned list.
 */
#include "ui/chat/chat_suggestions.h"

#include "l10n/app_localizations.h"

namespace quillory {

QStringList chatSuggestions(const AppLocalizations& l10n)
{
    return {l10n.chatSuggestionPolish(), l10n.chatSuggestionOverview(), l10n.chatSuggestionShowPage(),
            l10n.chatSuggestionDeleteLast(), l10n.chatSuggestionEstimate()};
}

QStringList chatCreateSuggestions(const AppLocalizations& l10n)
{
    return {l10n.chatCreateSuggestionProposal(), l10n.chatCreateSuggestionOnePager()};
}

} // namespace quillory

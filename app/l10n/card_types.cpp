#include "l10n/card_types.h"

#include <algorithm>

namespace quillory {

namespace {

constexpr CardType kCardTypes[] = {
    {.name = u"tool_call", .label = u"Operazione"},
    {.name = u"pdf_page", .pinsVersion = true, .label = u"Pagina"},
    {.name = u"pdf_diff", .label = u"Confronto delle modifiche"},
    {.name = u"document_card", .pinsVersion = true, .label = u"Documento"},
    {.name = u"document_outline", .pinsVersion = true, .label = u"Struttura del documento"},
    {.name = u"chart", .label = u"Grafico"},
    {.name = u"export_result", .label = u"Esportazione"},
    {.name = u"approval", .label = u"Conferma richiesta"},
    {.name = u"change_summary", .label = u"Riepilogo delle modifiche"},
    {.name = u"norms", .label = u"Riferimenti normativi"},
    {.name = u"case_analysis", .label = u"Analisi del fascicolo"},
    {.name = u"progress", .label = u"Avanzamento"},
    {.name = u"evidence", .label = u"Fonti e riscontri"},
    {.name = u"matrix", .label = u"Confronto documentale"},
};

} // namespace

std::span<const CardType> cardTypeTable()
{
    return kCardTypes;
}

const CardType* findCardType(QStringView name)
{
    const auto* found = std::ranges::find(kCardTypes, name, &CardType::name);
    return found == std::end(kCardTypes) ? nullptr : found;
}

} // namespace quillory

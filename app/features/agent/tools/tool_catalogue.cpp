#include "features/agent/tools/tool_catalogue.h"

#include "features/agent/tools/document_tools.h"

namespace quillory {

namespace {

// The tools as the agent is told of them, in that order, each with its work
// and its title. The descriptions and schemas are the agent's own words.
const ToolDefinition kTools[] = {
    {.name = "create_document",
     .description = "Crea un nuovo documento e lo apre.",
     .parameters = R"json({
       "type": "object",
       "properties": {
         "title": {
           "type": "string"
         },
         "subtitle": {
           "type": "string"
         },
         "client": {
           "type": "string"
         },
         "accent": {
           "type": "string",
           "description": "#RRGGBB"
         },
         "brandName": {
           "type": "string"
         },
         "pages": {
           "type": "array",
           "items": {
             "type": "object",
             "properties": {
               "title": {
                 "type": "string"
               },
               "layout": {
                 "type": "string",
                 "enum": [
                   "cover",
                   "standard",
                   "twoColumn",
                   "premium"
                 ]
               },
               "blocks": {
                 "type": "array",
                 "items": {
                   "type": "object",
                   "description": "Un blocco di contenuto, per tipo: {\"type\":\"heading\",\"text\":str,\"level\":1-3} | {\"type\":\"paragraph\",\"text\":str} | {\"type\":\"bullets\",\"items\":[str]} | {\"type\":\"table\",\"columns\":[str],\"rows\":[[str]],\"caption\":str} | {\"type\":\"metrics\",\"items\":[{\"label\":str,\"value\":str,\"delta\":str}]} | {\"type\":\"quote\",\"text\":str,\"author\":str} | {\"type\":\"callout\",\"title\":str,\"text\":str} | {\"type\":\"image\",\"caption\":str,\"height\":number}"
                 }
               }
             }
           }
         }
       },
       "required": [
         "title",
         "pages"
       ]
     })json",
     .mutates = true,
     .handler = MakesDocument{document_tools::createDocument},
     .title = [](const ToolCallText& c) {
         const Json* title = c.argument("title");
         return c.l10n.toolTitleCreateDocument(title ? json::scalarText(*title) : c.l10n.toolUntitledDocument());
     }},
    {.name = "read_document",
     .description = "Restituisce il documento aperto in JSON.",
     .parameters = R"json({
       "type": "object",
       "properties": {},
       "required": []
     })json",
     .handler = EditsDocument{document_tools::readDocument},
     .title = [](const ToolCallText& c) { return c.l10n.toolTitleReadDocument(); }},
    {.name = "add_page",
     .description = "Inserisce una pagina; in coda se manca position.",
     .parameters = R"json({
       "type": "object",
       "properties": {
         "page": {
           "type": "object",
           "properties": {
             "title": {
               "type": "string"
             },
             "layout": {
               "type": "string",
               "enum": [
                 "cover",
                 "standard",
                 "twoColumn",
                 "premium"
               ]
             },
             "blocks": {
               "type": "array",
               "items": {
                 "type": "object",
                 "description": "un blocco, in una delle forme elencate in create_document"
               }
             }
           }
         },
         "position": {
           "type": "integer",
           "minimum": 1,
           "description": "numero di pagina, da 1"
         }
       },
       "required": [
         "page"
       ]
     })json",
     .mutates = true,
     .handler = EditsDocument{document_tools::addPage},
     .title = [](const ToolCallText& c) { return c.l10n.toolTitleAddPage(); }},
    {.name = "delete_page",
     .description = "Elimina una pagina, dopo l'approvazione dell'utente.",
     .parameters = R"json({
       "type": "object",
       "properties": {
         "page": {
           "type": "integer",
           "minimum": 1,
           "description": "numero di pagina, da 1"
         }
       },
       "required": [
         "page"
       ]
     })json",
     .requiresApproval = true, .mutates = true,
     .handler = EditsDocument{document_tools::deletePage},
     .title = [](const ToolCallText& c) { return c.l10n.toolTitleDeletePage() + c.page(); }},
    {.name = "update_page",
     .description = "Sostituisce titolo, layout e/o blocchi di una pagina. I blocchi sostituiscono TUTTI quelli "
                    "esistenti.",
     .parameters = R"json({
       "type": "object",
       "properties": {
         "page": {
           "type": "integer",
           "minimum": 1,
           "description": "numero di pagina, da 1"
         },
         "title": {
           "type": "string"
         },
         "layout": {
           "type": "string",
           "enum": [
             "cover",
             "standard",
             "twoColumn",
             "premium"
           ]
         },
         "blocks": {
           "type": "array",
           "items": {
             "type": "object",
             "description": "un blocco, in una delle forme elencate in create_document"
           }
         }
       },
       "required": [
         "page"
       ]
     })json",
     .mutates = true,
     .handler = EditsDocument{document_tools::updatePage},
     .title = [](const ToolCallText& c) { return c.l10n.toolTitleUpdatePage() + c.page(); }},
    {.name = "replace_text",
     .description = "Sostituisce un testo esatto. Senza page vale per tutte le pagine e per titolo, sottotitolo e "
                    "cliente.",
     .parameters = R"json({
       "type": "object",
       "properties": {
         "find": {
           "type": "string"
         },
         "replace": {
           "type": "string"
         },
         "page": {
           "type": "integer",
           "minimum": 1,
           "description": "numero di pagina, da 1"
         }
       },
       "required": [
         "find",
         "replace"
       ]
     })json",
     .mutates = true,
     .handler = EditsDocument{document_tools::replaceText},
     .title = [](const ToolCallText& c) {
         // An absent search text reads as its JSON text form, like any value.
         const Json* find = c.argument("find");
         return c.l10n.toolTitleReplaceText(find ? json::scalarText(*find) : QStringLiteral("null"));
     }},
    {.name = "insert_block",
     .description = "Inserisce un nuovo blocco in una pagina, prima del blocco numero position (in coda se manca).",
     .parameters = R"json({
       "type": "object",
       "properties": {
         "page": {
           "type": "integer",
           "minimum": 1,
           "description": "numero di pagina, da 1"
         },
         "block": {
           "type": "object",
           "description": "un blocco, in una delle forme elencate in create_document"
         },
         "position": {
           "type": "integer",
           "minimum": 1,
           "description": "numero del blocco nella pagina, da 1"
         }
       },
       "required": [
         "page",
         "block"
       ]
     })json",
     .mutates = true,
     .handler = EditsDocument{document_tools::insertBlock},
     .title = [](const ToolCallText& c) { return c.l10n.toolTitleInsertBlock() + c.page(); }},
    {.name = "update_block",
     .description = "Sostituisce un blocco esistente (es. una tabella con una riga in più, un paragrafo riscritto). "
                    "Invia il blocco nuovo completo, con tutto ciò che deve restare.",
     .parameters = R"json({
       "type": "object",
       "properties": {
         "page": {
           "type": "integer",
           "minimum": 1,
           "description": "numero di pagina, da 1"
         },
         "block": {
           "type": "integer",
           "minimum": 1,
           "description": "numero del blocco nella pagina, da 1"
         },
         "content": {
           "type": "object",
           "description": "un blocco, in una delle forme elencate in create_document"
         }
       },
       "required": [
         "page",
         "block",
         "content"
       ]
     })json",
     .mutates = true,
     .handler = EditsDocument{document_tools::updateBlock},
     .title = [](const ToolCallText& c) { return c.l10n.toolTitleUpdateBlock(c.block()) + c.page(); }},
    {.name = "remove_block",
     .description = "Rimuove un blocco da una pagina.",
     .parameters = R"json({
       "type": "object",
       "properties": {
         "page": {
           "type": "integer",
           "minimum": 1,
           "description": "numero di pagina, da 1"
         },
         "block": {
           "type": "integer",
           "minimum": 1,
           "description": "numero del blocco nella pagina, da 1"
         }
       },
       "required": [
         "page",
         "block"
       ]
     })json",
     .mutates = true,
     .handler = EditsDocument{document_tools::removeBlock},
     .title = [](const ToolCallText& c) { return c.l10n.toolTitleRemoveBlock(c.block()) + c.page(); }},
    {.name = "add_table",
     .description = "Inserisce una NUOVA tabella. Per aggiungere righe a una tabella esistente usa update_block.",
     .parameters = R"json({
       "type": "object",
       "properties": {
         "page": {
           "type": "integer",
           "minimum": 1,
           "description": "numero di pagina, da 1"
         },
         "columns": {
           "type": "array",
           "items": {
             "type": "string"
           }
         },
         "rows": {
           "type": "array",
           "items": {
             "type": "array",
             "items": {
               "type": "string"
             }
           }
         },
         "caption": {
           "type": "string"
         },
         "position": {
           "type": "integer",
           "minimum": 1,
           "description": "numero del blocco nella pagina, da 1"
         }
       },
       "required": [
         "page",
         "columns",
         "rows"
       ]
     })json",
     .mutates = true,
     .handler = EditsDocument{document_tools::addTable},
     .title = [](const ToolCallText& c) { return c.l10n.toolTitleAddTable() + c.page(); }},
    {.name = "add_image",
     .description = "Inserisce un'immagine da un allegato, o un segnaposto.",
     .parameters = R"json({
       "type": "object",
       "properties": {
         "page": {
           "type": "integer",
           "minimum": 1,
           "description": "numero di pagina, da 1"
         },
         "attachment": {
           "type": "string",
           "description": "nome del file allegato"
         },
         "caption": {
           "type": "string"
         },
         "height": {
           "type": "number"
         },
         "position": {
           "type": "integer",
           "minimum": 1,
           "description": "numero del blocco nella pagina, da 1"
         }
       },
       "required": [
         "page"
       ]
     })json",
     .mutates = true,
     .handler = EditsDocument{document_tools::addImage},
     .title = [](const ToolCallText& c) { return c.l10n.toolTitleAddImage() + c.page(); }},
    {.name = "change_layout",
     .description = "Cambia il layout di una pagina.",
     .parameters = R"json({
       "type": "object",
       "properties": {
         "page": {
           "type": "integer",
           "minimum": 1,
           "description": "numero di pagina, da 1"
         },
         "layout": {
           "type": "string",
           "enum": [
             "cover",
             "standard",
             "twoColumn",
             "premium"
           ]
         }
       },
       "required": [
         "page",
         "layout"
       ]
     })json",
     .mutates = true,
     .handler = EditsDocument{document_tools::changeLayout},
     .title = [](const ToolCallText& c) { return c.l10n.toolTitleChangeLayout() + c.page(); }},
    {.name = "set_theme",
     .description = "Cambia il colore di accento o il nome dello studio.",
     .parameters = R"json({
       "type": "object",
       "properties": {
         "accent": {
           "type": "string",
           "description": "#RRGGBB"
         },
         "brandName": {
           "type": "string"
         }
       },
       "required": []
     })json",
     .mutates = true,
     .handler = EditsDocument{document_tools::setTheme},
     .title = [](const ToolCallText& c) { return c.l10n.toolTitleSetTheme(); }},
    {.name = "update_metadata",
     .description = "Cambia titolo, sottotitolo, cliente, autore (\"a cura di\" in copertina) o stato del documento.",
     .parameters = R"json({
       "type": "object",
       "properties": {
         "title": {
           "type": "string"
         },
         "subtitle": {
           "type": "string"
         },
         "client": {
           "type": "string"
         },
         "author": {
           "type": "string"
         },
         "status": {
           "type": "string",
           "enum": [
             "draft",
             "review",
             "approved"
           ]
         }
       },
       "required": []
     })json",
     .mutates = true,
     .handler = EditsDocument{document_tools::updateMetadata},
     .title = [](const ToolCallText& c) { return c.l10n.toolTitleUpdateMetadata(); }},
    {.name = "export_pdf",
     .description = "Esporta il documento in PDF.",
     .parameters = R"json({
       "type": "object",
       "properties": {},
       "required": []
     })json",
     .handler = AwaitsHost{document_tools::exportPdf},
     .title = [](const ToolCallText& c) { return c.l10n.toolTitleExportPdf(); }},
    {.name = "whatsapp_status",
     .description = "Verifica se WhatsApp è collegato sul computer dell'utente. Se manca il login, l'app mostra un QR.",
     .parameters = R"json({
       "type": "object",
       "properties": {},
       "required": []
     })json",
     .handler = CompanionTool{},
     .title = [](const ToolCallText& c) { return c.l10n.toolTitleWhatsappStatus(); }},
    {.name = "whatsapp_find_contact",
     .description = "Cerca un contatto WhatsApp per nome o numero. Prima di inviare, usa l'ID restituito; se ci sono "
                    "più persone, chiedi quale scegliere.",
     .parameters = R"json({
       "type": "object",
       "properties": {
         "query": {
           "type": "string",
           "description": "almeno due caratteri del nome o numero"
         }
       },
       "required": [
         "query"
       ]
     })json",
     .handler = CompanionTool{.findsContacts = true},
     .title = [](const ToolCallText& c) { return c.l10n.toolTitleWhatsappFindContact(); }},
    {.name = "whatsapp_send_message",
     .description = "Invia solo testo a un contatto trovato con whatsapp_find_contact in questa sessione dell'app. "
                    "Usa l'ID esatto, mai un numero inventato. Comunica l'invio solo se il risultato conferma il "
                    "successo.",
     .parameters = R"json({
       "type": "object",
       "properties": {
         "contactId": {
           "type": "string"
         },
         "message": {
           "type": "string"
         }
       },
       "required": [
         "contactId",
         "message"
       ]
     })json",
     .handler = CompanionTool{.onlyToFoundContact = true},
     .title = [](const ToolCallText& c) { return c.l10n.toolTitleWhatsappSendMessage(); }},
};

} // namespace

std::span<const ToolDefinition> toolCatalogue()
{
    return kTools;
}

const ToolDefinition* toolDefinition(QStringView name)
{
    for (const ToolDefinition& tool : kTools) {
        if (name == QLatin1String(tool.name))
            return &tool;
    }
    return nullptr;
}

} // namespace quillory

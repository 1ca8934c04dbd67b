/*
 * Holds the fixed table of tools offered to the agent and finds an entry by name. Each entry joins
 * what the agent is told, a name, a description and a JSON schema of the parameters, with what the
 * app needs: a handler, flags and a localised title. Small builders are nested to form the
 * schemas, and a lambda puts each one together when asked. The handler's type decides how a call
 * is run, and the document tool executor branches on it. Schema keys must match the names the
 * handlers in document_tools read, as nothing checks one against the other.
 */
#include "features/agent/tools/tool_catalogue.h"

#include "features/agent/tools/document_tools.h"
#include "features/document/model/doc_metadata.h"
#include "features/document/model/doc_page.h"

#include <initializer_list>
#include <utility>

namespace quillory {

namespace {

// The pieces the schemas are made of; several tools share them, and the
// agent reads each the same way wherever it stands.
using SchemaProperties = std::initializer_list<std::pair<const char*, Json>>;

// Sends the agent to the description in create_document, so that tool must stay in the catalogue,
// under this name and with the full list of forms.
const char kOneBlock[] = "un blocco, in una delle forme elencate in create_document";
// Spelled out once, in create_document; the other tools use the short reference above. A block
// form added or changed has to be updated here for the agent to learn of it.
const char kEveryBlockForm[] =
    "Un blocco di contenuto, per tipo: {\"type\":\"heading\",\"text\":str,\"level\":1-3} | "
    "{\"type\":\"paragraph\",\"text\":str} | {\"type\":\"bullets\",\"items\":[str]} | "
    "{\"type\":\"table\",\"columns\":[str],\"rows\":[[str]],\"caption\":str} | "
    "{\"type\":\"metrics\",\"items\":[{\"label\":str,\"value\":str,\"delta\":str}]} | "
    "{\"type\":\"quote\",\"text\":str,\"author\":str} | {\"type\":\"callout\",\"title\":str,\"text\":str} | "
    "{\"type\":\"image\",\"caption\":str,\"height\":number}";

// Starting point of the other builders, which add their keys to the object it returns: "string"
// gives {"type":"string"}.
Json typedSchema(const char* type)
{
    Json schema = Json::object();
    schema["type"] = type;
    return schema;
}

// Works on its own copy of the schema, so a finished schema can be wrapped in place, as in
// described(stringSchema(), "#RRGGBB").
Json described(Json schema, const char* description)
{
    schema["description"] = description;
    return schema;
}

Json stringSchema()
{
    return typedSchema("string");
}

// The format is only described to the agent, not enforced by the schema; the handlers run the
// value through parseColor.
Json colourSchema()
{
    return described(stringSchema(), "#RRGGBB");
}

// One of the model's values, by the JSON names the model gives them, in the
// model's order: a value added to the model is offered to the agent too.
template <typename Values, typename NameOf>
Json choiceSchema(const Values& values, NameOf nameOf)
{
    Json schema = stringSchema();
    // Set up before the loop so that "enum" is an array from the start. Two values named a and b
    // give {"type":"string","enum":["a","b"]}.
    schema["enum"] = Json::array();
    for (const auto value : values)
        schema["enum"].push_back(json::toStd(nameOf(value)));
    return schema;
}

// Shared by the page schema, update_page and change_layout, so the three offer the same names.
Json layoutSchema()
{
    return choiceSchema(kPageLayouts, pageLayoutName);
}

// A whole number from 1, as people count pages and blocks.
Json countedFromOne(const char* description)
{
    // The minimum only informs the agent. A page of 0 can still arrive, and the handlers check the
    // range themselves.
    Json schema = typedSchema("integer");
    schema["minimum"] = 1;
    return described(std::move(schema), description);
}

// Also describes the position in add_page, which counts pages.
Json pageNumberSchema()
{
    return countedFromOne("numero di pagina, da 1");
}

// Also describes the position in insert_block, add_table and add_image, which counts blocks within
// the page.
Json blockNumberSchema()
{
    return countedFromOne("numero del blocco nella pagina, da 1");
}

// Says no more than "object": the fields of a block stand in the description as text, so a block
// of the wrong shape is not ruled out by the schema and must be dealt with when it is read.
Json blockSchema(const char* description)
{
    return described(typedSchema("object"), description);
}

// Can be nested: listOf(listOf(stringSchema())) describes table rows, an array whose entries are
// arrays of strings.
Json listOf(Json items)
{
    Json schema = typedSchema("array");
    schema["items"] = std::move(items);
    return schema;
}

// The list only refers to a temporary array that lives until the end of the calling expression.
// Pass the braces directly in the call, as the entries below do, and do not store a
// SchemaProperties for later.
Json objectSchema(SchemaProperties properties)
{
    Json schema = typedSchema("object");
    // Created even when no property follows, so a tool without parameters still shows an empty
    // object here.
    schema["properties"] = Json::object();
    // Elements of an initializer_list are const, so each property is copied and cannot be moved
    // out.
    for (const auto& [key, property] : properties)
        schema["properties"][key] = property;
    return schema;
}

// One shape for pages in both create_document and add_page; only the wording about blocks differs,
// full in the first and a reference in the second.
Json pageSchema(const char* blockDescription)
{
    return objectSchema(
        {{"title", stringSchema()}, {"layout", layoutSchema()}, {"blocks", listOf(blockSchema(blockDescription))}});
}

// Builds the outermost schema of a tool. The keys in required are not compared with the
// properties, so a misspelt one would go unnoticed here. With two empty lists the result has empty
// "properties" and an empty "required" array.
Json toolParameters(SchemaProperties properties, std::initializer_list<const char*> required)
{
    Json schema = objectSchema(properties);
    schema["required"] = Json::array();
    for (const char* key : required)
        schema["required"].push_back(key);
    return schema;
}

// The tools as the agent is told of them, in that order, each with its work
// and its title. The descriptions are the agent's own words.
const ToolDefinition kTools[] = {
    {.name = "create_document",
     .description = "Crea un nuovo documento e lo apre.",
     .parameters =
         [] {
             // Title and pages are the two things createDocument refuses to do without; it
             // supplies its own fallback for an accent or brand name left out. This is the one
             // place where the block forms are listed in full.
             return toolParameters({{"title", stringSchema()},
                                    {"subtitle", stringSchema()},
                                    {"client", stringSchema()},
                                    {"accent", colourSchema()},
                                    {"brandName", stringSchema()},
                                    {"pages", listOf(pageSchema(kEveryBlockForm))}},
                                   {"title", "pages"});
         },
     .mutates = true,
     .handler = MakesDocument{document_tools::createDocument},
     .title =
         [](const ToolCallText& c) {
             // The title is written from the raw arguments, before any handler has checked them,
             // so it may be missing or not a text. scalarText words whatever is there.
             const Json* title = c.argument("title");
             return c.l10n.toolTitleCreateDocument(title ? json::scalarText(*title) : c.l10n.toolUntitledDocument());
         }},
    {.name = "read_document",
     .description = "Restituisce il documento aperto in JSON.",
     .parameters = [] { return toolParameters({}, {}); },
     .handler = EditsDocument{document_tools::readDocument},
     .title = [](const ToolCallText& c) { return c.l10n.toolTitleReadDocument(); }},
    {.name = "add_page",
     .description = "Inserisce una pagina; in coda se manca position.",
     .parameters =
         [] {
             // "page" is the content of the new page here, an object, while in the tools that work
             // on an existing page it is a number.
             return toolParameters({{"page", pageSchema(kOneBlock)}, {"position", pageNumberSchema()}}, {"page"});
         },
     .mutates = true,
     .handler = EditsDocument{document_tools::addPage},
     .title = [](const ToolCallText& c) { return c.l10n.toolTitleAddPage(); }},
    {.name = "delete_page",
     .description = "Elimina una pagina, dopo l'approvazione dell'utente.",
     .parameters =
         [] {
             // The only entry that sets requiresApproval.
             return toolParameters({{"page", pageNumberSchema()}}, {"page"});
         },
     .requiresApproval = true,
     .mutates = true,
     .handler = EditsDocument{document_tools::deletePage},
     .title = [](const ToolCallText& c) { return c.l10n.toolTitleDeletePage() + c.page(); }},
    {.name = "update_page",
     .description = "Sostituisce titolo, layout e/o blocchi di una pagina. I blocchi sostituiscono TUTTI quelli "
                    "esistenti.",
     .parameters =
         [] {
             // Only the page is required, so the agent can change one part and leave the rest out;
             // updatePage fills in just what it was given.
             return toolParameters({{"page", pageNumberSchema()},
                                    {"title", stringSchema()},
                                    {"layout", layoutSchema()},
                                    {"blocks", listOf(blockSchema(kOneBlock))}},
                                   {"page"});
         },
     .mutates = true,
     .handler = EditsDocument{document_tools::updatePage},
     .title = [](const ToolCallText& c) { return c.l10n.toolTitleUpdatePage() + c.page(); }},
    {.name = "replace_text",
     .description = "Sostituisce un testo esatto. Senza page vale per tutte le pagine e per titolo, sottotitolo e "
                    "cliente.",
     .parameters =
         [] {
             // Page is optional on purpose of meaning: with it the replacement stays on one page,
             // without it the whole document is searched, title, subtitle and client included.
             return toolParameters(
                 {{"find", stringSchema()}, {"replace", stringSchema()}, {"page", pageNumberSchema()}},
                 {"find", "replace"});
         },
     .mutates = true,
     .handler = EditsDocument{document_tools::replaceText},
     .title =
         [](const ToolCallText& c) {
             // An absent search text reads as its JSON text form, like any value.
             const Json* find = c.argument("find");
             return c.l10n.toolTitleReplaceText(find ? json::scalarText(*find) : QStringLiteral("null"));
         }},
    {.name = "insert_block",
     .description = "Inserisce un nuovo blocco in una pagina, prima del blocco numero position (in coda se manca).",
     .parameters =
         [] {
             // "block" holds the new content and "position" the number of the block it goes
             // before: position 2 puts it between the first and the second.
             return toolParameters(
                 {{"page", pageNumberSchema()}, {"block", blockSchema(kOneBlock)}, {"position", blockNumberSchema()}},
                 {"page", "block"});
         },
     .mutates = true,
     .handler = EditsDocument{document_tools::insertBlock},
     .title = [](const ToolCallText& c) { return c.l10n.toolTitleInsertBlock() + c.page(); }},
    {.name = "update_block",
     .description = "Sostituisce un blocco esistente (es. una tabella con una riga in più, un paragrafo riscritto). "
                    "Invia il blocco nuovo completo, con tutto ciò che deve restare.",
     .parameters =
         [] {
             // In this tool "block" is a number and the new content goes under "content", the
             // reverse of insert_block. The handler reads the two names accordingly, so they
             // cannot be swapped on one side alone.
             return toolParameters(
                 {{"page", pageNumberSchema()}, {"block", blockNumberSchema()}, {"content", blockSchema(kOneBlock)}},
                 {"page", "block", "content"});
         },
     .mutates = true,
     .handler = EditsDocument{document_tools::updateBlock},
     .title = [](const ToolCallText& c) { return c.l10n.toolTitleUpdateBlock(c.block()) + c.page(); }},
    {.name = "remove_block",
     .description = "Rimuove un blocco da una pagina.",
     .parameters =
         [] {
             // Both numbers are required here, though locateBlock ignores the page when the
             // document has only one.
             return toolParameters({{"page", pageNumberSchema()}, {"block", blockNumberSchema()}}, {"page", "block"});
         },
     .mutates = true,
     .handler = EditsDocument{document_tools::removeBlock},
     .title = [](const ToolCallText& c) { return c.l10n.toolTitleRemoveBlock(c.block()) + c.page(); }},
    {.name = "add_table",
     .description = "Inserisce una NUOVA tabella. Per aggiungere righe a una tabella esistente usa update_block.",
     .parameters =
         [] {
             // These names go straight into the table's JSON: addTable passes the arguments on as
             // the block, so renaming columns, rows or caption here would also change what the
             // block reader gets.
             return toolParameters({{"page", pageNumberSchema()},
                                    {"columns", listOf(stringSchema())},
                                    {"rows", listOf(listOf(stringSchema()))},
                                    {"caption", stringSchema()},
                                    {"position", blockNumberSchema()}},
                                   {"page", "columns", "rows"});
         },
     .mutates = true,
     .handler = EditsDocument{document_tools::addTable},
     .title = [](const ToolCallText& c) { return c.l10n.toolTitleAddTable() + c.page(); }},
    {.name = "add_image",
     .description = "Inserisce un'immagine da un allegato, o un segnaposto.",
     .parameters =
         [] {
             // The attachment is optional because an image block without one is a placeholder. A
             // height left out becomes 200 in the handler.
             return toolParameters({{"page", pageNumberSchema()},
                                    {"attachment", described(stringSchema(), "nome del file allegato")},
                                    {"caption", stringSchema()},
                                    {"height", typedSchema("number")},
                                    {"position", blockNumberSchema()}},
                                   {"page"});
         },
     .mutates = true,
     .handler = EditsDocument{document_tools::addImage},
     .title = [](const ToolCallText& c) { return c.l10n.toolTitleAddImage() + c.page(); }},
    {.name = "change_layout",
     .description = "Cambia il layout di una pagina.",
     .parameters =
         [] {
             // The layout is required here, unlike in update_page, since it is all this tool
             // changes.
             return toolParameters({{"page", pageNumberSchema()}, {"layout", layoutSchema()}}, {"page", "layout"});
         },
     .mutates = true,
     .handler = EditsDocument{document_tools::changeLayout},
     .title = [](const ToolCallText& c) { return c.l10n.toolTitleChangeLayout() + c.page(); }},
    {.name = "set_theme",
     .description = "Cambia il colore di accento o il nome dello studio.",
     .parameters =
         [] {
             // Neither value is required, so colour and name can be changed separately.
             return toolParameters({{"accent", colourSchema()}, {"brandName", stringSchema()}}, {});
         },
     .mutates = true,
     .handler = EditsDocument{document_tools::setTheme},
     .title = [](const ToolCallText& c) { return c.l10n.toolTitleSetTheme(); }},
    {.name = "update_metadata",
     .description = "Cambia titolo, sottotitolo, cliente, autore (\"a cura di\" in copertina) o stato del documento.",
     .parameters =
         [] {
             // No field is required, so one can be changed alone. The status names are taken from
             // the model's list, in the same way as the layouts.
             return toolParameters({{"title", stringSchema()},
                                    {"subtitle", stringSchema()},
                                    {"client", stringSchema()},
                                    {"author", stringSchema()},
                                    {"status", choiceSchema(kDocumentStatuses, documentStatusName)}},
                                   {});
         },
     .mutates = true,
     .handler = EditsDocument{document_tools::updateMetadata},
     .title = [](const ToolCallText& c) { return c.l10n.toolTitleUpdateMetadata(); }},
    {.name = "export_pdf",
     .description = "Esporta il documento in PDF.",
     .parameters = [] { return toolParameters({}, {}); },
     .handler = AwaitsHost{document_tools::exportPdf},
     .title = [](const ToolCallText& c) { return c.l10n.toolTitleExportPdf(); }},
    {.name = "whatsapp_status",
     .description = "Verifica se WhatsApp è collegato sul computer dell'utente. Se manca il login, l'app mostra un QR.",
     .parameters = [] { return toolParameters({}, {}); },
     .handler = CompanionTool{},
     .title = [](const ToolCallText& c) { return c.l10n.toolTitleWhatsappStatus(); }},
    {.name = "whatsapp_find_contact",
     .description = "Cerca un contatto WhatsApp per nome o numero. Prima di inviare, usa l'ID restituito; se ci sono "
                    "più persone, chiedi quale scegliere.",
     .parameters =
         [] {
             // The flag findsContacts marks this as the tool whose results whatsapp_send_message
             // depends on; the ID it returns is what goes into contactId there.
             return toolParameters({{"query", described(stringSchema(), "almeno due caratteri del nome o numero")}},
                                   {"query"});
         },
     .handler = CompanionTool{.findsContacts = true},
     .title = [](const ToolCallText& c) { return c.l10n.toolTitleWhatsappFindContact(); }},
    {.name = "whatsapp_send_message",
     .description = "Invia solo testo a un contatto trovato con whatsapp_find_contact in questa sessione dell'app. "
                    "Usa l'ID esatto, mai un numero inventato. Comunica l'invio solo se il risultato conferma il "
                    "successo.",
     .parameters =
         [] {
             // Both texts are required. The flag onlyToFoundContact goes with the rule in the
             // description that the ID must come from an earlier search. As a CompanionTool it has
             // no handler function here, and the document tool executor does not run it.
             return toolParameters({{"contactId", stringSchema()}, {"message", stringSchema()}},
                                   {"contactId", "message"});
         },
     .handler = CompanionTool{.onlyToFoundContact = true},
     .title = [](const ToolCallText& c) { return c.l10n.toolTitleWhatsappSendMessage(); }},
};

} // namespace

// The span refers to the static table, so it stays valid for the whole run of the program and
// keeps the order in which the entries are written.
std::span<const ToolDefinition> toolCatalogue()
{
    return kTools;
}

// Gives a pointer into the static table, which the caller must not delete, or null for an unknown
// name, which callers have to check.
const ToolDefinition* toolDefinition(QStringView name)
{
    for (const ToolDefinition& tool : kTools) {
        // The match is exact, including upper and lower case, and the first entry wins, so a name
        // must be used only once in the table.
        if (name == QLatin1String(tool.name))
            return &tool;
    }
    return nullptr;
}

} // namespace quillory

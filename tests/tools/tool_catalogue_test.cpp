/*
 * Pins down the tools offered to the agent by comparing the catalogue with independent sources:
 * the table kCatalogue, a stored JSON text, the document model's own name lists and the translated
 * titles. appToolSpecs() and toolCatalogue() are walked side by side by index, so their order is
 * part of what is tested, and documentToolSpecs() must be the same sequence without the
 * companion's tools. Adding, moving or rewording a tool therefore means changing several
 * expectations here together with tool_catalogue.json. Further tests fix the JSON form of ToolSpec
 * and ToolResult, including the order of keys, and the wording of describeToolCall().
 */
#include "features/agent/tools/describe_tool_call.h"
#include "features/agent/tools/tool_catalogue.h"
#include "features/agent/tools/tool_result.h"
#include "features/agent/tools/tool_spec.h"
#include "features/document/model/doc_block.h"
#include "features/document/model/doc_metadata.h"
#include "features/document/model/doc_page.h"
#include "features/document/service/overloaded.h"
#include "l10n/app_localizations.h"
#include "l10n/model_labels.h"

#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>
#include <string>

namespace quillory {
namespace {

// One expected tool. Both lists are compared as vectors, so their order counts as well as their
// content. For add_image, five properties are listed and "page" alone is required; a tool without
// parameters has two empty lists.
struct CatalogueRow {
    const char* name;
    bool mutates;
    bool requiresApproval;
    std::vector<std::string> properties;
    std::vector<std::string> required;
};

// The catalogue as the agent is told about it: order, flags and the
// parameters of each tool in schema order.
const std::vector<CatalogueRow> kCatalogue = {
    {"create_document", true, false, {"title", "subtitle", "client", "accent", "brandName", "pages"}, {"title", "pages"}},
    {"read_document", false, false, {}, {}},
    {"add_page", true, false, {"page", "position"}, {"page"}},
    {"delete_page", true, true, {"page"}, {"page"}},
    {"update_page", true, false, {"page", "title", "layout", "blocks"}, {"page"}},
    {"replace_text", true, false, {"find", "replace", "page"}, {"find", "replace"}},
    {"insert_block", true, false, {"page", "block", "position"}, {"page", "block"}},
    {"update_block", true, false, {"page", "block", "content"}, {"page", "block", "content"}},
    {"remove_block", true, false, {"page", "block"}, {"page", "block"}},
    {"add_table", true, false, {"page", "columns", "rows", "caption", "position"}, {"page", "columns", "rows"}},
    {"add_image", true, false, {"page", "attachment", "caption", "height", "position"}, {"page"}},
    {"change_layout", true, false, {"page", "layout"}, {"page", "layout"}},
    {"set_theme", true, false, {"accent", "brandName"}, {}},
    {"update_metadata", true, false, {"title", "subtitle", "client", "author", "status"}, {}},
    {"export_pdf", false, false, {}, {}},
    {"whatsapp_status", false, false, {}, {}},
    {"whatsapp_find_contact", false, false, {"query"}, {"query"}},
    {"whatsapp_send_message", false, false, {"contactId", "message"}, {"contactId", "message"}},
};

// Returns the keys in the order the object holds them, without sorting, so comparisons also check
// order. The expected "type", "properties", "required" is not alphabetical: a Json type that
// sorted its keys would yield "properties", "required", "type" and fail.
std::vector<std::string> keysOf(const Json& object)
{
    std::vector<std::string> keys;
    for (auto it = object.begin(); it != object.end(); ++it)
        keys.push_back(it.key());
    return keys;
}

// An item that is not a string makes get() throw, which fails the test instead of dropping the
// item.
std::vector<std::string> stringsOf(const Json& array)
{
    std::vector<std::string> out;
    for (const Json& item : array)
        out.push_back(item.get<std::string>());
    return out;
}

TEST(ToolCatalogue, holdsEveryToolInOrderWithItsFlagsAndParameters)
{
    const auto& specs = appToolSpecs();
    // Fatal on purpose: the loop uses the index of specs in kCatalogue and would run past its end
    // if the sizes differed.
    ASSERT_EQ(specs.size(), kCatalogue.size());
    for (std::size_t i = 0; i < specs.size(); ++i) {
        const ToolSpec& spec = specs[i];
        const CatalogueRow& row = kCatalogue[i];
        // Adds the tool's name to failures inside the loop, which would otherwise not say which
        // row they belong to.
        SCOPED_TRACE(row.name);
        EXPECT_EQ(spec.name, QString::fromLatin1(row.name));
        EXPECT_EQ(spec.mutates, row.mutates);
        EXPECT_EQ(spec.requiresApproval, row.requiresApproval);
        EXPECT_FALSE(spec.description.isEmpty());
        // The three keys must be there and no others, so a tool without parameters still needs an
        // empty "properties" and an empty "required".
        EXPECT_EQ(keysOf(spec.parameters), (std::vector<std::string>{"type", "properties", "required"}));
        EXPECT_EQ(spec.parameters["type"], "object");
        EXPECT_EQ(keysOf(spec.parameters["properties"]), row.properties);
        EXPECT_EQ(stringsOf(spec.parameters["required"]), row.required);
    }
}

// Derives the expected list from the kind of handler in toolCatalogue() instead of repeating the
// names. Of the 18 rows in kCatalogue the last three are the companion's, which leaves 15, from
// create_document to export_pdf.
TEST(ToolCatalogue, documentToolsAreTheCatalogueWithoutTheCompanionsTools)
{
    std::vector<QString> expected;
    for (const ToolDefinition& tool : toolCatalogue()) {
        // The variant's alternative decides, not the name; the check that follows ties the two
        // together in both directions, so neither a companion tool without the prefix nor a
        // document tool with it gets through.
        const bool companion = std::holds_alternative<CompanionTool>(tool.handler);
        // Names outside the catalogue go by this prefix in the runner.
        EXPECT_EQ(companion, QString::fromLatin1(tool.name).startsWith(QLatin1String("whatsapp_"))) << tool.name;
        if (!companion)
            expected.push_back(QString::fromLatin1(tool.name));
    }
    const auto& tools = documentToolSpecs();
    std::vector<QString> names;
    for (const ToolSpec& spec : tools)
        names.push_back(spec.name);
    EXPECT_EQ(names, expected);
    EXPECT_EQ(tools.front().name, "create_document");
    EXPECT_EQ(tools.back().name, "export_pdf");
    // Filled in catalogue order, which is why read_document has to come before export_pdf in the
    // expected vector.
    std::vector<QString> needApproval;
    std::vector<QString> unchanging;
    for (const ToolSpec& spec : tools) {
        if (spec.requiresApproval)
            needApproval.push_back(spec.name);
        if (!spec.mutates)
            unchanging.push_back(spec.name);
    }
    EXPECT_EQ(needApproval, std::vector<QString>{QStringLiteral("delete_page")});
    EXPECT_EQ(unchanging, (std::vector<QString>{QStringLiteral("read_document"), QStringLiteral("export_pdf")}));
    // What the companion does never changes a document.
    for (const ToolSpec& spec : appToolSpecs()) {
        // names holds the document tools, so a companion tool flagged as mutating would not be
        // found in it and would fail here.
        if (spec.mutates) {
            EXPECT_NE(std::find(names.begin(), names.end(), spec.name), names.end()) << spec.name.toStdString();
        }
    }
}

TEST(ToolCatalogue, everyToolHasOneRowWithItsWorkAndItsTitle)
{
    // Has to stop the test on a mismatch, because the loop indexes both lists with the same i.
    ASSERT_EQ(toolCatalogue().size(), appToolSpecs().size());
    for (std::size_t i = 0; i < toolCatalogue().size(); ++i) {
        const ToolDefinition& tool = toolCatalogue()[i];
        SCOPED_TRACE(tool.name);
        EXPECT_EQ(appToolSpecs()[i].name, QString::fromLatin1(tool.name));
        // Compares addresses, not contents: the lookup must return the row inside toolCatalogue()
        // itself. This also rules out two rows with the same name, since one name leads to one
        // pointer and the other row would fail.
        EXPECT_EQ(toolDefinition(QString::fromLatin1(tool.name)), &tool);
        // Overloaded needs a lambda for each alternative of the handler, so a new kind of handler
        // does not compile here until someone decides what counts as its work. CompanionTool has
        // no function to check and passes as it is.
        const bool hasWork = std::visit(Overloaded{
                                            [](const EditsDocument& h) { return h.run != nullptr; },
                                            [](const MakesDocument& h) { return h.run != nullptr; },
                                            [](const AwaitsHost& h) { return h.run != nullptr; },
                                            [](const CompanionTool&) { return true; },
                                        },
                                        tool.handler);
        EXPECT_TRUE(hasWork);
        EXPECT_NE(tool.title, nullptr);
    }
    // Unknown and empty names give null, so callers can use the pointer as the test for a known
    // tool.
    EXPECT_EQ(toolDefinition(u"format_disk"), nullptr);
    EXPECT_EQ(toolDefinition(u""), nullptr);
}

// The specs, descriptions and schemas the agent reads, byte for byte as it
// has always read them.
TEST(ToolCatalogue, theAgentIsToldTheSameTextByteForByte)
{
    // The path is joined at compile time from the QUILLORY_SOURCE_DIR macro, so the expected text
    // is read from the source tree. Any intended change to a name, description or schema has to be
    // made in that file too.
    QFile file(QStringLiteral(QUILLORY_SOURCE_DIR "/tests/tools/tool_catalogue.json"));
    // Opened without QIODevice::Text, so line endings are not translated and a stray carriage
    // return counts as a difference.
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // As text, so that a failure shows the lines that differ.
    EXPECT_EQ(std::string(toolCatalogueText()), file.readAll().toStdString());
}

TEST(ToolCatalogue, lookUpByName)
{
    // Fatal because the next line dereferences the result.
    ASSERT_NE(toolSpec(QStringLiteral("whatsapp_status")), nullptr);
    EXPECT_EQ(toolSpec(QStringLiteral("whatsapp_status"))->name, "whatsapp_status");
    // Index 3 is the fourth row of kCatalogue. Inserting a tool ahead of delete_page shifts it and
    // this number has to follow. The comparison is by address, so toolSpec() must point into
    // appToolSpecs().
    EXPECT_EQ(toolSpec(QStringLiteral("delete_page")), &appToolSpecs()[3]);
    EXPECT_EQ(toolSpec(QStringLiteral("format_disk")), nullptr);
    EXPECT_EQ(toolSpec(QString()), nullptr);
}

TEST(ToolCatalogue, descriptionsAreTheTextsTheAgentReads)
{
    // A sample spelled out in readable form; the comparison with the JSON file covers the rest.
    // The names must be in the catalogue, since the looked-up spec is dereferenced directly.
    const std::vector<std::pair<const char*, QString>> cases = {
        {"create_document", QStringLiteral("Crea un nuovo documento e lo apre.")},
        {"delete_page", QStringLiteral("Elimina una pagina, dopo l'approvazione dell'utente.")},
        {"update_block", QStringLiteral("Sostituisce un blocco esistente (es. una tabella con una riga in più, un "
                                        "paragrafo riscritto). Invia il blocco nuovo completo, con tutto ciò che deve "
                                        "restare.")},
        {"update_metadata", QStringLiteral("Cambia titolo, sottotitolo, cliente, autore (\"a cura di\" in copertina) "
                                           "o stato del documento.")},
        {"whatsapp_status", QStringLiteral("Verifica se WhatsApp è collegato sul computer dell'utente. Se manca il "
                                           "login, l'app mostra un QR.")},
        {"whatsapp_send_message",
         QStringLiteral("Invia solo testo a un contatto trovato con whatsapp_find_contact in questa sessione dell'app. "
                        "Usa l'ID esatto, mai un numero inventato. Comunica l'invio solo se il risultato conferma il "
                        "successo.")},
    };
    for (const auto& [name, description] : cases)
        EXPECT_EQ(toolSpec(QString::fromLatin1(name))->description, description) << name;
}

TEST(ToolCatalogue, recurringSchemasAreShared)
{
    // The descriptions are part of the compared value, so rewording the page number for one tool
    // alone breaks the test: the agent should meet one wording for one idea.
    const Json pageNumber = json::parse(R"({"type":"integer","minimum":1,"description":"numero di pagina, da 1"})");
    const Json blockNumber =
        json::parse(R"({"type":"integer","minimum":1,"description":"numero del blocco nella pagina, da 1"})");
    const Json layout = json::parse(R"({"type":"string","enum":["cover","standard","twoColumn","premium"]})");
    const Json blockObject =
        json::parse(R"({"type":"object","description":"un blocco, in una delle forme elencate in create_document"})");
    const Json colour = json::parse(R"({"type":"string","description":"#RRGGBB"})");
    // Returns the property's schema by value. The tool and the property must both exist, as listed
    // in kCatalogue.
    auto property = [](const char* tool, const char* name) {
        return toolSpec(QString::fromLatin1(tool))->parameters["properties"][name];
    };
    for (const char* tool : {"delete_page", "update_page", "replace_text", "insert_block", "update_block",
                             "remove_block", "add_table", "add_image", "change_layout"})
        EXPECT_EQ(property(tool, "page"), pageNumber) << tool;
    // "position" means two things: in add_page it counts pages, in the three tools below it counts
    // blocks within a page. The same property name therefore has two different schemas.
    EXPECT_EQ(property("add_page", "position"), pageNumber);
    for (const char* tool : {"insert_block", "add_table", "add_image"})
        EXPECT_EQ(property(tool, "position"), blockNumber) << tool;
    // "block" is a number where a block already exists, in update_block and remove_block, but the
    // block itself in insert_block. This is why update_block takes its new block under "content".
    EXPECT_EQ(property("update_block", "block"), blockNumber);
    EXPECT_EQ(property("remove_block", "block"), blockNumber);
    EXPECT_EQ(property("change_layout", "layout"), layout);
    EXPECT_EQ(property("update_page", "layout"), layout);
    EXPECT_EQ(property("insert_block", "block"), blockObject);
    EXPECT_EQ(property("update_block", "content"), blockObject);
    // The list repeats the short block schema, which refers to create_document for the forms,
    // instead of spelling them out again.
    EXPECT_EQ(property("update_page", "blocks"), (Json{{"type", "array"}, {"items", blockObject}}));
    EXPECT_EQ(property("create_document", "accent"), colour);
    EXPECT_EQ(property("set_theme", "accent"), colour);
    EXPECT_EQ(property("add_table", "rows"), json::parse(R"({"type":"array","items":{"type":"array","items":{"type":"string"}}})"));
    EXPECT_EQ(property("add_image", "height"), json::parse(R"({"type":"number"})"));
    EXPECT_EQ(property("update_metadata", "status"),
              json::parse(R"({"type":"string","enum":["draft","review","approved"]})"));
    // The doubled braces matter: {"type", "string"} alone would be an array of two strings, while
    // {{"type", "string"}} is an object with one key. The page has the same three fields as one in
    // create_document, but with the short block schema.
    EXPECT_EQ(property("add_page", "page"),
              (Json{{"type", "object"},
                    {"properties", {{"title", {{"type", "string"}}}, {"layout", layout},
                                    {"blocks", {{"type", "array"}, {"items", blockObject}}}}}}));
}

TEST(ToolCatalogue, pagesOfANewDocumentDescribeEveryBlockForm)
{
    // Held by value because page and blockItems below are references into it.
    const Json pages = toolSpec(QStringLiteral("create_document"))->parameters["properties"]["pages"];
    EXPECT_EQ(pages["type"], "array");
    const Json& page = pages["items"];
    // Unlike a tool's top-level parameters, the page schema has no "required" key, so title,
    // layout and blocks are each optional to the agent.
    EXPECT_EQ(keysOf(page), (std::vector<std::string>{"type", "properties"}));
    EXPECT_EQ(keysOf(page["properties"]), (std::vector<std::string>{"title", "layout", "blocks"}));
    const Json& blockItems = page["properties"]["blocks"]["items"];
    EXPECT_EQ(blockItems["type"], "object");
    // This is the one full list of block forms, to which the short schema of the other tools
    // points. It is prose with placeholders such as str and 1-3, not parseable JSON, so it is
    // compared as text.
    EXPECT_EQ(json::toQString(blockItems["description"].get<std::string>()),
              QStringLiteral(
                  "Un blocco di contenuto, per tipo: {\"type\":\"heading\",\"text\":str,\"level\":1-3} | "
                  "{\"type\":\"paragraph\",\"text\":str} | {\"type\":\"bullets\",\"items\":[str]} | "
                  "{\"type\":\"table\",\"columns\":[str],\"rows\":[[str]],\"caption\":str} | "
                  "{\"type\":\"metrics\",\"items\":[{\"label\":str,\"value\":str,\"delta\":str}]} | "
                  "{\"type\":\"quote\",\"text\":str,\"author\":str} | {\"type\":\"callout\",\"title\":str,\"text\":str} | "
                  "{\"type\":\"image\",\"caption\":str,\"height\":number}"));
}

// Each vocabulary of the document model as the agent is told it and as the
// user reads it: the names the agent is offered are exactly the model's, in
// its order, and every one of them has a label of its own.
TEST(ToolCatalogue, theAgentIsOfferedExactlyTheModelsNamesAndEachHasALabel)
{
    // Turns a list of enum values into names with the given function, so the same code serves
    // layouts, block kinds and statuses and keeps the model's order.
    auto namesOf = [](const auto& values, auto nameOf) {
        std::vector<std::string> names;
        for (const auto value : values)
            names.push_back(json::toStd(nameOf(value)));
        return names;
    };
    auto property = [](const char* tool, const char* name) {
        return toolSpec(QString::fromLatin1(tool))->parameters["properties"][name];
    };
    // The block forms are prose: the type of each form, in the order told.
    const std::string blockForms =
        property("create_document", "pages")["items"]["properties"]["blocks"]["items"]["description"];
    std::vector<std::string> toldBlockTypes;
    // Takes the word after an opening {"type":" and so gets one name per form:
    // {"type":"quote","text":str,"author":str} yields quote, while the inner {"label":str of the
    // metrics form does not match. The raw string needs its own delimiter because the pattern
    // contains )" and would otherwise end there.
    const QRegularExpression formType(QStringLiteral(R"re(\{"type":"(\w+)")re"));
    for (const auto& match : formType.globalMatch(QString::fromStdString(blockForms)))
        toldBlockTypes.push_back(match.captured(1).toStdString());

    const AppLocalizationsIt it;
    const ModelLabels labels(it);
    // One list of names seen from three sides: model is what the code defines, told is what the
    // agent's schema says, and label gives the user's text for a name. The label functions capture
    // labels by reference, so they are usable only within this test.
    struct Vocabulary {
        const char* name;
        std::vector<std::string> model;
        std::vector<std::string> told;
        std::function<QString(QStringView)> label;
    };
    const Vocabulary vocabularies[] = {
        {"page layouts", namesOf(kPageLayouts, pageLayoutName), stringsOf(property("change_layout", "layout")["enum"]),
         [&](QStringView name) { return labels.layout(name); }},
        {"block kinds", namesOf(kBlockKinds, blockKindType), toldBlockTypes,
         [&](QStringView name) { return labels.blockKind(name); }},
        {"document statuses", namesOf(kDocumentStatuses, documentStatusName),
         stringsOf(property("update_metadata", "status")["enum"]),
         [&](QStringView name) { return labels.docStatus(name); }},
    };
    for (const Vocabulary& v : vocabularies) {
        SCOPED_TRACE(v.name);
        // Compared as vectors: a name that is missing, extra or out of order fails.
        EXPECT_EQ(v.told, v.model);
        // Starts empty for each vocabulary, so a label may recur in another vocabulary but not
        // within the same one. insert() reports false in second when the label was already there.
        std::set<QString> seen;
        for (const std::string& name : v.model) {
            const QString label = v.label(QString::fromStdString(name));
            EXPECT_FALSE(label.isEmpty()) << name << " has no label";
            EXPECT_TRUE(seen.insert(label).second) << name << " shares its label " << label.toStdString();
        }
    }
}

TEST(ToolCatalogue, catalogueTextIsPrettyPrintedWithTwoSpaces)
{
    const Json parsed = json::parse(toolCatalogueText());
    // Parses the text and prints it again with an indent of two; equality shows that the layout is
    // the printer's own and that key order survives the round trip. trimmed() leaves room for a
    // newline at the end.
    EXPECT_EQ(QString::fromUtf8(toolCatalogueText()).trimmed(), QString::fromStdString(parsed.dump(2)));
}

TEST(ToolSpecJson, roundTripsTheFiveKeysInOrder)
{
    for (const ToolSpec& spec : appToolSpecs()) {
        const Json written = spec.toJson();
        EXPECT_EQ(keysOf(written),
                  (std::vector<std::string>{"name", "description", "parameters", "requiresApproval", "mutates"}));
        // The spec that was read back is compared through its JSON, which covers the five keys
        // checked above, including the nested parameters.
        const ToolSpec read = ToolSpec::fromJson(written);
        EXPECT_EQ(read.toJson(), written);
    }
}

TEST(ToolSpecJson, refusesMissingKeysAndOtherTypes)
{
    // A valid spec to start from. Each pass works on fresh copies with a single key spoiled, so
    // the exception can be put down to that key.
    const Json good = appToolSpecs().front().toJson();
    for (const char* key : {"name", "description", "parameters", "requiresApproval", "mutates"}) {
        Json missing = good;
        missing.erase(key);
        EXPECT_THROW(ToolSpec::fromJson(missing), JsonError) << key;
        Json wrong = good;
        // An array is the wrong type for all five keys: two are strings, one is an object and two
        // are booleans.
        wrong[key] = Json::array();
        EXPECT_THROW(ToolSpec::fromJson(wrong), JsonError) << key;
    }
    // The value as a whole must be an object, too.
    EXPECT_THROW(ToolSpec::fromJson(Json::array()), JsonError);
}

TEST(ToolResultJson, writesFocusAndDataOnlyWhenSet)
{
    // An unset field is left out altogether, not written as null. The comparison uses the compact
    // dump, so the order ok, summary, focusPage, data is fixed as well.
    EXPECT_EQ(ToolResult::failure(QStringLiteral("Manca il titolo.")).toJson().dump(),
              R"({"ok":false,"summary":"Manca il titolo."})");
    EXPECT_EQ(ToolResult::success(QStringLiteral("Aggiunta la pagina 3"), 3).toJson().dump(),
              R"({"ok":true,"summary":"Aggiunta la pagina 3","focusPage":3})");
    // nullopt skips the page so that data can be given alone; focusPage must then be absent
    // although data follows it.
    EXPECT_EQ(ToolResult::success(QStringLiteral("Salvato in /tmp/a.pdf"), std::nullopt, Json{{"path", "/tmp/a.pdf"}})
                  .toJson()
                  .dump(),
              R"({"ok":true,"summary":"Salvato in /tmp/a.pdf","data":{"path":"/tmp/a.pdf"}})");
    EXPECT_EQ(ToolResult::success(QStringLiteral("Creato"), 1, Json{{"documentId", "d"}}).toJson().dump(),
              R"({"ok":true,"summary":"Creato","focusPage":1,"data":{"documentId":"d"}})");
}

// A call and its title in two languages. arguments is JSON text, parsed once per case and used for
// both.
struct TitleCase {
    const char* tool;
    const char* arguments;
    QString italian;
    QString english;
};

// Covers the edges of building a title from arguments the agent may have got wrong. The page
// suffix depends on the type: 2 gives "· pagina 2" and 2.5 gives "· pagina 2.5", but the string
// "2" gives no suffix. A find value of 12 is still quoted as "12".
TEST(DescribeToolCall, titlesInBothLanguages)
{
    // Missing arguments are not errors: create_document without a title falls back to a translated
    // word for document, and update_block without a number ends in a space after "blocco". An
    // unknown tool gets one fixed text, the same in both languages and without a page suffix even
    // when a page is given.
    const std::vector<TitleCase> cases = {
        {"whatsapp_status", "{}", QStringLiteral("Verifico WhatsApp"), QStringLiteral("Checking WhatsApp")},
        {"whatsapp_find_contact", R"({"query":"Ro"})", QStringLiteral("Cerco un contatto WhatsApp"),
         QStringLiteral("Searching WhatsApp contacts")},
        {"whatsapp_send_message", "{}", QStringLiteral("Invio un messaggio WhatsApp"),
         QStringLiteral("Sending a WhatsApp message")},
        {"create_document", R"({"title":"Ricorso"})", QStringLiteral("Creo \"Ricorso\""),
         QStringLiteral("Creating \"Ricorso\"")},
        {"create_document", "{}", QStringLiteral("Creo \"documento\""), QStringLiteral("Creating \"document\"")},
        {"read_document", "{}", QStringLiteral("Leggo il documento"), QStringLiteral("Reading the document")},
        {"add_page", R"({"page":{"title":"x"}})", QStringLiteral("Aggiungo una pagina"), QStringLiteral("Adding a page")},
        {"delete_page", R"({"page":2})", QStringLiteral("Elimino la pagina · pagina 2"),
         QStringLiteral("Deleting the page · page 2")},
        {"delete_page", "{}", QStringLiteral("Elimino la pagina"), QStringLiteral("Deleting the page")},
        {"update_page", R"({"page":"2"})", QStringLiteral("Riscrivo la pagina"), QStringLiteral("Rewriting the page")},
        {"update_page", R"({"page":2.5})", QStringLiteral("Riscrivo la pagina · pagina 2.5"),
         QStringLiteral("Rewriting the page · page 2.5")},
        {"replace_text", R"({"find":"Alfa","replace":"Beta"})", QStringLiteral("Sostituisco \"Alfa\""),
         QStringLiteral("Replacing \"Alfa\"")},
        {"replace_text", R"({"find":12})", QStringLiteral("Sostituisco \"12\""), QStringLiteral("Replacing \"12\"")},
        {"insert_block", R"({"page":1})", QStringLiteral("Inserisco un blocco · pagina 1"),
         QStringLiteral("Inserting a block · page 1")},
        {"update_block", R"({"page":3,"block":2})", QStringLiteral("Modifico il blocco 2 · pagina 3"),
         QStringLiteral("Editing block 2 · page 3")},
        {"update_block", "{}", QStringLiteral("Modifico il blocco "), QStringLiteral("Editing block ")},
        {"remove_block", R"({"block":4})", QStringLiteral("Rimuovo il blocco 4"), QStringLiteral("Removing block 4")},
        {"add_table", R"({"page":1})", QStringLiteral("Aggiungo una tabella · pagina 1"),
         QStringLiteral("Adding a table · page 1")},
        {"add_image", R"({"page":2})", QStringLiteral("Aggiungo un'immagine · pagina 2"),
         QStringLiteral("Adding an image · page 2")},
        {"change_layout", R"({"page":1})", QStringLiteral("Cambio l’impaginazione · pagina 1"),
         QStringLiteral("Changing the layout · page 1")},
        {"set_theme", "{}", QStringLiteral("Aggiorno il tema"), QStringLiteral("Updating the theme")},
        {"update_metadata", "{}", QStringLiteral("Aggiorno i dati"), QStringLiteral("Updating the details")},
        {"export_pdf", "{}", QStringLiteral("Esporto il PDF"), QStringLiteral("Exporting the PDF")},
        {"format_disk", R"({"page":1})", QStringLiteral("Operazione in corso"), QStringLiteral("Operazione in corso")},
    };
    const auto it = lookupAppLocalizations(QStringLiteral("it"));
    const auto en = lookupAppLocalizations(QStringLiteral("en"));
    for (const TitleCase& c : cases) {
        // Several cases share a tool name, so the arguments are needed to tell them apart in a
        // failure.
        SCOPED_TRACE(std::string(c.tool) + " " + c.arguments);
        const Json arguments = json::parse(c.arguments);
        EXPECT_EQ(describeToolCall(*it, QString::fromLatin1(c.tool), arguments), c.italian);
        EXPECT_EQ(describeToolCall(*en, QString::fromLatin1(c.tool), arguments), c.english);
    }
}

TEST(DescribeToolCall, everyCatalogueToolHasItsOwnTitle)
{
    const auto it = lookupAppLocalizations(QStringLiteral("it"));
    std::set<QString> seen;
    for (const ToolSpec& spec : appToolSpecs()) {
        // Empty arguments leave just the fixed part of the title, so tools must differ in their
        // wording and not merely in a page or block number.
        const QString title = describeToolCall(*it, spec.name, Json::object());
        EXPECT_NE(title, QStringLiteral("Operazione in corso")) << spec.name.toStdString();
        seen.insert(title);
    }
    // The set drops repeats, so the sizes match only if no two tools share a title.
    EXPECT_EQ(seen.size(), appToolSpecs().size());
    // Arguments that are not an object are read as no arguments.
    EXPECT_EQ(describeToolCall(*it, QStringLiteral("delete_page"), Json::array()), QStringLiteral("Elimino la pagina"));
}

} // namespace
} // namespace quillory

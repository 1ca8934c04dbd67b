/*
 * Runs one agent tool call against the chat thread's document and turns every outcome except a
 * cancellation into a ToolResult. executeCall finds the tool in the catalogue, takes the active
 * document as a snapshot and hands both to a handler through ToolRun, whose ToolArguments reads
 * the JSON by name. Editing handlers check their arguments against that snapshot, build one
 * operation list and pass it to ToolRun::apply. They refuse by throwing or by returning a failure;
 * what is thrown is worded by failureOf. The agent counts pages and blocks from 1 and the code
 * from 0, and ToolRun converts between them.
 */
#include "features/agent/tools/document_tool_executor.h"

#include "features/agent/tools/document_tools.h"
#include "features/agent/tools/tool_catalogue.h"
#include "features/document/model/parse_color.h"
#include "features/document/render/picture_reader.h"

#include <QFile>
#include <QRegularExpression>
#include <QSizeF>

#include <cmath>
#include <limits>
#include <string>

namespace quillory {

namespace {

// A refusal whose message goes to the agent as it is.
class ArgumentError : public std::runtime_error {
public:
    // The text is kept twice: what() carries it as a std::string for generic handlers, while
    // message_ keeps the QString that failureOf passes on without converting back.
    explicit ArgumentError(const QString& message) : std::runtime_error(message.toStdString()), message_(message) {}
    const QString& message() const { return message_; }

private:
    QString message_;
};

// A value of the wrong JSON type: reported after "Argomenti non validi: ".
class ArgumentTypeError : public std::runtime_error {
public:
    // A sibling of ArgumentError, not a subclass: failureOf tells them apart by type, and if this
    // one derived from ArgumentError the earlier catch would take it and the prefix would be lost.
    explicit ArgumentTypeError(const QString& message) : std::runtime_error(message.toStdString()), message_(message) {}
    const QString& message() const { return message_; }

private:
    QString message_;
};

// Words for the agent, written here in UTF-8.
QString agentText(const char* utf8)
{
    return QString::fromUtf8(utf8);
}

// The received value's type in words, for the agent.
QString typeWords(const Json* value)
{
    // A null pointer is what ToolArguments::value gives for an absent key, so absent and null are
    // both worded "niente".
    if (!value || value->is_null())
        return agentText("niente");
    switch (value->type()) {
    case Json::value_t::string:
        return agentText("un testo");
    case Json::value_t::boolean:
        return agentText("un valore vero/falso");
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
    case Json::value_t::number_float:
        return agentText("un numero");
    case Json::value_t::array:
        return agentText("un elenco");
    case Json::value_t::object:
        return agentText("un oggetto");
    default:
        return agentText("un valore sconosciuto");
    }
}

// A number as a whole number, cut toward zero and kept within 64 bits.
std::int64_t truncated(const Json& number)
{
    if (number.is_number_integer())
        return number.get<std::int64_t>();
    if (number.is_number_unsigned()) {
        const auto value = number.get<std::uint64_t>();
        return value > std::uint64_t(std::numeric_limits<std::int64_t>::max()) ? std::numeric_limits<std::int64_t>::max()
                                                                              : std::int64_t(value);
    }
    const double value = std::trunc(number.get<double>());
    // The limits lie just inside the 64-bit range, which ends near 9.223e18, because casting a
    // double from outside that range is undefined. Anything from 9.2e18 up becomes the maximum,
    // anything from -9.2e18 down the minimum. In between the cast loses nothing, since trunc has
    // already turned 2.7 into 2 and -2.7 into -2.
    if (value >= 9.2e18)
        return std::numeric_limits<std::int64_t>::max();
    if (value <= -9.2e18)
        return std::numeric_limits<std::int64_t>::min();
    return std::int64_t(value);
}

} // namespace

// The arguments of one call, read by name. Absent and null are the same.
class ToolArguments {
public:
    // Keeps a reference, not a copy: the Json must outlive this object and the pointers that
    // value, list and number hand out. executeCall meets this by holding the call in its coroutine
    // frame.
    explicit ToolArguments(const Json& json) : json_(json) {}

    const Json* value(const char* key) const
    {
        // Arguments that are not an object have no keys, so every lookup finds nothing and a
        // handler that needs a value refuses because it is missing.
        if (!json_.is_object())
            return nullptr;
        auto it = json_.find(key);
        return it == json_.end() || it->is_null() ? nullptr : &*it;
    }
    const Json& all() const { return json_; }

    // Strict about type: a title of 5 is refused with "deve essere un testo, ricevuto un numero",
    // while an absent or null one gives nullopt. Callers can therefore tell a text left out from
    // one given as empty.
    std::optional<QString> text(const char* key) const
    {
        const Json* v = value(key);
        if (!v)
            return std::nullopt;
        if (!v->is_string())
            throw ArgumentTypeError(agentText("\"") + agentText(key) + agentText("\" deve essere un testo, ricevuto ") +
                                    typeWords(v) + agentText("."));
        return json::toQString(v->get<std::string>());
    }
    // Checks the outer type only; the entries are the caller's business, which is why updatePage
    // and createDocument send each one through requireObject. An empty array is returned as a
    // list, and only an absent key gives null.
    const Json* list(const char* key) const
    {
        const Json* v = value(key);
        if (v && !v->is_array())
            throw ArgumentTypeError(agentText("\"") + agentText(key) +
                                    agentText("\" deve essere un elenco, ricevuto ") + typeWords(v) + agentText("."));
        return v;
    }
    // Whole numbers are accepted as well, so 200 and 200.0 read the same.
    std::optional<double> real(const char* key) const
    {
        const Json* v = value(key);
        if (!v)
            return std::nullopt;
        if (!v->is_number())
            throw ArgumentTypeError(agentText("\"") + agentText(key) +
                                    agentText("\" deve essere un numero, ricevuto ") + typeWords(v) + agentText("."));
        return v->get<double>();
    }
    // "page", "block", "position": anything but a number counts as absent.
    const Json* number(const char* key) const
    {
        // Text is not converted: a page given as the string "3" counts as absent, and pageIndex
        // then answers that "page" is missing.
        const Json* v = value(key);
        return v && v->is_number() ? v : nullptr;
    }
    // "layout" and "status": another type names nothing.
    QString name(const char* key) const
    {
        const Json* v = value(key);
        return v && v->is_string() ? json::toQString(v->get<std::string>()) : QString();
    }

private:
    const Json& json_;
};

namespace {

// The value must be an object; anything else is refused by its type.
const Json& requireObject(const Json* value)
{
    // Also covers a missing argument, which reads "Atteso un oggetto, ricevuto niente." The
    // reference returned points into the call's own arguments.
    if (!value || !value->is_object())
        throw ArgumentError(agentText("Atteso un oggetto, ricevuto ") + typeWords(value) + agentText("."));
    return *value;
}

QString numberText(std::int64_t number)
{
    return QString::number(number);
}

} // namespace

// One handler invocation: the host, the document as it was when the call
// was dispatched, and the arguments.
struct ToolRun {
    // Host and service are borrowed. That is enough because executeCall holds the host's shared
    // pointer for the whole call and the handlers that take a ToolRun return without suspending.
    ThreadToolHost& host;
    const DocumentService& service;
    // Serves for checks and counts and is not refreshed by apply; a handler that needs the text
    // after its change must ask the host again, as replaceText does.
    DocumentPtr document;
    ToolArguments args;

    // Last step of the editing handlers. The host throws when an operation is refused, so success
    // is reported only once the change has gone through. The summary serves both as the label
    // given to the host and as the answer to the agent; focus is a page number from 1, or nullopt
    // when no single page is concerned.
    ToolResult apply(std::vector<DocOperation> operations, const QString& summary, std::optional<int> focus) const
    {
        host.applyOperations(operations, summary);
        return ToolResult::success(summary, focus);
    }

    // Signed, so it can be compared with an index of -1 without that index turning into a huge
    // unsigned number.
    std::int64_t pageCount() const { return std::int64_t(document->pages().size()); }

    // Turns "page" into an index that is valid for the snapshot, or throws. With 3 pages, 3 gives
    // 2 and 2.9 is cut to 2 and gives 1, while 0 gives -1 and 4 gives 3, both refused.
    std::int64_t pageIndex() const
    {
        const Json* page = args.number("page");
        if (!page)
            throw ArgumentError(agentText("Manca \"page\"."));
        const std::int64_t number = truncated(*page);
        // Taking 1 from the smallest 64-bit value would overflow, which is undefined for signed
        // integers. Left as it is, it is still negative and the check below refuses it.
        const std::int64_t index = number == std::numeric_limits<std::int64_t>::min() ? number : number - 1;
        if (index < 0 || index >= pageCount())
            throw ArgumentError(
                agentText("La pagina ") + numberText(number) + agentText(" non esiste (") + numberText(pageCount()) +
                agentText(" pagine). \"page\" è un numero di pagina; i blocchi di una pagina si numerano a "
                          "parte con \"block\"."));
        return index;
    }

    // Passed on unchecked: the operations clamp positions.
    std::optional<std::int64_t> position() const
    {
        const Json* value = args.number("position");
        if (!value)
            return std::nullopt;
        // A fraction is lowered by 1 before it is cut: 2.5 becomes 1.5 and then 1, the same index
        // as for 2.
        if (value->is_number_float())
            return truncated(Json(value->get<double>() - 1.0));
        const std::int64_t number = truncated(*value);
        // Same overflow guard as in pageIndex, but with no range check after it: a position of 0
        // goes on as -1.
        return number == std::numeric_limits<std::int64_t>::min() ? number : number - 1;
    }

    // Both numbers are indexes from 0 and end up only in summaries, messages and focus. The
    // block's id is what UpdateBlock and RemoveBlock are given.
    struct Located {
        std::int64_t page;
        std::int64_t block;
        BlockPtr value;
    };
    // In a one-page document the block is always on that page.
    Located locateBlock() const
    {
        // With a single page "page" is not even read, so a missing or wrong number there causes no
        // refusal. With more pages the full check of pageIndex applies.
        const std::int64_t page = pageCount() == 1 ? 0 : pageIndex();
        const Json* block = args.number("block");
        if (!block)
            throw ArgumentError(agentText("Manca \"block\"."));
        const std::int64_t number = truncated(*block);
        const std::int64_t index = number == std::numeric_limits<std::int64_t>::min() ? number : number - 1;
        const BlockList& blocks = document->pages()[std::size_t(page)]->blocks();
        // On a page of 4 blocks the number 4 gives index 3 and passes, while 0 and 5 are refused.
        // An empty page refuses every number.
        if (index < 0 || index >= std::int64_t(blocks.size()))
            throw ArgumentError(agentText("Il blocco ") + numberText(number) + agentText(" non esiste a pagina ") +
                                numberText(page + 1) + agentText(" (") + numberText(std::int64_t(blocks.size())) +
                                agentText(" blocchi)."));
        return Located{page, index, blocks[std::size_t(index)]};
    }
};

namespace {

// Capitalised names inside a searched text, for the leftovers report.
const QRegularExpression& namePattern()
{
    // One capital and at least three more letters, accented Latin ones included: "Rossi" and
    // "Città" match, "Ann" does not. The pattern is static, so it is built once.
    static const QRegularExpression pattern(QStringLiteral("[A-Z\\x{00C0}-\\x{00DD}][A-Za-z\\x{00C0}-\\x{00FF}]{3,}"));
    return pattern;
}

// Looks for what a replacement may have missed, in the document as it is after the change.
// Replacing "Studio Rossi" with "Studio Bianchi" gives the candidates "Studio Rossi", "Studio" and
// "Rossi"; "Studio" is skipped because the new text contains it, and two remaining uses of "Rossi"
// are reported as "Rossi" ×2. An empty result means nothing to report.
QString leftovers(const DocumentService& service, const QuillDocument& changed, const QString& find,
                  const QString& replacement)
{
    QStringList candidates{find};
    // A search text with a square bracket is looked for only as a whole; its single words are not
    // tried.
    if (!find.contains(QLatin1Char('['))) {
        auto matches = namePattern().globalMatch(find);
        while (matches.hasNext()) {
            const QString name = matches.next().captured(0);
            if (!candidates.contains(name))
                candidates.push_back(name);
        }
    }
    QStringList found;
    for (const QString& candidate : candidates) {
        // The replacement has just put this text into the document, so counting it would report
        // the new wording as a leftover.
        if (replacement.contains(candidate))
            continue;
        const qsizetype count = service.countOccurrences(changed, candidate);
        if (count > 0)
            found.push_back(agentText("\"") + candidate + agentText("\" ×") + numberText(count));
    }
    return found.join(QStringLiteral(", "));
}

// Words the failure when nothing matched. If a page was given but the text stands elsewhere, the
// agent learns where: searched on page 2 and present on 1 and 4, it reads "non è a pagina 2: è a
// pagina 1, 4". Otherwise the plain sentence is enough.
QString notFound(const DocumentService& service, const QuillDocument& document, const QString& find,
                 std::optional<std::int64_t> pageIndex)
{
    const QString plain = agentText("\"") + find + agentText("\" non trovato.");
    if (!pageIndex || service.countOccurrences(document, find) == 0)
        return plain;
    QStringList pages;
    for (std::int64_t i = 0; i < std::int64_t(document.pages().size()); ++i) {
        if (service.countOccurrences(document, find, i) > 0)
            pages.push_back(numberText(i + 1));
    }
    // The count without a page was above zero, so if no single page holds the text it must be in
    // one of the fields outside the pages.
    const QString place = pages.isEmpty() ? agentText("solo nel titolo, nel sottotitolo o nel cliente del documento")
                                          : agentText("a pagina ") + pages.join(QStringLiteral(", "));
    return agentText("\"") + find + agentText("\" non è a pagina ") + numberText(*pageIndex + 1) + agentText(": è ") +
           place + agentText(". Ometti \"page\" per sostituirlo ovunque.");
}

// The image's bytes: kept with the attachment, or read again from its file
// once the upload has let them go.
QByteArray imageBytes(const AgentAttachment& attachment)
{
    // With no path there is nothing to read again, so the bytes are returned even when empty. A
    // file that cannot be opened gives an empty array too, and addImage refuses both cases as an
    // unreadable image.
    if (!attachment.bytes().isEmpty() || !attachment.path())
        return attachment.bytes();
    QFile file(*attachment.path());
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

// Makes absent, empty and blank text one case, which is how createDocument catches a title made of
// spaces. A value of another type still throws in text().
QString trimmedText(const ToolArguments& args, const char* key)
{
    return args.text(key).value_or(QString()).trimmed();
}

} // namespace

namespace document_tools {

// Applies no operation: the snapshot goes back whole as the result's data, beside the summary.
ToolResult readDocument(const ToolRun& run)
{
    return ToolResult::success(agentText("Lette ") + numberText(run.pageCount()) + agentText(" pagine"), std::nullopt,
                               run.document->toJson());
}

// Without a position the index is the page count, one past the last page: in a document of 3 pages
// it is 3, and summary and focus name page 4.
ToolResult addPage(const ToolRun& run)
{
    const Json& object = requireObject(run.args.value("page"));
    PagePtr page = DocPage::fromJson(object);
    // Named as requested, even where the operation clamps the position.
    const std::int64_t index = run.position().value_or(run.pageCount());
    return run.apply({AddPage{page, index}}, agentText("Aggiunta la pagina ") + numberText(index + 1), int(index + 1));
}

ToolResult deletePage(const ToolRun& run)
{
    const std::int64_t index = run.pageIndex();
    const std::int64_t p = index + 1;
    // The focus goes to the page before the deleted one, so deleting page 3 shows page 2. Page 1
    // has none before it and keeps the focus on 1.
    return run.apply({DeletePage{index}}, agentText("Eliminata la pagina ") + numberText(p), int(p == 1 ? 1 : p - 1));
}

ToolResult updatePage(const ToolRun& run)
{
    const std::int64_t index = run.pageIndex();
    UpdatePage op{index};
    op.title = run.args.text("title");
    // Tested first so that an update without a layout leaves the field as UpdatePage sets it up,
    // instead of parsing a name that was not given.
    if (run.args.value("layout"))
        op.layout = parsePageLayout(run.args.name("layout"));
    // An empty array counts as given and sets an empty block list; leaving "blocks" out does not
    // touch the field. An entry that is no object throws here, before anything has been applied.
    if (const Json* blocks = run.args.list("blocks")) {
        std::vector<BlockPtr> list;
        for (const Json& entry : *blocks)
            list.push_back(DocBlock::fromJson(requireObject(&entry)));
        op.blocks = BlockList(std::move(list));
    }
    return run.apply({op}, agentText("Aggiornata la pagina ") + numberText(index + 1), int(index + 1));
}

ToolResult replaceText(const ToolRun& run)
{
    const QString find = run.args.text("find").value_or(QString());
    const QString replacement = run.args.text("replace").value_or(QString());
    std::optional<std::int64_t> pageIndex;
    // Tests for any value, not just a number: a page of the wrong type must be refused by
    // pageIndex, or the text would be replaced in the whole document instead of on one page.
    if (run.args.value("page"))
        pageIndex = run.pageIndex();
    // Counted on the snapshot before the change, because the number goes into the summary that
    // labels it. With no match the handler ends here and nothing is applied.
    const qsizetype count = run.service.countOccurrences(*run.document, find, pageIndex);
    if (count == 0)
        return ToolResult::failure(notFound(run.service, *run.document, find, pageIndex));
    const QString summary = count == 1 ? agentText("Sostituita 1 occorrenza")
                                       : agentText("Sostituite ") + numberText(count) + agentText(" occorrenze");
    std::optional<int> focus;
    if (pageIndex)
        focus = int(*pageIndex + 1);
    ToolResult result = run.apply({ReplaceText{find, replacement, pageIndex}}, summary, focus);
    // run.document still holds the old text, so the changed document is fetched from the host. The
    // hint about leftovers is added to the result only; the label passed to the host stays short.
    if (const DocumentPtr changed = run.host.activeDocument()) {
        const QString left = leftovers(run.service, *changed, find, replacement);
        if (!left.isEmpty())
            result.summary = summary + agentText(". Ancora nel documento: ") + left +
                             agentText(". Se è lo stesso nome o testo, sostituisci anche questo.");
    }
    return result;
}

// Here "block" is the new block's content, an object, and not a number as in locateBlock;
// "position" says where it goes.
ToolResult insertBlock(const ToolRun& run)
{
    const std::int64_t index = run.pageIndex();
    BlockPtr block = DocBlock::fromJson(requireObject(run.args.value("block")));
    return run.apply({InsertBlock{index, block, run.position()}},
                     agentText("Inserito un blocco a pagina ") + numberText(index + 1), int(index + 1));
}

ToolResult updateBlock(const ToolRun& run)
{
    const ToolRun::Located located = run.locateBlock();
    Json content = requireObject(run.args.value("content"));
    // UpdateBlock carries no page or position, only the block, so its id has to say which one is
    // replaced. The existing id overwrites whatever the agent sent, in a copy because the
    // arguments are read-only.
    content["id"] = json::toStd(located.value->id());
    BlockPtr block = DocBlock::fromJson(content);
    return run.apply({UpdateBlock{block}},
                     agentText("Aggiornato il blocco ") + numberText(located.block + 1) + agentText(" a pagina ") +
                         numberText(located.page + 1),
                     int(located.page + 1));
}

// Removes by id; the page and block numbers are used for the summary and the focus only.
ToolResult removeBlock(const ToolRun& run)
{
    const ToolRun::Located located = run.locateBlock();
    return run.apply({RemoveBlock{located.value->id()}},
                     agentText("Rimosso il blocco ") + numberText(located.block + 1) + agentText(" da pagina ") +
                         numberText(located.page + 1),
                     int(located.page + 1));
}

ToolResult addTable(const ToolRun& run)
{
    const std::int64_t index = run.pageIndex();
    const std::int64_t p = index + 1;
    QStringList columns;
    if (const Json* list = run.args.list("columns")) {
        for (const Json& column : *list)
            columns.push_back(json::scalarText(column));
    }
    // The table reads these itself; their types are checked like any argument.
    (void)run.args.list("rows");
    (void)run.args.text("caption");
    // Headings are compared as one joined line: the columns Nome and Totale give "Nome|Totale". A
    // table on the same page with the same line leads to a refusal that sends the agent to
    // update_block, so that asking for more rows does not leave a second table. Tables on other
    // pages are not looked at.
    const QString wanted = columns.join(QLatin1Char('|'));
    const BlockList& blocks = run.document->pages()[std::size_t(index)]->blocks();
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        const auto* table = dynamic_cast<const TableBlock*>(blocks[i].get());
        if (table && table->columns().join(QLatin1Char('|')) == wanted) {
            const QString b = numberText(std::int64_t(i) + 1);
            return ToolResult::failure(agentText("La pagina ") + numberText(p) +
                                       agentText(" ha già questa tabella (blocco ") + b +
                                       agentText("). Per aggiungere righe chiama update_block sul blocco ") + b +
                                       agentText(" con tutte le righe."));
        }
    }
    // The call's arguments double as the block's JSON, since columns, rows and caption already
    // bear the names the table reads. Type and id are set afterwards, so values sent by the agent
    // under those keys do not count.
    Json object = run.args.all().is_object() ? run.args.all() : Json::object();
    object["type"] = "table";
    object["id"] = json::toStd(newId());
    BlockPtr block = DocBlock::fromJson(object);
    return run.apply({InsertBlock{index, block, run.position()}},
                     agentText("Aggiunta una tabella a pagina ") + numberText(p), int(p));
}

// Without "attachment" the data stays unset and the block is a placeholder. With one, the
// attachment must be found, have an image type and decode; each failed step throws before the
// block is built.
ToolResult addImage(const ToolRun& run)
{
    const std::int64_t index = run.pageIndex();
    const std::int64_t p = index + 1;
    const std::optional<QString> name = run.args.text("attachment");
    const QString caption = run.args.text("caption").value_or(QString());
    const double height = run.args.real("height").value_or(200.0);
    std::optional<QByteArray> data;
    if (name) {
        const std::optional<AgentAttachment> attachment = run.host.attachment(*name);
        if (!attachment)
            throw ArgumentError(agentText("Allegato \"") + *name + agentText("\" non trovato."));
        // Only a real picture may reach the page: anything else would break
        // the document's rendering.
        if (!attachment->mimeType().startsWith(QLatin1String("image/")))
            throw ArgumentError(agentText("L'allegato \"") + *name +
                                agentText("\" non è un'immagine: si possono inserire solo immagini (PNG o JPEG)."));
        // Comes after the type check, so the file of an attachment of another type is not opened
        // here.
        QByteArray bytes = imageBytes(*attachment);
        // Decoded small: a large scan is as valid as a small photo.
        if (bytes.isEmpty() || PictureReader::cover(bytes, QSizeF(64, 64)).isNull())
            throw ArgumentError(agentText("Impossibile leggere l'immagine \"") + *name +
                                agentText("\": chiedi all'utente di allegarla di nuovo."));
        data = std::move(bytes);
    }
    // Built directly and not through DocBlock::fromJson, because the picture's bytes come from the
    // attachment and not from the call's JSON.
    auto block = std::make_shared<ImageBlock>(newId(), std::move(data), caption, height);
    return run.apply({InsertBlock{index, block, run.position()}},
                     agentText("Aggiunta un'immagine a pagina ") + numberText(p), int(p));
}

// Uses the same operation as updatePage, with the layout as the only field filled in.
ToolResult changeLayout(const ToolRun& run)
{
    const std::int64_t index = run.pageIndex();
    UpdatePage op{index};
    op.layout = parsePageLayout(run.args.name("layout"));
    return run.apply({op}, agentText("Impaginazione aggiornata a pagina ") + numberText(index + 1), int(index + 1));
}

ToolResult setTheme(const ToolRun& run)
{
    std::optional<std::uint32_t> accent;
    // An absent accent is fine and stays unset; one that is given but cannot be read as a colour
    // is refused before the theme is touched.
    if (const Json* given = run.args.value("accent")) {
        accent = parseColor(*given);
        if (!accent)
            throw ArgumentError(agentText("Colore non valido \"") + json::scalarText(*given) + agentText("\"."));
    }
    const DocTheme theme = run.document->theme().copyWith(accent, run.args.text("brandName"));
    return run.apply({SetTheme{theme}}, agentText("Tema aggiornato"), std::nullopt);
}

// Every text is read before apply, so one field of the wrong type refuses the whole call and none
// of the others is changed.
ToolResult updateMetadata(const ToolRun& run)
{
    UpdateMetadata op;
    op.title = run.args.text("title");
    op.subtitle = run.args.text("subtitle");
    op.client = run.args.text("client");
    op.author = run.args.text("author");
    op.status = parseDocumentStatus(run.args.name("status"));
    return run.apply({op}, agentText("Dati aggiornati"), std::nullopt);
}

// Takes the host instead of a ToolRun because it must work with no document open. Title and pages
// are checked before anything is created.
ToolResult createDocument(ThreadToolHost& host, const ToolArguments& args)
{
    const QString title = trimmedText(args, "title");
    if (title.isEmpty())
        throw ArgumentError(agentText("Manca il titolo."));
    std::vector<PagePtr> pages;
    if (const Json* list = args.list("pages")) {
        for (const Json& entry : *list)
            pages.push_back(DocPage::fromJson(requireObject(&entry)));
    }
    if (pages.empty())
        throw ArgumentError(agentText("Un documento deve avere almeno una pagina."));
    // Must be read before openNewDocument binds the new document to the thread: the new one joins
    // the project of the one open until now, if there is one.
    const DocumentPtr current = host.activeDocument();
    const DateTime now = DateTime::now();
    DocMetadata metadata(title, trimmedText(args, "subtitle"), trimmedText(args, "author"),
                         trimmedText(args, "client"), DocumentStatus::draft, now, now);
    std::optional<std::uint32_t> accent;
    // A colour that cannot be read falls back to kDefaultAccent here, while setTheme refuses it.
    if (const Json* given = args.value("accent"))
        accent = parseColor(*given);
    DocTheme theme(accent.value_or(kDefaultAccent), args.text("brandName").value_or(QString()));
    // Taken now because the vector is moved into the document below and its size could not be
    // relied on afterwards.
    const std::size_t count = pages.size();
    auto document = std::make_shared<const QuillDocument>(newId(), current ? current->projectId() : QString(),
                                                          std::move(metadata), std::move(theme),
                                                          PageList(std::move(pages)));
    host.openNewDocument(document);
    const QString summary =
        count == 1 ? agentText("Creato un documento di 1 pagina")
                   : agentText("Creato un documento di ") + numberText(std::int64_t(count)) + agentText(" pagine");
    return ToolResult::success(summary, 1, Json{{"documentId", json::toStd(document->id())}});
}

// Takes the shared pointer by value, so the coroutine keeps the host alive while the export is
// pending. Errors from the export are not caught here and reach executeCall.
Task<ToolResult> exportPdf(std::shared_ptr<ThreadToolHost> host)
{
    const std::optional<QString> path = co_await host->exportActiveDocument();
    if (!path)
        co_return ToolResult::failure(agentText("Esportazione annullata."));
    co_return ToolResult::success(agentText("Salvato in ") + *path, std::nullopt, Json{{"path", json::toStd(*path)}});
}

} // namespace document_tools

namespace {

// Throws the stored error again to sort it by type. Errors meant for the agent keep their own
// message; wrong types and anything unrecognised get the "Argomenti non validi" prefix.
ToolResult failureOf(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const DocumentOperationException& e) {
        return ToolResult::failure(e.message());
    } catch (const ArgumentError& e) {
        return ToolResult::failure(e.message());
    } catch (const ArgumentTypeError& e) {
        return ToolResult::failure(agentText("Argomenti non validi: ") + e.message());
    } catch (...) {
        return ToolResult::failure(agentText("Argomenti non validi: ") + errorText(std::current_exception()));
    }
}

// Holds its own copies: the executor may go before the call ends.
Task<ToolResult> executeCall(std::shared_ptr<ThreadToolHost> host, const DocumentService* service, AgentToolCall call)
{
    std::exception_ptr failure;
    try {
        const ToolArguments args(call.arguments);
        const ToolDefinition* tool = toolDefinition(call.name);
        const ToolHandler* handler = tool ? &tool->handler : nullptr;
        // Comes before the check for an open document, which a tool that makes one does not need.
        // An unknown name leaves handler null and falls through the checks to the refusal at the
        // end.
        if (const auto* making = handler ? std::get_if<MakesDocument>(handler) : nullptr)
            co_return making->run(*host, args);
        const DocumentPtr document = host->activeDocument();
        if (!document)
            co_return ToolResult::failure(agentText("Nessun documento aperto."));
        // Gets the shared pointer and not a ToolRun, because this work suspends and must hold the
        // host itself.
        if (const auto* awaiting = handler ? std::get_if<AwaitsHost>(handler) : nullptr) {
            Task<ToolResult> awaited = awaiting->run(host);
            co_return co_await std::move(awaited);
        }
        // The companion's tools go to the companion, not here.
        const auto* editing = handler ? std::get_if<EditsDocument>(handler) : nullptr;
        if (!editing)
            co_return ToolResult::failure(agentText("Strumento sconosciuto \"") + call.name + agentText("\"."));
        co_return editing->run(ToolRun{*host, *service, document, args});
    } catch (...) {
        failure = std::current_exception();
    }
    // A cancelled call is no answer for the agent: it must go on to whoever awaits the task
    // instead of becoming a failed result.
    if (isCancellation(failure))
        std::rethrow_exception(failure);
    co_return failureOf(failure);
}

} // namespace

DocumentToolExecutor::DocumentToolExecutor(std::shared_ptr<ThreadToolHost> host, const DocumentService& service)
    : host_(std::move(host)), service_(service)
{
}

Task<ToolResult> DocumentToolExecutor::execute(AgentToolCall call)
{
    // The host is shared with the running call, but the service is passed as a plain pointer, so
    // it must outlive every call started here.
    return executeCall(host_, &service_, std::move(call));
}

} // namespace quillory

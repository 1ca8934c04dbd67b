#include "features/agent/tools/document_tool_executor.h"

#include "features/document/model/parse_color.h"
#include "features/document/render/picture_reader.h"

#include <QFile>
#include <QRegularExpression>
#include <QSizeF>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <unordered_map>

namespace quillory {

namespace {

// A refusal whose message goes to the agent as it is.
class ArgumentError : public std::runtime_error {
public:
    explicit ArgumentError(const QString& message) : std::runtime_error(message.toStdString()), message_(message) {}
    const QString& message() const { return message_; }

private:
    QString message_;
};

// A value of the wrong JSON type: reported after "Argomenti non validi: ".
class ArgumentTypeError : public std::runtime_error {
public:
    explicit ArgumentTypeError(const QString& message) : std::runtime_error(message.toStdString()), message_(message) {}
    const QString& message() const { return message_; }

private:
    QString message_;
};

QString q(const char* utf8)
{
    return QString::fromUtf8(utf8);
}

// The received value's type in words, for the agent.
QString typeWords(const Json* value)
{
    if (!value || value->is_null())
        return q("niente");
    switch (value->type()) {
    case Json::value_t::string:
        return q("un testo");
    case Json::value_t::boolean:
        return q("un valore vero/falso");
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
    case Json::value_t::number_float:
        return q("un numero");
    case Json::value_t::array:
        return q("un elenco");
    case Json::value_t::object:
        return q("un oggetto");
    default:
        return q("un valore sconosciuto");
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
    if (value >= 9.2e18)
        return std::numeric_limits<std::int64_t>::max();
    if (value <= -9.2e18)
        return std::numeric_limits<std::int64_t>::min();
    return std::int64_t(value);
}

// The arguments of one call, read by name. Absent and null are the same.
class Arguments {
public:
    explicit Arguments(const Json& json) : json_(json) {}

    const Json* value(const char* key) const
    {
        if (!json_.is_object())
            return nullptr;
        auto it = json_.find(key);
        return it == json_.end() || it->is_null() ? nullptr : &*it;
    }
    const Json& all() const { return json_; }

    std::optional<QString> text(const char* key) const
    {
        const Json* v = value(key);
        if (!v)
            return std::nullopt;
        if (!v->is_string())
            throw ArgumentTypeError(q("\"") + q(key) + q("\" deve essere un testo, ricevuto ") + typeWords(v) + q("."));
        return json::toQString(v->get<std::string>());
    }
    const Json* list(const char* key) const
    {
        const Json* v = value(key);
        if (v && !v->is_array())
            throw ArgumentTypeError(q("\"") + q(key) + q("\" deve essere un elenco, ricevuto ") + typeWords(v) + q("."));
        return v;
    }
    std::optional<double> real(const char* key) const
    {
        const Json* v = value(key);
        if (!v)
            return std::nullopt;
        if (!v->is_number())
            throw ArgumentTypeError(q("\"") + q(key) + q("\" deve essere un numero, ricevuto ") + typeWords(v) + q("."));
        return v->get<double>();
    }
    // "page", "block", "position": anything but a number counts as absent.
    const Json* number(const char* key) const
    {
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

// The value must be an object; anything else is refused by its type.
const Json& requireObject(const Json* value)
{
    if (!value || !value->is_object())
        throw ArgumentError(q("Atteso un oggetto, ricevuto ") + typeWords(value) + q("."));
    return *value;
}

QString n(std::int64_t number)
{
    return QString::number(number);
}

// One handler invocation: the host, the document as it was when the call
// was dispatched, and the arguments.
struct Run {
    ThreadToolHost& host;
    const DocumentService& service;
    DocumentPtr document;
    Arguments args;

    ToolResult apply(std::vector<DocOperation> operations, const QString& summary, std::optional<int> focus) const
    {
        host.applyOperations(operations, summary);
        return ToolResult::success(summary, focus);
    }

    std::int64_t pageCount() const { return std::int64_t(document->pages().size()); }

    std::int64_t pageIndex() const
    {
        const Json* page = args.number("page");
        if (!page)
            throw ArgumentError(q("Manca \"page\"."));
        const std::int64_t number = truncated(*page);
        const std::int64_t index = number == std::numeric_limits<std::int64_t>::min() ? number : number - 1;
        if (index < 0 || index >= pageCount())
            throw ArgumentError(q("La pagina ") + n(number) + q(" non esiste (") + n(pageCount()) +
                                q(" pagine). \"page\" è un numero di pagina; i blocchi di una pagina si numerano a "
                                  "parte con \"block\"."));
        return index;
    }

    // Passed on unchecked: the operations clamp positions.
    std::optional<std::int64_t> position() const
    {
        const Json* value = args.number("position");
        if (!value)
            return std::nullopt;
        if (value->is_number_float())
            return truncated(Json(value->get<double>() - 1.0));
        const std::int64_t number = truncated(*value);
        return number == std::numeric_limits<std::int64_t>::min() ? number : number - 1;
    }

    struct Located {
        std::int64_t page;
        std::int64_t block;
        BlockPtr value;
    };
    // In a one-page document the block is always on that page.
    Located locateBlock() const
    {
        const std::int64_t page = pageCount() == 1 ? 0 : pageIndex();
        const Json* block = args.number("block");
        if (!block)
            throw ArgumentError(q("Manca \"block\"."));
        const std::int64_t number = truncated(*block);
        const std::int64_t index = number == std::numeric_limits<std::int64_t>::min() ? number : number - 1;
        const BlockList& blocks = document->pages()[std::size_t(page)]->blocks();
        if (index < 0 || index >= std::int64_t(blocks.size()))
            throw ArgumentError(q("Il blocco ") + n(number) + q(" non esiste a pagina ") + n(page + 1) + q(" (") +
                                n(std::int64_t(blocks.size())) + q(" blocchi)."));
        return Located{page, index, blocks[std::size_t(index)]};
    }
};

using Handler = std::function<ToolResult(const Run&)>;

ToolResult readDocument(const Run& run)
{
    return ToolResult::success(q("Lette ") + n(run.pageCount()) + q(" pagine"), std::nullopt, run.document->toJson());
}

ToolResult addPage(const Run& run)
{
    const Json& object = requireObject(run.args.value("page"));
    PagePtr page = DocPage::fromJson(object);
    // Named as requested, even where the operation clamps the position.
    const std::int64_t index = run.position().value_or(run.pageCount());
    return run.apply({AddPage{page, index}}, q("Aggiunta la pagina ") + n(index + 1), int(index + 1));
}

ToolResult deletePage(const Run& run)
{
    const std::int64_t index = run.pageIndex();
    const std::int64_t p = index + 1;
    return run.apply({DeletePage{index}}, q("Eliminata la pagina ") + n(p), int(p == 1 ? 1 : p - 1));
}

ToolResult updatePage(const Run& run)
{
    const std::int64_t index = run.pageIndex();
    UpdatePage op{index};
    op.title = run.args.text("title");
    if (run.args.value("layout"))
        op.layout = parsePageLayout(run.args.name("layout"));
    if (const Json* blocks = run.args.list("blocks")) {
        std::vector<BlockPtr> list;
        for (const Json& entry : *blocks)
            list.push_back(DocBlock::fromJson(requireObject(&entry)));
        op.blocks = BlockList(std::move(list));
    }
    return run.apply({op}, q("Aggiornata la pagina ") + n(index + 1), int(index + 1));
}

// Capitalised names inside a searched text, for the leftovers report.
const QRegularExpression& namePattern()
{
    static const QRegularExpression pattern(QStringLiteral("[A-Z\\x{00C0}-\\x{00DD}][A-Za-z\\x{00C0}-\\x{00FF}]{3,}"));
    return pattern;
}

QString leftovers(const DocumentService& service, const QuillDocument& changed, const QString& find,
                  const QString& replacement)
{
    QStringList candidates{find};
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
        if (replacement.contains(candidate))
            continue;
        const qsizetype count = service.countOccurrences(changed, candidate);
        if (count > 0)
            found.push_back(q("\"") + candidate + q("\" ×") + n(count));
    }
    return found.join(QStringLiteral(", "));
}

QString notFound(const DocumentService& service, const QuillDocument& document, const QString& find,
                 std::optional<std::int64_t> pageIndex)
{
    const QString plain = q("\"") + find + q("\" non trovato.");
    if (!pageIndex || service.countOccurrences(document, find) == 0)
        return plain;
    QStringList pages;
    for (std::int64_t i = 0; i < std::int64_t(document.pages().size()); ++i) {
        if (service.countOccurrences(document, find, i) > 0)
            pages.push_back(n(i + 1));
    }
    const QString place = pages.isEmpty() ? q("solo nel titolo, nel sottotitolo o nel cliente del documento")
                                          : q("a pagina ") + pages.join(QStringLiteral(", "));
    return q("\"") + find + q("\" non è a pagina ") + n(*pageIndex + 1) + q(": è ") + place +
           q(". Ometti \"page\" per sostituirlo ovunque.");
}

ToolResult replaceText(const Run& run)
{
    const QString find = run.args.text("find").value_or(QString());
    const QString replacement = run.args.text("replace").value_or(QString());
    std::optional<std::int64_t> pageIndex;
    if (run.args.value("page"))
        pageIndex = run.pageIndex();
    const qsizetype count = run.service.countOccurrences(*run.document, find, pageIndex);
    if (count == 0)
        return ToolResult::failure(notFound(run.service, *run.document, find, pageIndex));
    const QString summary = count == 1 ? q("Sostituita 1 occorrenza") : q("Sostituite ") + n(count) + q(" occorrenze");
    std::optional<int> focus;
    if (pageIndex)
        focus = int(*pageIndex + 1);
    ToolResult result = run.apply({ReplaceText{find, replacement, pageIndex}}, summary, focus);
    if (const DocumentPtr changed = run.host.activeDocument()) {
        const QString left = leftovers(run.service, *changed, find, replacement);
        if (!left.isEmpty())
            result.summary = summary + q(". Ancora nel documento: ") + left +
                             q(". Se è lo stesso nome o testo, sostituisci anche questo.");
    }
    return result;
}

ToolResult insertBlock(const Run& run)
{
    const std::int64_t index = run.pageIndex();
    BlockPtr block = DocBlock::fromJson(requireObject(run.args.value("block")));
    return run.apply({InsertBlock{index, block, run.position()}}, q("Inserito un blocco a pagina ") + n(index + 1),
                     int(index + 1));
}

ToolResult updateBlock(const Run& run)
{
    const Run::Located located = run.locateBlock();
    Json content = requireObject(run.args.value("content"));
    content["id"] = json::toStd(located.value->id());
    BlockPtr block = DocBlock::fromJson(content);
    return run.apply({UpdateBlock{block}},
                     q("Aggiornato il blocco ") + n(located.block + 1) + q(" a pagina ") + n(located.page + 1),
                     int(located.page + 1));
}

ToolResult removeBlock(const Run& run)
{
    const Run::Located located = run.locateBlock();
    return run.apply({RemoveBlock{located.value->id()}},
                     q("Rimosso il blocco ") + n(located.block + 1) + q(" da pagina ") + n(located.page + 1),
                     int(located.page + 1));
}

ToolResult addTable(const Run& run)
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
    const QString wanted = columns.join(QLatin1Char('|'));
    const BlockList& blocks = run.document->pages()[std::size_t(index)]->blocks();
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        const auto* table = dynamic_cast<const TableBlock*>(blocks[i].get());
        if (table && table->columns().join(QLatin1Char('|')) == wanted) {
            const QString b = n(std::int64_t(i) + 1);
            return ToolResult::failure(q("La pagina ") + n(p) + q(" ha già questa tabella (blocco ") + b +
                                       q("). Per aggiungere righe chiama update_block sul blocco ") + b +
                                       q(" con tutte le righe."));
        }
    }
    Json object = run.args.all().is_object() ? run.args.all() : Json::object();
    object["type"] = "table";
    object["id"] = json::toStd(newId());
    BlockPtr block = DocBlock::fromJson(object);
    return run.apply({InsertBlock{index, block, run.position()}}, q("Aggiunta una tabella a pagina ") + n(p), int(p));
}

// The image's bytes: kept with the attachment, or read again from its file
// once the upload has let them go.
QByteArray imageBytes(const AgentAttachment& attachment)
{
    if (!attachment.bytes().isEmpty() || !attachment.path())
        return attachment.bytes();
    QFile file(*attachment.path());
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

ToolResult addImage(const Run& run)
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
            throw ArgumentError(q("Allegato \"") + *name + q("\" non trovato."));
        // Only a real picture may reach the page: anything else would break
        // the document's rendering.
        if (!attachment->mimeType().startsWith(QLatin1String("image/")))
            throw ArgumentError(q("L'allegato \"") + *name +
                                q("\" non è un'immagine: si possono inserire solo immagini (PNG o JPEG)."));
        QByteArray bytes = imageBytes(*attachment);
        // Decoded small: a large scan is as valid as a small photo.
        if (bytes.isEmpty() || PictureReader::cover(bytes, QSizeF(64, 64)).isNull())
            throw ArgumentError(q("Impossibile leggere l'immagine \"") + *name +
                                q("\": chiedi all'utente di allegarla di nuovo."));
        data = std::move(bytes);
    }
    auto block = std::make_shared<ImageBlock>(newId(), std::move(data), caption, height);
    return run.apply({InsertBlock{index, block, run.position()}}, q("Aggiunta un'immagine a pagina ") + n(p), int(p));
}

ToolResult changeLayout(const Run& run)
{
    const std::int64_t index = run.pageIndex();
    UpdatePage op{index};
    op.layout = parsePageLayout(run.args.name("layout"));
    return run.apply({op}, q("Impaginazione aggiornata a pagina ") + n(index + 1), int(index + 1));
}

ToolResult setTheme(const Run& run)
{
    std::optional<std::uint32_t> accent;
    if (const Json* given = run.args.value("accent")) {
        accent = parseColor(*given);
        if (!accent)
            throw ArgumentError(q("Colore non valido \"") + json::scalarText(*given) + q("\"."));
    }
    const DocTheme theme = run.document->theme().copyWith(accent, run.args.text("brandName"));
    return run.apply({SetTheme{theme}}, q("Tema aggiornato"), std::nullopt);
}

ToolResult updateMetadata(const Run& run)
{
    UpdateMetadata op;
    op.title = run.args.text("title");
    op.subtitle = run.args.text("subtitle");
    op.client = run.args.text("client");
    op.author = run.args.text("author");
    op.status = parseDocumentStatus(run.args.name("status"));
    return run.apply({op}, q("Dati aggiornati"), std::nullopt);
}

const std::unordered_map<std::string, Handler>& handlers()
{
    static const std::unordered_map<std::string, Handler> table = {
        {"read_document", readDocument},   {"add_page", addPage},         {"delete_page", deletePage},
        {"update_page", updatePage},       {"replace_text", replaceText}, {"insert_block", insertBlock},
        {"update_block", updateBlock},     {"remove_block", removeBlock}, {"add_table", addTable},
        {"add_image", addImage},           {"change_layout", changeLayout}, {"set_theme", setTheme},
        {"update_metadata", updateMetadata},
    };
    return table;
}

QString trimmedText(const Arguments& args, const char* key)
{
    return args.text(key).value_or(QString()).trimmed();
}

ToolResult createDocument(ThreadToolHost& host, const Arguments& args)
{
    const QString title = trimmedText(args, "title");
    if (title.isEmpty())
        throw ArgumentError(q("Manca il titolo."));
    std::vector<PagePtr> pages;
    if (const Json* list = args.list("pages")) {
        for (const Json& entry : *list)
            pages.push_back(DocPage::fromJson(requireObject(&entry)));
    }
    if (pages.empty())
        throw ArgumentError(q("Un documento deve avere almeno una pagina."));
    const DocumentPtr current = host.activeDocument();
    const DateTime now = DateTime::now();
    DocMetadata metadata(title, trimmedText(args, "subtitle"), trimmedText(args, "author"),
                         trimmedText(args, "client"), DocumentStatus::draft, now, now);
    std::optional<std::uint32_t> accent;
    if (const Json* given = args.value("accent"))
        accent = parseColor(*given);
    DocTheme theme(accent.value_or(kDefaultAccent), args.text("brandName").value_or(QString()));
    const std::size_t count = pages.size();
    auto document = std::make_shared<const QuillDocument>(newId(), current ? current->projectId() : QString(),
                                                          std::move(metadata), std::move(theme),
                                                          PageList(std::move(pages)));
    host.openNewDocument(document);
    const QString summary =
        count == 1 ? q("Creato un documento di 1 pagina") : q("Creato un documento di ") + n(std::int64_t(count)) + q(" pagine");
    return ToolResult::success(summary, 1, Json{{"documentId", json::toStd(document->id())}});
}

ToolResult failureOf(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const DocumentOperationException& e) {
        return ToolResult::failure(e.message());
    } catch (const ArgumentError& e) {
        return ToolResult::failure(e.message());
    } catch (const ArgumentTypeError& e) {
        return ToolResult::failure(q("Argomenti non validi: ") + e.message());
    } catch (...) {
        return ToolResult::failure(q("Argomenti non validi: ") + errorText(std::current_exception()));
    }
}

Task<ToolResult> exportPdf(std::shared_ptr<ThreadToolHost> host)
{
    const std::optional<QString> path = co_await host->exportActiveDocument();
    if (!path)
        co_return ToolResult::failure(q("Esportazione annullata."));
    co_return ToolResult::success(q("Salvato in ") + *path, std::nullopt, Json{{"path", json::toStd(*path)}});
}

// Holds its own copies: the executor may go before the call ends.
Task<ToolResult> executeCall(std::shared_ptr<ThreadToolHost> host, const DocumentService* service, AgentToolCall call)
{
    std::exception_ptr failure;
    try {
        const Arguments args(call.arguments);
        if (call.name == QLatin1String("create_document"))
            co_return createDocument(*host, args);
        const DocumentPtr document = host->activeDocument();
        if (!document)
            co_return ToolResult::failure(q("Nessun documento aperto."));
        if (call.name == QLatin1String("export_pdf"))
            co_return co_await exportPdf(host);
        const auto handler = handlers().find(json::toStd(call.name));
        if (handler == handlers().end())
            co_return ToolResult::failure(q("Strumento sconosciuto \"") + call.name + q("\"."));
        co_return handler->second(Run{*host, *service, document, args});
    } catch (...) {
        failure = std::current_exception();
    }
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
    return executeCall(host_, &service_, std::move(call));
}

} // namespace quillory

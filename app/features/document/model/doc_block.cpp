/*
 * Reads blocks from JSON, writes them back, flattens them to plain text and derives edited copies.
 * DocBlock::fromJson picks the concrete class from "type" and fills it through the format helpers,
 * and each toJson adds its kind's keys to what jsonHead starts. Nothing here changes an existing
 * block: replaceText and copyWith build a new one under the same id, so whoever holds the old
 * pointer still sees the old content. Text replacement runs through one helper, field by field,
 * which keeps its matching rules the same for all kinds.
 */
#include "features/document/model/doc_block.h"

#include "features/document/model/format_read.h"
#include "features/document/model/new_id.h"

#include <algorithm>

namespace quillory {

namespace {

// Matches are taken left to right and inserted text is not searched again: "aaa" with "aa"
// replaced by "b" gives "ba", and "aa" with "a" replaced by "aa" gives "aaaa".
QString replaced(const QString& text, const QString& find, const QString& replace)
{
    // QString::replace finds an empty string at every position, so without this check the
    // replacement would be inserted between all the characters.
    if (find.isEmpty())
        return text;
    QString out = text;
    out.replace(find, replace, Qt::CaseSensitive);
    return out;
}

// Each entry is searched on its own, so a match never spans two of them. An entry that becomes
// empty stays in the list, which keeps table cells under their columns.
QStringList replacedAll(const QStringList& list, const QString& find, const QString& replace)
{
    QStringList out;
    out.reserve(list.size());
    for (const QString& s : list)
        out.push_back(replaced(s, find, replace));
    return out;
}

std::string utf8(const QString& s) { return json::toStd(s); }

const QString kCellSeparator = QStringLiteral(" | ");

} // namespace

qsizetype countOccurrencesIn(QStringView text, QStringView find)
{
    // An empty find would match at `from` without moving it on, and the loop below would never
    // end.
    if (find.isEmpty())
        return 0;
    qsizetype count = 0;
    qsizetype from = 0;
    while (true) {
        const qsizetype at = text.indexOf(find, from, Qt::CaseSensitive);
        if (at < 0)
            return count;
        ++count;
        // Continues behind the whole match, in step with how replaced() consumes text: "aaaa"
        // holds "aa" twice, at 0 and 2, not three times.
        from = at + find.size();
    }
}

// These words are written to JSON and compared again on reading. If one is changed, blocks already
// stored under the old word read as paragraphs.
QString blockKindType(BlockKind kind)
{
    switch (kind) {
    case BlockKind::heading:
        return QStringLiteral("heading");
    case BlockKind::paragraph:
        return QStringLiteral("paragraph");
    case BlockKind::bullets:
        return QStringLiteral("bullets");
    case BlockKind::table:
        return QStringLiteral("table");
    case BlockKind::metrics:
        return QStringLiteral("metrics");
    case BlockKind::quote:
        return QStringLiteral("quote");
    case BlockKind::callout:
        return QStringLiteral("callout");
    case BlockKind::image:
        return QStringLiteral("image");
    }
    // Reached only by a value that is none of the enumerators. With no default case above, a
    // compiler can warn when a new kind is left out.
    return QStringLiteral("paragraph");
}

// Compares against blockKindType instead of keeping a second list of words, so the two directions
// cannot drift apart. A kind missing from kBlockKinds would be written but never recognised here.
// The match is exact: "Heading" gives none.
std::optional<BlockKind> parseBlockKind(QStringView type)
{
    for (const BlockKind k : kBlockKinds)
        if (type == blockKindType(k))
            return k;
    return std::nullopt;
}

Json DocBlock::jsonHead() const
{
    Json out = Json::object();
    out["id"] = utf8(id_);
    out["type"] = utf8(type());
    return out;
}

BlockPtr DocBlock::fromJson(const Json& json)
{
    // Anything but an object is read like an object without keys, so it ends up as a paragraph
    // instead of an error.
    const Json& o = json.is_object() ? json : format::emptyObject();
    std::optional<QString> givenId = format::optString(o, "id");
    // A block stored without an id gets a fresh one on each read, so the same JSON read twice
    // gives two different ids. Whether a given id is unique among other blocks is not checked
    // here.
    QString id = givenId ? std::move(*givenId) : newId();

    std::optional<BlockKind> kind;
    if (const auto it = o.find("type"); it != o.end() && it->is_string())
        kind = parseBlockKind(json::toQString(it->get_ref<const std::string&>()));

    // For an unknown type only the id and "text" are carried over; toJson then writes the block as
    // a "paragraph".
    switch (kind.value_or(BlockKind::paragraph)) {
    case BlockKind::heading: {
        QString text = format::stringOr(o, "text");
        // Clamped while still 64 bits wide, then narrowed: 0 becomes 1, 7 becomes 3, and
        // 4294967298 becomes 3 as well, where narrowing first would have wrapped it to 2.
        const std::int64_t level = format::optInteger(o, "level").value_or(1);
        return std::make_shared<HeadingBlock>(std::move(id), std::move(text), int(std::clamp<std::int64_t>(level, 1, 3)));
    }
    case BlockKind::paragraph:
        return std::make_shared<ParagraphBlock>(std::move(id), format::stringOr(o, "text"));
    case BlockKind::bullets: {
        const Json* items = format::optArray(o, "items");
        return std::make_shared<BulletListBlock>(std::move(id), items ? format::textList(*items) : QStringList());
    }
    case BlockKind::table: {
        const Json* columns = format::optArray(o, "columns");
        const Json* rows = format::optArray(o, "rows");
        QList<QStringList> rowList;
        if (rows) {
            rowList.reserve(qsizetype(rows->size()));
            // A null row is kept as a row without cells so that the rows after it hold their
            // place: [["a"], null, ["b"]] gives three rows. Any other non-array, such as a number,
            // fails the whole block.
            for (const Json& row : *rows) {
                if (row.is_null())
                    rowList.push_back({});
                else if (row.is_array())
                    rowList.push_back(format::textList(row));
                else
                    throw DocumentFormatException(std::string("a table row must be an array, not ") +
                                                  json::typeName(row));
            }
        }
        return std::make_shared<TableBlock>(std::move(id), columns ? format::textList(*columns) : QStringList(),
                                            std::move(rowList), format::stringOr(o, "caption"));
    }
    case BlockKind::metrics: {
        QList<Metric> list;
        if (const Json* items = format::optArray(o, "items")) {
            // Entries that are not objects are skipped, unlike bad table rows, which throw: an
            // object, a 5 and another object give two metrics.
            for (const Json& item : *items)
                if (item.is_object())
                    list.push_back(Metric::fromJson(item));
        }
        return std::make_shared<MetricsBlock>(std::move(id), std::move(list));
    }
    case BlockKind::quote: {
        // C++ leaves the evaluation order of arguments open; reading into a local first fixes it,
        // so "text" is read before "author".
        QString text = format::stringOr(o, "text");
        return std::make_shared<QuoteBlock>(std::move(id), std::move(text), format::stringOr(o, "author"));
    }
    case BlockKind::callout: {
        QString title = format::stringOr(o, "title");
        return std::make_shared<CalloutBlock>(std::move(id), std::move(title), format::stringOr(o, "text"));
    }
    case BlockKind::image: {
        std::optional<QByteArray> data;
        // A missing "data", or one that is not a string, leaves an image without bytes; only a
        // string that fails to decode is an error.
        if (const auto it = o.find("data"); it != o.end() && it->is_string()) {
            const std::string& text = it->get_ref<const std::string&>();
            // Wraps the JSON string's bytes without copying them, so `raw` must not outlive
            // `json`. The decoded result has its own storage.
            const QByteArray raw = QByteArray::fromRawData(text.data(), qsizetype(text.size()));
            // Without the abort flag Qt skips characters outside the Base64 alphabet and would
            // return damaged image bytes as if they were good.
            auto decoded = QByteArray::fromBase64Encoding(
                raw, QByteArray::Base64Encoding | QByteArray::AbortOnBase64DecodingErrors);
            if (!decoded)
                throw DocumentFormatException("\"data\" of an image is not valid Base64");
            data = std::move(decoded.decoded);
        }
        QString caption = format::stringOr(o, "caption");
        const double height = format::optNumber(o, "height").value_or(kDefaultImageHeight);
        return std::make_shared<ImageBlock>(std::move(id), std::move(data), std::move(caption), height);
    }
    }
    // Every case above returns, so this serves only a value outside the enumeration.
    return std::make_shared<ParagraphBlock>(std::move(id), QString());
}

// ---- heading

HeadingBlock::HeadingBlock(QString id, QString text, int level)
    : DocBlock(std::move(id)), text_(std::move(text)), level_(level)
{
}

// The level is written as held. Its range of 1 to 3 is enforced in fromJson, not in the
// constructor, so code that builds a heading directly must keep to it.
Json HeadingBlock::toJson() const
{
    Json out = jsonHead();
    out["text"] = utf8(text_);
    out["level"] = level_;
    return out;
}

// Gives a new object even when nothing matched. As blocks are equal only by identity, a caller who
// wants to know whether the text changed must count occurrences or compare it.
BlockPtr HeadingBlock::replaceText(const QString& find, const QString& replace) const
{
    return std::make_shared<HeadingBlock>(id(), replaced(text_, find, replace), level_);
}

// None keeps the current text, while an empty string clears it; the other copyWith methods treat
// their arguments the same way.
std::shared_ptr<const HeadingBlock> HeadingBlock::copyWith(std::optional<QString> text) const
{
    return std::make_shared<HeadingBlock>(id(), text ? std::move(*text) : text_, level_);
}

// ---- paragraph

ParagraphBlock::ParagraphBlock(QString id, QString text) : DocBlock(std::move(id)), text_(std::move(text)) {}

Json ParagraphBlock::toJson() const
{
    Json out = jsonHead();
    out["text"] = utf8(text_);
    return out;
}

BlockPtr ParagraphBlock::replaceText(const QString& find, const QString& replace) const
{
    return std::make_shared<ParagraphBlock>(id(), replaced(text_, find, replace));
}

std::shared_ptr<const ParagraphBlock> ParagraphBlock::copyWith(std::optional<QString> text) const
{
    return std::make_shared<ParagraphBlock>(id(), text ? std::move(*text) : text_);
}

// ---- bullets

BulletListBlock::BulletListBlock(QString id, QStringList items) : DocBlock(std::move(id)), items_(std::move(items)) {}

// An item that itself contains a line break is not marked, so lines here need not correspond to
// items.
QString BulletListBlock::plainText() const { return items_.join(u'\n'); }

Json BulletListBlock::toJson() const
{
    Json out = jsonHead();
    out["items"] = json::fromStringList(items_);
    return out;
}

BlockPtr BulletListBlock::replaceText(const QString& find, const QString& replace) const
{
    return std::make_shared<BulletListBlock>(id(), replacedAll(items_, find, replace));
}

std::shared_ptr<const BulletListBlock> BulletListBlock::copyWith(std::optional<QStringList> items) const
{
    return std::make_shared<BulletListBlock>(id(), items ? std::move(*items) : items_);
}

// ---- table

TableBlock::TableBlock(QString id, QStringList columns, QList<QStringList> rows, QString caption)
    : DocBlock(std::move(id)), columns_(std::move(columns)), rows_(std::move(rows)), caption_(std::move(caption))
{
}

// Lines that come out empty are left out: caption "Q1", no columns and a row of "a" and "b" give
// "Q1" and "a | b". A row of two empty cells still leaves its separator, so it keeps a line.
QString TableBlock::plainText() const
{
    QStringList lines;
    // Two more than the rows, for the caption and the column line.
    lines.reserve(rows_.size() + 2);
    const auto add = [&lines](QString line) {
        if (!line.isEmpty())
            lines.push_back(std::move(line));
    };
    add(caption_);
    add(columns_.join(kCellSeparator));
    for (const QStringList& row : rows_)
        add(row.join(kCellSeparator));
    return lines.join(u'\n');
}

Json TableBlock::toJson() const
{
    Json out = jsonHead();
    out["columns"] = json::fromStringList(columns_);
    Json rows = Json::array();
    // Each row is written with the cells it has, neither padded nor cut to the number of columns.
    for (const QStringList& row : rows_)
        rows.push_back(json::fromStringList(row));
    out["rows"] = std::move(rows);
    out["caption"] = utf8(caption_);
    return out;
}

BlockPtr TableBlock::replaceText(const QString& find, const QString& replace) const
{
    QList<QStringList> rows;
    rows.reserve(rows_.size());
    for (const QStringList& row : rows_)
        rows.push_back(replacedAll(row, find, replace));
    return std::make_shared<TableBlock>(id(), replacedAll(columns_, find, replace), std::move(rows),
                                        replaced(caption_, find, replace));
}

// Columns and rows are replaced independently, and their widths are not compared.
std::shared_ptr<const TableBlock> TableBlock::copyWith(std::optional<QStringList> columns,
                                                       std::optional<QList<QStringList>> rows,
                                                       std::optional<QString> caption) const
{
    return std::make_shared<TableBlock>(id(), columns ? std::move(*columns) : columns_,
                                        rows ? std::move(*rows) : rows_, caption ? std::move(*caption) : caption_);
}

// ---- metrics

Metric::Metric(QString label, QString value, QString delta)
    : label_(std::move(label)), value_(std::move(value)), delta_(std::move(delta))
{
}

Metric Metric::fromJson(const Json& json)
{
    const Json& o = json.is_object() ? json : format::emptyObject();
    QString label = format::stringOr(o, "label");
    QString value = format::stringOr(o, "value");
    return Metric(std::move(label), std::move(value), format::stringOr(o, "delta"));
}

Json Metric::toJson() const
{
    Json out = Json::object();
    out["label"] = utf8(label_);
    out["value"] = utf8(value_);
    out["delta"] = utf8(delta_);
    return out;
}

MetricsBlock::MetricsBlock(QString id, QList<Metric> items) : DocBlock(std::move(id)), items_(std::move(items)) {}

QString MetricsBlock::plainText() const
{
    QStringList lines;
    lines.reserve(items_.size());
    // Trimming removes the blank an empty delta leaves: "Sales", "10" and "" give "Sales: 10". A
    // metric with all fields empty still gives a line, ":".
    for (const Metric& m : items_)
        lines.push_back((m.label() + QStringLiteral(": ") + m.value() + u' ' + m.delta()).trimmed());
    return lines.join(u'\n');
}

Json MetricsBlock::toJson() const
{
    Json out = jsonHead();
    Json items = Json::array();
    for (const Metric& m : items_)
        items.push_back(m.toJson());
    out["items"] = std::move(items);
    return out;
}

BlockPtr MetricsBlock::replaceText(const QString& find, const QString& replace) const
{
    QList<Metric> items;
    items.reserve(items_.size());
    for (const Metric& m : items_)
        items.push_back(Metric(replaced(m.label(), find, replace), replaced(m.value(), find, replace),
                               replaced(m.delta(), find, replace)));
    return std::make_shared<MetricsBlock>(id(), std::move(items));
}

// ---- quote

QuoteBlock::QuoteBlock(QString id, QString text, QString author)
    : DocBlock(std::move(id)), text_(std::move(text)), author_(std::move(author))
{
}

// The dash belongs to no field: a search of this text can match across it, but replaceText, which
// works on text and author apart, cannot. The same goes for the separators that tables and metrics
// add.
QString QuoteBlock::plainText() const
{
    return author_.isEmpty() ? text_ : text_ + QStringLiteral(" — ") + author_;
}

Json QuoteBlock::toJson() const
{
    Json out = jsonHead();
    out["text"] = utf8(text_);
    out["author"] = utf8(author_);
    return out;
}

BlockPtr QuoteBlock::replaceText(const QString& find, const QString& replace) const
{
    return std::make_shared<QuoteBlock>(id(), replaced(text_, find, replace), replaced(author_, find, replace));
}

// Passing an empty author removes the attribution, and plainText then drops the dash too.
std::shared_ptr<const QuoteBlock> QuoteBlock::copyWith(std::optional<QString> text, std::optional<QString> author) const
{
    return std::make_shared<QuoteBlock>(id(), text ? std::move(*text) : text_, author ? std::move(*author) : author_);
}

// ---- callout

CalloutBlock::CalloutBlock(QString id, QString title, QString text)
    : DocBlock(std::move(id)), title_(std::move(title)), text_(std::move(text))
{
}

// Trimming removes the line break when title or text is empty, along with any blanks at the outer
// ends of the fields themselves.
QString CalloutBlock::plainText() const { return (title_ + u'\n' + text_).trimmed(); }

Json CalloutBlock::toJson() const
{
    Json out = jsonHead();
    out["title"] = utf8(title_);
    out["text"] = utf8(text_);
    return out;
}

BlockPtr CalloutBlock::replaceText(const QString& find, const QString& replace) const
{
    return std::make_shared<CalloutBlock>(id(), replaced(title_, find, replace), replaced(text_, find, replace));
}

std::shared_ptr<const CalloutBlock> CalloutBlock::copyWith(std::optional<QString> title,
                                                           std::optional<QString> text) const
{
    return std::make_shared<CalloutBlock>(id(), title ? std::move(*title) : title_, text ? std::move(*text) : text_);
}

// ---- image

ImageBlock::ImageBlock(QString id, std::optional<QByteArray> data, QString caption, double height)
    : DocBlock(std::move(id)), data_(std::move(data)), caption_(std::move(caption)), height_(height)
{
}

Json ImageBlock::toJson() const
{
    Json out = jsonHead();
    // The key is left out when there are no bytes, which fromJson reads back as none.
    if (data_) {
        const QByteArray b64 = data_->toBase64();
        out["data"] = std::string(b64.constData(), std::size_t(b64.size()));
    }
    out["caption"] = utf8(caption_);
    out["height"] = json::real(height_);
    return out;
}

BlockPtr ImageBlock::replaceText(const QString& find, const QString& replace) const
{
    // Only the caption is searched. QByteArray is implicitly shared, so the new block refers to
    // the same image bytes instead of duplicating them.
    return std::make_shared<ImageBlock>(id(), data_, replaced(caption_, find, replace), height_);
}

std::shared_ptr<const ImageBlock> ImageBlock::copyWith(std::optional<QString> caption) const
{
    return std::make_shared<ImageBlock>(id(), data_, caption ? std::move(*caption) : caption_, height_);
}

} // namespace quillory

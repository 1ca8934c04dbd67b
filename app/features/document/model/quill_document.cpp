/*
 * Reads a document from JSON, writes it back, derives changed versions and finds blocks by id.
 * Reading runs from the text through fromJsonText to fromJson, which shares readHead with
 * fromHead; fromHead leaves the pages to a DeferredPages object. Writing, indexing and searching
 * all go through pages(), so the first of them on a deferred document makes it read its pages. The
 * methods here change nothing in a finished document but its index slot, which has its own mutex
 * so that const methods can fill it.
 */
#include "features/document/model/quill_document.h"

#include "core/json/json_text_writer.h"
#include "features/document/model/block_index.h"
#include "features/document/model/format_read.h"
#include "features/document/model/parse_color.h"

#include <mutex>

namespace quillory {

// The mutex guards the pointer, not the index, which is const once built. The slot sits behind a
// unique_ptr, so const methods can fill it and the header needs neither <mutex> nor the index
// type.
struct QuillDocument::IndexSlot {
    std::mutex mutex;
    std::shared_ptr<const detail::BlockIndex> index;
};

namespace {

// Below this many blocks a plain search is cheaper than building an index.
constexpr std::size_t kIndexThreshold = 64;

// One block in its JSON form's key order (see each kind's toJson).
void writeBlock(JsonTextWriter& w, const DocBlock& block)
{
    w.beginObject();
    w.key("id");
    w.string(block.id());
    w.key("type");
    w.string(block.type());
    switch (block.kind()) {
    case BlockKind::heading: {
        const auto& b = static_cast<const HeadingBlock&>(block);
        w.key("text");
        w.string(b.text());
        w.key("level");
        w.integer(b.level());
        break;
    }
    case BlockKind::paragraph:
        w.key("text");
        w.string(static_cast<const ParagraphBlock&>(block).text());
        break;
    case BlockKind::bullets:
        w.key("items");
        w.strings(static_cast<const BulletListBlock&>(block).items());
        break;
    case BlockKind::table: {
        const auto& b = static_cast<const TableBlock&>(block);
        w.key("columns");
        w.strings(b.columns());
        w.key("rows");
        w.beginArray();
        for (const QStringList& row : b.rows())
            w.strings(row);
        w.endArray();
        w.key("caption");
        w.string(b.caption());
        break;
    }
    case BlockKind::metrics:
        w.key("items");
        w.beginArray();
        for (const Metric& m : static_cast<const MetricsBlock&>(block).items()) {
            w.beginObject();
            w.key("label");
            w.string(m.label());
            w.key("value");
            w.string(m.value());
            w.key("delta");
            w.string(m.delta());
            w.endObject();
        }
        w.endArray();
        break;
    case BlockKind::quote: {
        const auto& b = static_cast<const QuoteBlock&>(block);
        w.key("text");
        w.string(b.text());
        w.key("author");
        w.string(b.author());
        break;
    }
    case BlockKind::callout: {
        const auto& b = static_cast<const CalloutBlock&>(block);
        w.key("title");
        w.string(b.title());
        w.key("text");
        w.string(b.text());
        break;
    }
    case BlockKind::image: {
        const auto& b = static_cast<const ImageBlock&>(block);
        // A picture without data leaves the "data" key out altogether instead of writing null,
        // while caption and height are still written.
        if (b.data()) {
            // The string_view below points into b64, so the encoded bytes need a named object that
            // outlives the call.
            const QByteArray b64 = b.data()->toBase64();
            w.key("data");
            w.string(std::string_view(b64.constData(), std::size_t(b64.size())));
        }
        w.key("caption");
        w.string(b.caption());
        w.key("height");
        w.real(b.height());
        break;
    }
    }
    w.endObject();
}

} // namespace

QuillDocument::QuillDocument(QString id, QString projectId, DocMetadata metadata, DocTheme theme, PageList pages)
    : id_(std::move(id))
    , projectId_(std::move(projectId))
    , metadata_(std::move(metadata))
    , theme_(std::move(theme))
    , pages_(std::move(pages))
    , index_(std::make_unique<IndexSlot>())
{
}

QuillDocument::QuillDocument(QString id, QString projectId, DocMetadata metadata, DocTheme theme,
                             std::shared_ptr<const DeferredPages> pages)
    : QuillDocument(std::move(id), std::move(projectId), std::move(metadata), std::move(theme), PageList())
{
    // The delegated constructor left pages_ empty. It stays empty: pages() looks at deferred_
    // first, and a null pointer here simply gives a document without pages.
    deferred_ = std::move(pages);
}

// Defined here because unique_ptr needs the complete IndexSlot to destroy it, and the header only
// declares that type.
QuillDocument::~QuillDocument() = default;

// Copies the title without the characters Windows forbids in file names: "Q1/Q2: Plan" becomes
// "Q1Q2 Plan.pdf".
QString QuillDocument::fileName() const
{
    QString name;
    name.reserve(metadata_.title().size());
    for (const QChar c : metadata_.title()) {
        switch (c.unicode()) {
        case u'\\':
        case u'/':
        case u':':
        case u'*':
        case u'?':
        case u'"':
        case u'<':
        case u'>':
        case u'|':
            break;
        default:
            name.push_back(c);
        }
    }
    name = name.trimmed();
    if (name.isEmpty())
        name = QStringLiteral("document");
    return name + QStringLiteral(".pdf");
}

namespace {

// Everything of the JSON form but the pages.
struct Head {
    QString id;
    QString projectId;
    DocMetadata metadata;
    DocTheme theme;
};

// Without an "id" the document gets one from newId(). Absent metadata or theme is read from an
// empty object, so the defaults stay in the fromJson of those types and are not repeated here.
Head readHead(const Json& o)
{
    std::optional<QString> givenId = format::optString(o, "id");
    QString id = givenId ? std::move(*givenId) : newId();
    QString projectId = format::stringOr(o, "projectId");
    const Json* metadata = format::optObject(o, "metadata");
    const Json* theme = format::optObject(o, "theme");
    return Head{std::move(id), std::move(projectId),
                DocMetadata::fromJson(metadata ? *metadata : format::emptyObject()),
                DocTheme::fromJson(theme ? *theme : format::emptyObject())};
}

} // namespace

// Does not index the document as fromJson does: counting the blocks would call pages() and read
// what is meant to stay unread.
DocumentPtr QuillDocument::fromHead(const Json& head, std::shared_ptr<const DeferredPages> pages)
{
    Head h = readHead(head.is_object() ? head : format::emptyObject());
    return std::make_shared<QuillDocument>(std::move(h.id), std::move(h.projectId), std::move(h.metadata),
                                           std::move(h.theme), std::move(pages));
}

DocumentPtr QuillDocument::fromJson(const Json& json)
{
    // Something other than an object is read as an empty document here; refusing it is left to
    // fromJsonText.
    const Json& o = json.is_object() ? json : format::emptyObject();
    Head h = readHead(o);
    std::vector<PagePtr> pages;
    if (const Json* list = format::optArray(o, "pages")) {
        pages.reserve(list->size());
        // Entries that are not objects are skipped without an error, so the reserved size is an
        // upper limit.
        for (const Json& entry : *list)
            if (entry.is_object())
                pages.push_back(DocPage::fromJson(entry));
    }
    auto document = std::make_shared<QuillDocument>(std::move(h.id), std::move(h.projectId), std::move(h.metadata),
                                                    std::move(h.theme), PageList(std::move(pages)));
    // A long document is indexed as it is read, so its first edit does not
    // pay for it.
    if (document->worthIndexing())
        document->blockIndex();
    return document;
}

DocumentPtr QuillDocument::fromJsonText(std::string_view text)
{
    Json parsed;
    try {
        parsed = json::parse(text);
    } catch (const JsonError& e) {
        throw DocumentFormatException(e.what());
    }
    // Must come before fromJson, which would turn an array or a number into an empty document
    // instead of failing.
    if (!parsed.is_object())
        throw DocumentFormatException(std::string("a document must be a JSON object, not ") + json::typeName(parsed));
    return fromJson(parsed);
}

DocumentPtr QuillDocument::fromJsonText(const QByteArray& text)
{
    return fromJsonText(std::string_view(text.constData(), std::size_t(text.size())));
}

Json QuillDocument::toJson() const
{
    Json out = Json::object();
    out["id"] = json::toStd(id_);
    out["projectId"] = json::toStd(projectId_);
    out["metadata"] = metadata_.toJson();
    out["theme"] = theme_.toJson();
    Json pages = Json::array();
    for (const PagePtr& page : this->pages())
        pages.push_back(page->toJson());
    out["pages"] = std::move(pages);
    return out;
}

// A key added to or moved in toJson, or in the toJson of a part, needs the same change here or in
// writeBlock, or the two forms drift apart.
std::string QuillDocument::toJsonText() const
{
    // Written in the order of toJson and its parts' toJson.
    JsonTextWriter w;
    w.beginObject();
    w.key("id");
    w.string(id_);
    w.key("projectId");
    w.string(projectId_);
    w.key("metadata");
    w.beginObject();
    w.key("title");
    w.string(metadata_.title());
    w.key("subtitle");
    w.string(metadata_.subtitle());
    w.key("author");
    w.string(metadata_.author());
    w.key("client");
    w.string(metadata_.client());
    w.key("status");
    w.string(documentStatusName(metadata_.status()));
    w.key("createdAt");
    w.string(metadata_.createdAt().toIso8601());
    w.key("updatedAt");
    w.string(metadata_.updatedAt().toIso8601());
    w.endObject();
    w.key("theme");
    w.beginObject();
    w.key("accent");
    w.string(colorToHex(theme_.accent()));
    w.key("brandName");
    w.string(theme_.brandName());
    w.endObject();
    w.key("pages");
    w.beginArray();
    for (const PagePtr& page : pages()) {
        w.beginObject();
        w.key("id");
        w.string(page->id());
        w.key("title");
        w.string(page->title());
        w.key("layout");
        w.string(pageLayoutName(page->layout()));
        w.key("blocks");
        w.beginArray();
        for (const BlockPtr& block : page->blocks())
            writeBlock(w, *block);
        w.endArray();
        w.endObject();
    }
    w.endArray();
    w.endObject();
    return std::move(w).text();
}

// The new version starts with an empty index slot; nothing is carried over from this one.
DocumentPtr QuillDocument::copyWith(std::optional<QString> projectId, std::optional<DocMetadata> metadata,
                                    std::optional<DocTheme> theme, std::optional<PageList> pages) const
{
    QString project = projectId ? std::move(*projectId) : projectId_;
    DocMetadata meta = metadata ? std::move(*metadata) : metadata_;
    DocTheme look = theme ? std::move(*theme) : theme_;
    // Pages not yet read stay so, shared: the new version reads them once
    // with every other version of the stored document.
    if (!pages && deferred_)
        return std::make_shared<QuillDocument>(id_, std::move(project), std::move(meta), std::move(look), deferred_);
    // Given pages replace deferred ones for good: the new object holds a plain list and no longer
    // refers to the stored pages.
    return std::make_shared<QuillDocument>(id_, std::move(project), std::move(meta), std::move(look),
                                           pages ? std::move(*pages) : pages_);
}

// Builds under the lock, so threads that ask together get one index and the later ones wait for
// it. The mutex is not recursive: nothing called from build() or pages() may ask this document for
// its index again.
std::shared_ptr<const detail::BlockIndex> QuillDocument::blockIndex() const
{
    std::lock_guard lock(index_->mutex);
    if (!index_->index)
        index_->index = detail::BlockIndex::build(pages());
    return index_->index;
}

// Gives null when there is no index yet, and never builds one.
std::shared_ptr<const detail::BlockIndex> QuillDocument::builtBlockIndex() const
{
    std::lock_guard lock(index_->mutex);
    return index_->index;
}

// The index must describe exactly this document's pages, because findBlock returns its positions
// unchecked. Callers still holding the former index keep it alive through their own pointer.
void QuillDocument::adoptBlockIndex(std::shared_ptr<const detail::BlockIndex> index) const
{
    std::lock_guard lock(index_->mutex);
    index_->index = std::move(index);
}

// Stops counting once the answer is known: with pages of 40, 30 and 50 blocks it returns at 70 and
// never looks at the third. Exactly 64 blocks is not enough.
bool QuillDocument::worthIndexing() const
{
    std::size_t total = 0;
    for (const PagePtr& page : pages()) {
        total += page->blocks().size();
        if (total > kIndexThreshold)
            return true;
    }
    return false;
}

std::optional<QuillDocument::BlockPosition> QuillDocument::findBlock(const QString& blockId) const
{
    // An index that already exists is used whatever the document's size; otherwise only a long
    // document builds one. If another thread builds it between the two calls, blockIndex() finds
    // it and returns that one.
    std::shared_ptr<const detail::BlockIndex> index = builtBlockIndex();
    if (!index && worthIndexing())
        index = blockIndex();
    // The answer of the index is final, also when it finds nothing; the plain search below is for
    // short documents.
    if (index)
        return index->find(blockId);
    const PageList& all = pages();
    for (std::size_t p = 0; p < all.size(); ++p) {
        const BlockList& blocks = all[p]->blocks();
        for (std::size_t b = 0; b < blocks.size(); ++b)
            if (blocks[b]->id() == blockId)
                return BlockPosition{p, b};
    }
    return std::nullopt;
}

// Two versions with the same id and the same microsecond share a key. Id "a1" updated one second
// after the epoch gives "a1@1000000".
QString versionKey(const QuillDocument& document)
{
    return document.id() + u'@' + QString::number(document.metadata().updatedAt().microsSinceEpoch());
}

} // namespace quillory

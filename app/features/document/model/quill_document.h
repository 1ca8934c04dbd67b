#pragma once

#include "core/json/json.h"
#include "features/document/model/deferred_pages.h"
#include "features/document/model/doc_block.h"
#include "features/document/model/doc_metadata.h"
#include "features/document/model/doc_page.h"
#include "features/document/model/doc_theme.h"
#include "features/document/model/document_format_exception.h"
#include "features/document/model/immutable_list.h"
#include "features/document/model/new_id.h"
#include "features/document/model/parse_color.h"

#include <QByteArray>
#include <QString>

#include <memory>
#include <optional>
#include <string_view>

namespace quillory {

class QuillDocument;
using DocumentPtr = std::shared_ptr<const QuillDocument>;
using PageList = ImmutableList<DocPage>;

namespace detail {
class BlockIndex;
struct BlockIndexAccess;
} // namespace detail

// An immutable document: metadata, theme and an ordered list of pages. It is
// shared by pointer; a change builds a new object that shares every part it
// does not touch. Two documents are equal only when they are one object.
class QuillDocument {
public:
    QuillDocument(QString id, QString projectId, DocMetadata metadata, DocTheme theme, PageList pages);
    // A stored document whose pages are read when first asked for.
    QuillDocument(QString id, QString projectId, DocMetadata metadata, DocTheme theme,
                  std::shared_ptr<const DeferredPages> pages);
    ~QuillDocument();
    QuillDocument(const QuillDocument&) = delete;
    QuillDocument& operator=(const QuillDocument&) = delete;

    const QString& id() const { return id_; }
    const QString& projectId() const { return projectId_; }
    const DocMetadata& metadata() const { return metadata_; }
    const DocTheme& theme() const { return theme_; }
    const PageList& pages() const { return deferred_ ? deferred_->pages() : pages_; }
    // False while the pages of a stored document are still to be read.
    bool pagesRead() const { return !deferred_ || deferred_->isRead(); }
    // Why the stored pages could not be read: the document then has none.
    std::optional<QString> pagesFailure() const { return deferred_ ? deferred_->failure() : std::nullopt; }

    // The metadata title made safe as a file name, with ".pdf".
    QString fileName() const;

    // Reads the JSON form; missing keys fall back, a present value of the
    // wrong type fails the whole read with DocumentFormatException.
    static DocumentPtr fromJson(const Json& json);
    // Reads everything but the pages from the members of the JSON form
    // (the same rules as fromJson); the pages come from `pages` when first
    // asked for.
    static DocumentPtr fromHead(const Json& head, std::shared_ptr<const DeferredPages> pages);
    // Parses the text (strict UTF-8 JSON) and reads it; any failure is a
    // DocumentFormatException.
    static DocumentPtr fromJsonText(std::string_view text);
    static DocumentPtr fromJsonText(const QByteArray& text);

    Json toJson() const;
    // The compact text of toJson, the same to the byte, written straight
    // from the document (what the store writes).
    std::string toJsonText() const;

    // Absent arguments keep the field; the id is always kept.
    DocumentPtr copyWith(std::optional<QString> projectId = std::nullopt,
                         std::optional<DocMetadata> metadata = std::nullopt,
                         std::optional<DocTheme> theme = std::nullopt,
                         std::optional<PageList> pages = std::nullopt) const;

    // Where the first block with this id stands (page index, block index),
    // in page order; none when no block has it.
    struct BlockPosition {
        std::size_t page;
        std::size_t block;
    };
    std::optional<BlockPosition> findBlock(const QString& blockId) const;

private:
    friend struct detail::BlockIndexAccess;
    std::shared_ptr<const detail::BlockIndex> blockIndex() const;
    // Enough blocks that look-ups are better served by an index.
    bool worthIndexing() const;
    std::shared_ptr<const detail::BlockIndex> builtBlockIndex() const;
    void adoptBlockIndex(std::shared_ptr<const detail::BlockIndex> index) const;

    QString id_;
    QString projectId_;
    DocMetadata metadata_;
    DocTheme theme_;
    PageList pages_;
    std::shared_ptr<const DeferredPages> deferred_;
    struct IndexSlot;
    std::unique_ptr<IndexSlot> index_;
};

// The key under which a version of a document is stored: the document id,
// "@" and its updatedAt in microseconds since 1970-01-01 UTC.
QString versionKey(const QuillDocument& document);

} // namespace quillory

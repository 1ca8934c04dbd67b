/*
 * Applies edits by building new documents and leaves the input as it was. apply() sends the
 * operation through std::visit to the matching Applier overload, which returns the new parts and,
 * when the old document already had a block index, one that fits the new pages. apply() then sets
 * the update time, builds the document and gives it the index before returning it. applyAll()
 * chains apply(), each step working on the result of the one before. countOccurrences() is a
 * separate path that only reads.
 */
#include "features/document/service/document_service.h"

#include "features/document/model/block_index.h"
#include "features/document/service/overloaded.h"

#include <algorithm>
#include <limits>
#include <stdexcept>

namespace quillory {

namespace {

using Size = std::int64_t;

// Every change gets a later update time than the version it came from, even
// when the clock stands still or went back, so version keys never repeat.
DateTime nextUpdatedAt(const DateTime& previous)
{
    const std::int64_t now = DateTime::now().microsSinceEpoch();
    const std::int64_t prev = previous.microsSinceEpoch();
    // Adding 1 to the largest value would overflow, so there the time stays as it is. Otherwise,
    // with prev = 500 and a clock that reads 300, the result is 501.
    const std::int64_t after = prev == std::numeric_limits<std::int64_t>::max() ? prev : prev + 1;
    return DateTime::fromMicros(std::max(now, after), false);
}

// The unsigned cast comes after the test for negatives, which it would turn into huge numbers. The
// error counts pages from 1: index 5 of a three-page document is reported as page 6 of 3.
void checkPage(Size index, std::size_t count)
{
    if (index < 0 || std::uint64_t(index) >= count) {
        // The index comes unchecked from outside, and adding 1 to the largest value would
        // overflow.
        const qint64 number = index == std::numeric_limits<Size>::max() ? index : index + 1;
        throw DocumentOperationException::noPage(number, qint64(count));
    }
}

// Gives an insert position from 0 to `max` inclusive, where `max` means after the last element:
// with max 3, -4 becomes 0 and 9 becomes 3.
std::size_t clampPosition(Size value, std::size_t max)
{
    if (value <= 0)
        return 0;
    return std::uint64_t(value) >= max ? max : std::size_t(value);
}

// A null pointer raises std::invalid_argument and not a DocumentOperationException, so it carries
// no text in the user's language.
template <class T>
const std::shared_ptr<const T>& required(const std::shared_ptr<const T>& value, const char* what)
{
    if (!value)
        throw std::invalid_argument(std::string("document operation without a ") + what);
    return value;
}

QString replacedText(const QString& text, const QString& find, const QString& replace)
{
    // QString::replace works in place, so the document's own text is copied first.
    QString out = text;
    out.replace(find, replace, Qt::CaseSensitive);
    return out;
}

// Builds a page with the same id and layout and as many blocks in the same order. ReplaceText
// relies on this when it reuses the old block index.
PagePtr replaceInPage(const DocPage& page, const QString& find, const QString& replace)
{
    std::vector<BlockPtr> blocks;
    blocks.reserve(page.blocks().size());
    for (const BlockPtr& block : page.blocks())
        blocks.push_back(block->replaceText(find, replace));
    return std::make_shared<DocPage>(page.id(), replacedText(page.title(), find, replace), page.layout(),
                                     BlockList(std::move(blocks)));
}

// One overload for each operation, chosen by std::visit. Each checks its input before it builds
// anything, and changes copies of the lists, so a throw leaves the document as it was.
class Applier {
public:
    explicit Applier(const QuillDocument& doc) : doc_(doc) {}

    // The result before its update time is set: new pages, metadata, theme.
    struct Result {
        PageList pages;
        DocMetadata metadata;
        DocTheme theme;
        std::shared_ptr<const detail::BlockIndex> index;
    };

    Result operator()(const AddPage& op) const
    {
        required(op.page, "page");
        std::vector<PagePtr> pages = doc_.pages().toVector();
        const std::size_t at = clampPosition(op.index.value_or(Size(pages.size())), pages.size());
        pages.insert(pages.begin() + std::ptrdiff_t(at), op.page);
        Result result = withPages(PageList(std::move(pages)));
        // The index is adjusted only if one was already built; otherwise it stays null and the new
        // document starts without one.
        if (const auto index = builtIndex())
            result.index = index->afterAddPage(at, *op.page);
        return result;
    }

    Result operator()(const DeletePage& op) const
    {
        checkPage(op.pageIndex, doc_.pages().size());
        // The range check comes first, so a wrong index in a one-page document is reported as a
        // missing page and not as the last page.
        if (doc_.pages().size() == 1)
            throw DocumentOperationException::lastPage();
        std::vector<PagePtr> pages = doc_.pages().toVector();
        const std::size_t at = std::size_t(op.pageIndex);
        pages.erase(pages.begin() + std::ptrdiff_t(at));
        Result result = withPages(PageList(std::move(pages)));
        if (const auto index = builtIndex())
            result.index = index->afterDeletePage(at);
        return result;
    }

    Result operator()(const MovePage& op) const
    {
        checkPage(op.from, doc_.pages().size());
        std::vector<PagePtr> pages = doc_.pages().toVector();
        PagePtr page = pages[std::size_t(op.from)];
        pages.erase(pages.begin() + std::ptrdiff_t(op.from));
        // `to` is clamped after the page is taken out, so it names the final position: moving page
        // 0 of A, B, C to 2 leaves B, C, and inserting at 2 gives B, C, A.
        const std::size_t to = clampPosition(op.to, pages.size());
        pages.insert(pages.begin() + std::ptrdiff_t(to), std::move(page));
        Result result = withPages(PageList(std::move(pages)));
        if (const auto index = builtIndex())
            result.index = index->afterMovePage(std::size_t(op.from), to);
        return result;
    }

    Result operator()(const UpdatePage& op) const
    {
        checkPage(op.pageIndex, doc_.pages().size());
        // The whole list is checked before the page is copied, so a null block cannot get into a
        // document this way.
        if (op.blocks)
            for (const BlockPtr& block : *op.blocks)
                required(block, "block");
        const std::size_t at = std::size_t(op.pageIndex);
        const PagePtr& page = doc_.pages()[at];
        PagePtr changed = page->copyWith(op.blocks, op.title, op.layout);
        Result result = withPages(doc_.pages().with(at, changed));
        // A new title or layout moves no block, so the old index still fits; only a new block list
        // needs an adjusted one.
        if (const auto index = builtIndex())
            result.index = op.blocks ? index->afterPageChange(at, *changed) : index;
        return result;
    }

    Result operator()(const ReplaceText& op) const
    {
        // Tested before the page index, so an empty search text is the error reported when both
        // are wrong.
        if (op.find.isEmpty())
            throw DocumentOperationException::emptySearch();
        if (op.pageIndex) {
            checkPage(*op.pageIndex, doc_.pages().size());
            const std::size_t at = std::size_t(*op.pageIndex);
            Result result = withPages(doc_.pages().with(at, replaceInPage(*doc_.pages()[at], op.find, op.replace)));
            result.index = detail::BlockIndexAccess::built(doc_);
            return result;
        }
        std::vector<PagePtr> pages;
        pages.reserve(doc_.pages().size());
        for (const PagePtr& page : doc_.pages())
            pages.push_back(replaceInPage(*page, op.find, op.replace));
        Result result = withPages(PageList(std::move(pages)));
        result.index = detail::BlockIndexAccess::built(doc_);
        const DocMetadata& m = doc_.metadata();
        // The third argument is the author, which a replacement leaves alone. Only a replacement
        // over the whole document gets here and touches the metadata.
        result.metadata = m.copyWith(replacedText(m.title(), op.find, op.replace),
                                     replacedText(m.subtitle(), op.find, op.replace), std::nullopt,
                                     replacedText(m.client(), op.find, op.replace));
        return result;
    }

    Result operator()(const InsertBlock& op) const
    {
        required(op.block, "block");
        checkPage(op.pageIndex, doc_.pages().size());
        const std::size_t p = std::size_t(op.pageIndex);
        const DocPage& page = *doc_.pages()[p];
        std::vector<BlockPtr> blocks = page.blocks().toVector();
        // Without an index the block count is used, which puts the block after the last one.
        const std::size_t at = clampPosition(op.index.value_or(Size(blocks.size())), blocks.size());
        blocks.insert(blocks.begin() + std::ptrdiff_t(at), op.block);
        PagePtr changed = page.copyWith(BlockList(std::move(blocks)));
        Result result = withPages(doc_.pages().with(p, changed));
        if (const auto index = builtIndex())
            result.index = index->afterPageChange(p, *changed);
        return result;
    }

    Result operator()(const UpdateBlock& op) const
    {
        required(op.block, "block");
        // The block is looked up by its own id, so this edit can replace a block's content but
        // cannot give it another id.
        const auto pos = find(op.block->id());
        const DocPage& page = *doc_.pages()[pos.page];
        Result result = withPages(doc_.pages().with(pos.page, page.copyWith(page.blocks().with(pos.block, op.block))));
        // Same id at the same place: every block keeps its position.
        result.index = detail::BlockIndexAccess::built(doc_);
        return result;
    }

    Result operator()(const RemoveBlock& op) const
    {
        const auto pos = find(op.blockId);
        const DocPage& page = *doc_.pages()[pos.page];
        std::vector<BlockPtr> blocks = page.blocks().toVector();
        blocks.erase(blocks.begin() + std::ptrdiff_t(pos.block));
        PagePtr changed = page.copyWith(BlockList(std::move(blocks)));
        Result result = withPages(doc_.pages().with(pos.page, changed));
        if (const auto index = builtIndex())
            result.index = index->afterPageChange(pos.page, *changed);
        return result;
    }

    Result operator()(const MoveBlock& op) const
    {
        const auto pos = find(op.blockId);
        const DocPage& page = *doc_.pages()[pos.page];
        std::vector<BlockPtr> blocks = page.blocks().toVector();
        const Size last = Size(blocks.size()) - 1;
        // Offsets come from outside: clamp before adding so nothing overflows.
        const Size offset = std::clamp<Size>(op.offset, -last - 1, last + 1);
        // With three blocks `last` is 2: an offset of 10 is first cut to 3, then block 1 goes to 1
        // + 3 = 4, clamped to 2. The result also fits the list once the block is taken out, as it
        // then holds `last` elements.
        const std::size_t to = std::size_t(std::clamp<Size>(Size(pos.block) + offset, 0, last));
        BlockPtr block = blocks[pos.block];
        blocks.erase(blocks.begin() + std::ptrdiff_t(pos.block));
        blocks.insert(blocks.begin() + std::ptrdiff_t(to), std::move(block));
        PagePtr changed = page.copyWith(BlockList(std::move(blocks)));
        Result result = withPages(doc_.pages().with(pos.page, changed));
        if (const auto index = builtIndex())
            result.index = index->afterPageChange(pos.page, *changed);
        return result;
    }

    Result operator()(const SetTheme& op) const { return Result{doc_.pages(), doc_.metadata(), op.theme, detail::BlockIndexAccess::built(doc_)}; }

    Result operator()(const UpdateMetadata& op) const
    {
        return Result{doc_.pages(),
                      doc_.metadata().copyWith(op.title, op.subtitle, op.author, op.client, op.status),
                      doc_.theme(), detail::BlockIndexAccess::built(doc_)};
    }

private:
    // Carries metadata and theme over unchanged and leaves the index null; an overload that
    // changes block positions must set an adjusted index and not the old one.
    Result withPages(PageList pages) const { return Result{std::move(pages), doc_.metadata(), doc_.theme(), nullptr}; }
    std::shared_ptr<const detail::BlockIndex> builtIndex() const { return detail::BlockIndexAccess::built(doc_); }

    // Turns an id into a position or throws noBlock. When the look-up finds nothing it throws at
    // once; the scan below runs only when the position found holds another id.
    QuillDocument::BlockPosition find(const QString& id) const
    {
        const auto pos = doc_.findBlock(id);
        if (!pos)
            throw DocumentOperationException::noBlock(id);
        // The edit reads this page anyway: it makes sure the look-up named
        // the block it is about to change, so that an index out of step
        // with its pages (a fault) can never send an edit to another block.
        const BlockList& blocks = doc_.pages()[pos->page]->blocks();
        if (pos->block < blocks.size() && blocks[pos->block]->id() == id)
            return *pos;
        // Goes through pages and blocks in order, so it returns the first block with that id.
        for (std::size_t p = 0; p < doc_.pages().size(); ++p)
            for (std::size_t b = 0; b < doc_.pages()[p]->blocks().size(); ++b)
                if (doc_.pages()[p]->blocks()[b]->id() == id)
                    return QuillDocument::BlockPosition{p, b};
        throw DocumentOperationException::noBlock(id);
    }

    const QuillDocument& doc_;
};

} // namespace

const DocumentService& DocumentService::instance()
{
    // A local static is made at the first call, and only once even if several threads arrive
    // together.
    static const DocumentService service;
    return service;
}

// Even an edit that changes nothing yields a new document object with a new update time. The
// document and project ids are carried over.
DocumentPtr DocumentService::apply(const DocumentPtr& document, const DocOperation& operation) const
{
    if (!document)
        throw std::invalid_argument("document operation on no document");
    // A failed check throws from here, before any part of the new document exists.
    Applier::Result r = std::visit(Applier(*document), operation);
    // The five empty arguments keep the fields as the operation left them. The time is counted
    // from the input document, so it covers every kind of edit in one place.
    DocMetadata metadata = r.metadata.copyWith(std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                                               nextUpdatedAt(document->metadata().updatedAt()));
    auto result = std::make_shared<QuillDocument>(document->id(), document->projectId(), std::move(metadata),
                                                  std::move(r.theme), std::move(r.pages));
    // An adjusted index is handed on until it reports that a rebuild is worth it; then a fresh one
    // is built from the new pages. With no index from the overload, neither branch runs.
    if (r.index && !r.index->worthRebuilding())
        detail::BlockIndexAccess::adopt(*result, std::move(r.index));
    else if (r.index)
        detail::BlockIndexAccess::adopt(*result, detail::BlockIndex::build(result->pages()));
    return result;
}

// All or nothing for the caller: if one operation throws, the results of the earlier ones are lost
// and `document` is unchanged. An empty list returns the same pointer, with no null check.
DocumentPtr DocumentService::applyAll(const DocumentPtr& document, const std::vector<DocOperation>& operations) const
{
    DocumentPtr current = document;
    for (const DocOperation& operation : operations)
        current = apply(current, operation);
    return current;
}

qsizetype DocumentService::countOccurrences(const QuillDocument& document, const QString& find,
                                            std::optional<std::int64_t> pageIndex) const
{
    if (find.isEmpty())
        return 0;
    qsizetype count = 0;
    // These are the three metadata fields that ReplaceText changes over the whole document; a
    // count for one page leaves them out.
    if (!pageIndex) {
        const DocMetadata& m = document.metadata();
        count += countOccurrencesIn(m.title(), find) + countOccurrencesIn(m.subtitle(), find) +
                 countOccurrencesIn(m.client(), find);
    }
    const PageList& pages = document.pages();
    for (std::size_t i = 0; i < pages.size(); ++i) {
        // A page index outside the document matches no page, so the count is 0 where an edit would
        // throw.
        if (pageIndex && *pageIndex != std::int64_t(i))
            continue;
        count += countOccurrencesIn(pages[i]->title(), find);
        for (const BlockPtr& block : pages[i]->blocks())
            count += countOccurrencesIn(block->plainText(), find);
    }
    return count;
}

} // namespace quillory

// Fuzz target: the bytes are decoded into a starting document and a list of
// document operations. applyAll either fails with DocumentOperationException
// and leaves the document as it was, or gives a later version that keeps at
// least one page and reads back from its own JSON form.

#include "document/document_fixtures.h"
#include "features/document/service/document_service.h"
#include "features/document/service/page_change.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <type_traits>
#include <utility>
#include <variant>

using namespace quillory;
using namespace quillory::testing;

namespace {

// Aborting is what turns a broken expectation into a crash the fuzzer records with its input;
// returning would let the run carry on as if nothing had happened.
[[noreturn]] void fault(const char* what)
{
    std::fprintf(stderr, "document operation fault: %s\n", what);
    std::abort();
}

// Reads the fuzz input from front to back without owning it, so the buffer must outlive the
// reader. Past the end each draw gives 0 instead of failing, which lets a generator that runs out
// of bytes midway still finish with defined values.
class Bytes {
public:
    Bytes(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    bool done() const { return pos_ >= size_; }
    std::uint8_t byte() { return pos_ < size_ ? data_[pos_++] : 0; }
    // Small values mostly, now and then an extreme one.
    std::int64_t index()
    {
        // The low four bits choose the case and the high four carry the small value: 0x53 falls to
        // the default and gives 5, while 0x10 has low bits 0 and gives INT64_MAX. Case 2 spends a
        // second byte for 0 down to -255. An exhausted input therefore yields INT64_MAX.
        const std::uint8_t b = byte();
        switch (b % 16) {
        case 0:
            return INT64_MAX;
        case 1:
            return INT64_MIN;
        case 2:
            return -std::int64_t(byte());
        default:
            return std::int64_t(b / 16);
        }
    }
    // A multiple of three, and so also an exhausted input, means no index; only otherwise is a
    // further byte spent on one.
    std::optional<std::int64_t> optIndex() { return byte() % 3 == 0 ? std::nullopt : std::optional(index()); }
    QString text()
    {
        // The list mixes the empty string, a word contained in another, a line break, multi-byte
        // UTF-8 and texts shaped like the ids made below. At most two are joined, so "a" and "aa"
        // can also give "aaa".
        static const char* const words[] = {"", "a", "aa", "x", " | ", "Blocco", "\n", "è", "b0", "h1", "p2", "—"};
        QString out;
        const int n = byte() % 3;
        for (int i = 0; i < n; ++i)
            out += QString::fromUtf8(words[byte() % std::size(words)]);
        return out;
    }
    // Only twelve ids exist, b0 to b5 and h0 to h5. The small pool makes operations meet each
    // other's blocks and makes duplicates likely; the look-up check in the entry point walks the
    // same twelve, so both must change together.
    QString id() { return (byte() % 2 ? u'b' : u'h') + QString::number(byte() % 6); }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t pos_ = 0;
};

BlockPtr block(Bytes& in)
{
    // Drawn in a statement of its own, so the id's bytes are spent before the byte that picks the
    // kind.
    const QString id = in.id();
    switch (in.byte() % 8) {
    case 0:
        // The remainder is 0 to 2, which keeps the level within 1 to 3.
        return std::make_shared<HeadingBlock>(id, in.text(), 1 + in.byte() % 3);
    case 1:
        return std::make_shared<BulletListBlock>(id, QStringList{in.text(), in.text()});
    case 2:
        // The two lists differ in length on purpose of coverage: one text in the first, two in the
        // single row.
        return std::make_shared<TableBlock>(id, QStringList{in.text()}, QList<QStringList>{{in.text(), in.text()}},
                                            in.text());
    case 3:
        return std::make_shared<MetricsBlock>(id, QList<Metric>{Metric(in.text(), in.text(), in.text())});
    case 4:
        return std::make_shared<QuoteBlock>(id, in.text(), in.text());
    case 5:
        return std::make_shared<CalloutBlock>(id, in.text(), in.text());
    case 6:
        return std::make_shared<ImageBlock>(id, QByteArray("\x89PNG", 4), in.text());
    default:
        return std::make_shared<ParagraphBlock>(id, in.text());
    }
}

// Draws zero to three blocks before anything else of the page. Nothing keeps their ids apart, so a
// page may be empty or hold the same block id twice, and its own id, p0 to p7, may already be
// taken.
PagePtr newPage(Bytes& in)
{
    std::vector<BlockPtr> blocks;
    const int n = in.byte() % 4;
    for (int i = 0; i < n; ++i)
        blocks.push_back(block(in));
    return page(u'p' + QString::number(in.byte() % 8), in.text(), std::move(blocks),
                kPageLayouts[in.byte() % kPageLayouts.size()]);
}

// One generator per operation type. The table is built from the variant's own
// alternatives, so an operation added without a generator does not compile, and
// every operation the variant holds is picked.
UpdateMetadata make(std::type_identity<UpdateMetadata>, Bytes& in)
{
    // Members of a braced list are evaluated left to right, so each presence byte is read just
    // before the text it governs. A status is given every time, while the two nullopt members are
    // not varied.
    return UpdateMetadata{in.byte() % 2 ? std::optional(in.text()) : std::nullopt, std::nullopt,
                          in.byte() % 2 ? std::optional(in.text()) : std::nullopt, std::nullopt,
                          kDocumentStatuses[in.byte() % 3]};
}
SetTheme make(std::type_identity<SetTheme>, Bytes& in)
{
    // The multiplication repeats one byte in the three low ones: 0x7f becomes 0x7f7f7f. The
    // largest result is 0xffffff, so the top byte stays zero.
    return SetTheme{DocTheme(std::uint32_t(in.byte()) * 0x010101u, in.text())};
}
InsertBlock make(std::type_identity<InsertBlock>, Bytes& in)
{
    return InsertBlock{in.index(), block(in), in.optIndex()};
}
UpdateBlock make(std::type_identity<UpdateBlock>, Bytes& in)
{
    // The id and the kind are drawn independently, so an update can replace a block with one of
    // another type.
    return UpdateBlock{block(in)};
}
MoveBlock make(std::type_identity<MoveBlock>, Bytes& in)
{
    return MoveBlock{in.id(), in.index()};
}
RemoveBlock make(std::type_identity<RemoveBlock>, Bytes& in)
{
    return RemoveBlock{in.id()};
}
ReplaceText make(std::type_identity<ReplaceText>, Bytes& in)
{
    // Both texts come from the same word list, so the first can be empty and the second can
    // contain the first, as with "a" and "aa".
    return ReplaceText{in.text(), in.text(), in.optIndex()};
}
AddPage make(std::type_identity<AddPage>, Bytes& in)
{
    return AddPage{newPage(in), in.optIndex()};
}
UpdatePage make(std::type_identity<UpdatePage>, Bytes& in)
{
    // Each optional part has its own presence byte, so all eight combinations occur, including an
    // update that changes nothing. A given block list holds exactly one block.
    return UpdatePage{in.index(), in.byte() % 2 ? std::optional(in.text()) : std::nullopt,
                      in.byte() % 2 ? std::optional(kPageLayouts[in.byte() % 4]) : std::nullopt,
                      in.byte() % 2 ? std::optional(BlockList{block(in)}) : std::nullopt};
}
MovePage make(std::type_identity<MovePage>, Bytes& in)
{
    return MovePage{in.index(), in.index()};
}
DeletePage make(std::type_identity<DeletePage>, Bytes& in)
{
    return DeletePage{in.index()};
}

// The empty type_identity tag selects the overload of make for alternative I. Returning
// DocOperation instead of the concrete type gives all instances one signature, which the function
// table needs.
template <std::size_t I>
DocOperation generateAt(Bytes& in)
{
    using Operation = std::variant_alternative_t<I, DocOperation>;
    // The return below converts to the variant, so a generator that returned a different operation
    // would compile unnoticed without this check.
    static_assert(std::is_same_v<decltype(make(std::type_identity<Operation>{}, in)), Operation>,
                  "each operation's generator gives that operation");
    return make(std::type_identity<Operation>{}, in);
}

template <std::size_t... I>
constexpr auto generatorsOf(std::index_sequence<I...>)
{
    return std::array<DocOperation (*)(Bytes&), sizeof...(I)>{&generateAt<I>...};
}

constexpr auto kGenerators = generatorsOf(std::make_index_sequence<std::variant_size_v<DocOperation>>{});

DocOperation operation(Bytes& in)
{
    return kGenerators[in.byte() % kGenerators.size()](in);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Bytes in(data, size);
    // Now and then a document long enough for the block id index.
    const std::uint8_t shape = in.byte();
    // A shape of 10 gives 40 and a shape of 7 gives 1 + 3 = 4. Empty input reads as shape 0, so it
    // tests the large document with no operations.
    const DocumentPtr start = simpleDocument(shape % 5 == 0 ? 40 : 1 + shape % 4);
    std::vector<DocOperation> ops;
    // Each operation spends at least the byte that picks it, so the loop ends with the input; the
    // cap bounds the work on long inputs. The last operation may be filled up with zeros.
    while (!in.done() && ops.size() < 64)
        ops.push_back(operation(in));

    // Taken before anything is applied, because the document is shared by pointer and a change
    // made in place would show only against an earlier copy of its form.
    const std::string before = json::dump(start->toJson());
    const DocumentService& service = DocumentService::instance();
    DocumentPtr result;
    try {
        result = service.applyAll(start, ops);
    } catch (const DocumentOperationException& e) {
        // Only the documented failure is caught; another exception escapes and counts as a crash.
        // After this branch result is still null, which is how the later checks know that the list
        // failed.
        if (e.message().isEmpty())
            fault("a failure without a message");
    }
    if (json::dump(start->toJson()) != before)
        fault("the given document changed");

    // Step by step, the block look-up must agree with a plain search.
    DocumentPtr step = start;
    // Runs even when applyAll failed, so the versions before the failing operation are checked
    // too.
    for (const DocOperation& op : ops) {
        try {
            step = service.apply(step, op);
        } catch (const DocumentOperationException&) {
            break;
        }
        for (int n = 0; n < 6; ++n) {
            for (const QChar prefix : {u'b', u'h'}) {
                const QString id = prefix + QString::number(n);
                std::optional<QuillDocument::BlockPosition> expected;
                // Both loops stop at the first match in page and block order, so with duplicate
                // ids the look-up must name the earliest block.
                for (std::size_t p = 0; p < step->pages().size() && !expected; ++p)
                    for (std::size_t b = 0; b < step->pages()[p]->blocks().size() && !expected; ++b)
                        if (step->pages()[p]->blocks()[b]->id() == id)
                            expected = QuillDocument::BlockPosition{p, b};
                const auto found = step->findBlock(id);
                if (found.has_value() != expected.has_value() ||
                    (found && (found->page != expected->page || found->block != expected->block)))
                    fault("the block look-up disagrees with a plain search");
            }
        }
    }
    if (!result)
        return 0;
    // With no operations the very same document object must come back; otherwise the time must be
    // strictly later, and an equal time is a fault.
    if (ops.empty() ? result != start : result->metadata().updatedAt() <= start->metadata().updatedAt())
        fault("the update time did not move forward");
    if (result->pages().empty())
        fault("the last page was removed");
    // The results are thrown away: these calls are made only to see that they survive whatever the
    // operations produced.
    for (const PageChange& change : comparePages(*start, *result))
        (void)change.lines();
    (void)service.countOccurrences(*result, QStringLiteral("a"));
    const std::string written = json::dump(result->toJson());
    // Not wrapped in a try, so a form the reader rejects ends the run as a crash as well.
    if (json::dump(QuillDocument::fromJsonText(written)->toJson()) != written)
        fault("a result does not read back from its JSON form");
    return 0;
}

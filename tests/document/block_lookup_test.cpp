/*
 * Checks findBlock against a plain search of pages and blocks, while random edits turn one
 * document into hundreds of versions. RandomEdits draws each operation from the current document,
 * DocumentService applies it, and the new version and one random version made so far are both
 * compared. The last test checks, through BlockIndexAccess, that a short document gets no index on
 * reading while a long one does.
 */
#include "document/document_fixtures.h"
#include "features/document/model/block_index.h"
#include "features/document/service/document_service.h"

#include <gtest/gtest.h>

#include <map>
#include <random>

using namespace quillory;
using namespace quillory::testing;

namespace {

// The reference answer: pages in order, then blocks in order, first match wins. With shared ids,
// findBlock must therefore name the earliest place and not just some place.
std::optional<QuillDocument::BlockPosition> plainSearch(const QuillDocument& doc, const QString& id)
{
    for (std::size_t p = 0; p < doc.pages().size(); ++p)
        for (std::size_t b = 0; b < doc.pages()[p]->blocks().size(); ++b)
            if (doc.pages()[p]->blocks()[b]->id() == id)
                return QuillDocument::BlockPosition{p, b};
    return std::nullopt;
}

// Ids come from a small pool, so that many blocks share an id, within a
// page and across pages.
constexpr int kIdPool = 40;

QString poolId(int n)
{
    return QStringLiteral("b%1").arg(n);
}

// An ASSERT here returns from this helper alone, so callers must test HasFatalFailure() themselves
// to stop.
void expectLookUpsAgree(const QuillDocument& doc, const std::string& when)
{
    // Blocks get ids b0 to b39, so b40 checks the answer for a missing id.
    for (int n = 0; n <= kIdPool; ++n) { // the last id is never used
        const QString id = poolId(n);
        const auto expected = plainSearch(doc, id);
        const auto found = doc.findBlock(id);
        ASSERT_EQ(found.has_value(), expected.has_value()) << when << " id " << id.toStdString();
        if (found) {
            ASSERT_EQ(found->page, expected->page) << when << " id " << id.toStdString();
            ASSERT_EQ(found->block, expected->block) << when << " id " << id.toStdString();
        }
    }
}

class RandomEdits {
public:
    explicit RandomEdits(unsigned seed) : random_(seed) {}

    // Gives 0 to n - 1. The max keeps the upper bound at 0 when n is 0, as the distribution needs
    // a range that is not reversed.
    int below(int n) { return std::uniform_int_distribution<int>(0, std::max(0, n - 1))(random_); }

    BlockPtr block() { return paragraph(poolId(below(kIdPool)), QStringLiteral("testo")); }

    PagePtr page()
    {
        std::vector<BlockPtr> blocks;
        // Counts down to 0 inclusive, so below(5) yields 1 to 5 blocks and a new page is not
        // empty.
        for (int i = below(5); i >= 0; --i)
            blocks.push_back(block());
        return quillory::testing::page(QStringLiteral("p%1").arg(next_++), QStringLiteral("Pagina"), std::move(blocks));
    }

    QString someId(const QuillDocument& doc)
    {
        // Mostly an id the document has, sometimes one it lacks.
        const PagePtr& p = doc.pages()[std::size_t(below(int(doc.pages().size())))];
        if (p->blocks().empty() || below(8) == 0)
            return poolId(below(kIdPool + 1));
        return p->blocks()[std::size_t(below(int(p->blocks().size())))]->id();
    }

    DocOperation operation(const QuillDocument& doc)
    {
        const int pages = int(doc.pages().size());
        switch (below(12)) {
        case 0:
            // The position runs from -1 to pages + 1, so places before the start and past the end
            // are tried too.
            return AddPage{page(), below(pages + 3) - 1};
        case 1:
            // The same page object twice in one document.
            return AddPage{doc.pages()[std::size_t(below(pages))], below(pages + 1)};
        case 2:
            return DeletePage{below(pages)};
        case 3:
            // The target runs from -1 to pages, one step outside the valid range at either end.
            return MovePage{below(pages), below(pages + 2) - 1};
        case 4: {
            std::vector<BlockPtr> blocks;
            for (int i = below(4); i >= 0; --i)
                blocks.push_back(block());
            return UpdatePage{below(pages), std::nullopt, std::nullopt, BlockList(std::move(blocks))};
        }
        case 5:
            return UpdatePage{below(pages), QStringLiteral("Titolo"), PageLayout::premium, std::nullopt};
        case 6:
        case 7:
            return InsertBlock{below(pages), block(), below(6) - 1};
        case 8:
            return RemoveBlock{someId(doc)};
        case 9:
            // Moves by -4 to 4, which includes staying in place and, on short pages, leaving the
            // page.
            return MoveBlock{someId(doc), below(9) - 4};
        case 10:
            return UpdateBlock{paragraph(someId(doc), QStringLiteral("nuovo"))};
        default:
            return below(2) ? DocOperation(ReplaceText{QStringLiteral("testo"), QStringLiteral("text"), std::nullopt})
                            : DocOperation(SetTheme{DocTheme(0xFF112233, QStringLiteral("M"))});
        }
    }

private:
    std::mt19937 random_;
    int next_ = 0;
};

} // namespace

TEST(BlockLookUp, AgreesWithAPlainSearchAfterEveryKindOfEditAndInEveryEarlierVersion)
{
    // Long enough to be indexed: when read (JSON) and at the first look-up
    // (built in memory).
    RandomEdits edits(20240611);
    std::vector<PagePtr> pages;
    for (int i = 0; i < 40; ++i)
        pages.push_back(edits.page());
    const DocumentPtr built = document(pages);
    const DocumentPtr read = QuillDocument::fromJsonText(QByteArray::fromStdString(json::dump(built->toJson())));
    // No look-up has happened yet, so reading alone must have made the index.
    ASSERT_NE(detail::BlockIndexAccess::built(*read), nullptr);

    // Both starts draw from the same generator, so the second one sees a different run of edits.
    for (const DocumentPtr& start : {read, built}) {
        std::vector<DocumentPtr> versions{start};
        DocumentPtr doc = start;
        for (int step = 0; step < 700; ++step) {
            const DocOperation op = edits.operation(*doc);
            try {
                doc = DocumentService::instance().apply(doc, op);
            } catch (const DocumentOperationException&) {
                // A refused operation throws before the assignment, so doc is still the last good
                // version and the next step goes on from it.
                continue;
            }
            expectLookUpsAgree(*doc, "step " + std::to_string(step));
            if (HasFatalFailure())
                return;
            // Each result brings its index along; nothing is built again.
            ASSERT_NE(detail::BlockIndexAccess::built(*doc), nullptr) << "step " << step;
            versions.push_back(doc);
            // Earlier versions still answer for their own pages.
            expectLookUpsAgree(*versions[std::size_t(edits.below(int(versions.size())))], "an earlier version");
            if (HasFatalFailure())
                return;
        }
    }
}

TEST(BlockLookUp, ShortDocumentsAreSearchedAndLongOnesIndexedWhenRead)
{
    // Three pages of two blocks make 6 blocks, too few for an index; the 40 pages below make 80.
    EXPECT_EQ(detail::BlockIndexAccess::built(*simpleDocument(3)), nullptr);
    const DocumentPtr shortRead =
        QuillDocument::fromJsonText(QByteArray::fromStdString(json::dump(simpleDocument(3)->toJson())));
    EXPECT_EQ(detail::BlockIndexAccess::built(*shortRead), nullptr);
    EXPECT_EQ(shortRead->findBlock(QStringLiteral("b2"))->page, 2u);
    const DocumentPtr longRead =
        QuillDocument::fromJsonText(QByteArray::fromStdString(json::dump(simpleDocument(40)->toJson())));
    EXPECT_NE(detail::BlockIndexAccess::built(*longRead), nullptr);
    EXPECT_EQ(longRead->findBlock(QStringLiteral("b39"))->page, 39u);
    EXPECT_FALSE(longRead->findBlock(QStringLiteral("b40")).has_value());
}

/*
 * Drives the document service through its single instance and checks the new document that each
 * operation gives back, together with the exceptions for operations that cannot be done. Fixture
 * builders make small documents whose page and block ids show their place, so a result can be
 * compared as a list of ids. Most tests also compare page and block pointers between the old and
 * the new version, because sharing untouched objects is part of the contract. Several tests are
 * tables of cases that each start from an unmodified input, so no case depends on the one before
 * it. Time is set through a manual clock where the update stamp matters.
 */
#include "document/document_fixtures.h"
#include "features/document/service/document_service.h"

#include <gtest/gtest.h>

using namespace quillory;
using namespace quillory::testing;

namespace {

const DocumentService& service() { return DocumentService::instance(); }

// Reduces a document to its page ids in order, so one comparison catches a wrong position, a lost
// page and a duplicate together.
QStringList pageIds(const DocumentPtr& doc)
{
    QStringList ids;
    for (const PagePtr& p : doc->pages())
        ids.push_back(p->id());
    return ids;
}

QStringList blockIds(const PagePtr& page)
{
    QStringList ids;
    for (const BlockPtr& b : page->blocks())
        ids.push_back(b->id());
    return ids;
}

// Runs the operation and gives the failure it raised.
std::optional<DocumentOperationException> failureOf(const DocumentPtr& doc, const DocOperation& op)
{
    // Catches just the service's own exception type; anything else escapes and fails the test that
    // called. The document returned on success is dropped.
    try {
        service().apply(doc, op);
    } catch (const DocumentOperationException& e) {
        // Returned as a copy, because the caught object does not outlive the handler.
        return e;
    }
    return std::nullopt;
}

// Carries nothing but a locale tag, which is all that localized() needs here to pick a language.
struct L10nDouble {
    QString tag;
    QString localeTag() const { return tag; }
};

// A page with blocks x0..x{n-1}.
PagePtr blocksPage(const QString& id, int n)
{
    // The number in an id is also the block's index: n = 3 gives x0, x1, x2. The clamping test
    // relies on this to find the original of a moved block. With n = 0 the page has no blocks.
    std::vector<BlockPtr> blocks;
    for (int i = 0; i < n; ++i)
        blocks.push_back(paragraph(u'x' + QString::number(i), QStringLiteral("testo")));
    // The id serves as the title too, and the block vector is moved in because it is not used
    // again.
    return page(id, id, std::move(blocks));
}

} // namespace

// The comparison is on the pointers: with no operations there is no copy and no new update time,
// unlike a list holding an operation without effect.
TEST(DocumentService, EmptyListGivesBackTheSameDocument)
{
    const DocumentPtr doc = simpleDocument(2);
    EXPECT_EQ(service().applyAll(doc, {}), doc);
}

TEST(DocumentService, OperationsThatChangeNothingStillGiveANewVersion)
{
    // This is 2,000,000,000 seconds after the epoch, in 2033. It has to lie after the fixture's
    // own update time, since otherwise the stamp would be the old time plus one microsecond and
    // not the clock's value. The clock is declared before the scope object built from it, so it is
    // destroyed after it.
    ManualClock clock(2'000'000'000'000'000);
    ScopedClock scoped(clock);
    const DocumentPtr doc = simpleDocument(2);
    // Both operations are valid but have no effect: the theme is the one already set, and the
    // second value of MoveBlock is a distance, so 0 leaves the block where it is.
    for (const DocOperation& op : std::vector<DocOperation>{SetTheme{doc->theme()}, MoveBlock{QStringLiteral("h0"), 0}}) {
        const DocumentPtr next = service().applyAll(doc, {op});
        EXPECT_NE(next, doc);
        EXPECT_EQ(next->id(), doc->id());
        EXPECT_EQ(next->metadata().updatedAt().microsSinceEpoch(), 2'000'000'000'000'000);
        // The stamp is expected as a local time, even though the comparison above is made on
        // microseconds since the epoch.
        EXPECT_FALSE(next->metadata().updatedAt().isUtc());
        EXPECT_EQ(next->metadata().createdAt(), doc->metadata().createdAt());
    }
}

// With the clock behind, the new time is the old one plus one microsecond. Together with the
// previous test this gives the rule: take the clock when it is ahead, otherwise step just past the
// last update. Without the step, two edits in the same microsecond could share a version key.
TEST(DocumentService, UpdateTimeAlwaysMovesForwardSoVersionKeysNeverRepeat)
{
    // The clock stands before the document's own time and does not move.
    ManualClock clock(1'000);
    ScopedClock scoped(clock);
    DocumentPtr doc = simpleDocument(1);
    // Starts with the key of the unedited document, so the three edits must add three keys that
    // differ from it and from each other.
    QStringList keys{versionKey(*doc)};
    for (int i = 0; i < 3; ++i) {
        const DocumentPtr next = service().apply(doc, SetTheme{doc->theme()});
        EXPECT_EQ(next->metadata().updatedAt().microsSinceEpoch(), doc->metadata().updatedAt().microsSinceEpoch() + 1);
        doc = next;
        // Checked before the key is added to the list, as it would otherwise find itself.
        EXPECT_FALSE(keys.contains(versionKey(*doc)));
        keys.push_back(versionKey(*doc));
    }
}

TEST(DocumentService, ListIsAppliedWholeOrNotAtAll)
{
    const DocumentPtr doc = simpleDocument(2);
    const std::string before = json::dump(doc->toJson());
    try {
        // The first operation is valid and the second names an unknown block. The exception leaves
        // the caller without a partly edited document, and the JSON dump below shows that the new
        // title did not reach the original either.
        service().applyAll(doc, {UpdateMetadata{QStringLiteral("Nuovo")}, RemoveBlock{QStringLiteral("manca")}});
        FAIL() << "no failure";
    } catch (const DocumentOperationException& e) {
        EXPECT_EQ(e.failure(), DocumentFailure::noBlock);
    }
    EXPECT_EQ(json::dump(doc->toJson()), before);

    // The same title change now goes through with a valid partner, so both edits show up in one
    // result. AddPage without an index appends.
    const DocumentPtr after = service().applyAll(
        doc, {UpdateMetadata{QStringLiteral("Nuovo")}, AddPage{page(QStringLiteral("n"), QStringLiteral("N"), {})}});
    EXPECT_EQ(after->metadata().title(), QStringLiteral("Nuovo"));
    EXPECT_EQ(pageIds(after), (QStringList{"p0", "p1", "n"}));
}

// Positions outside the list are pulled to the nearest end and are not errors. An added page can
// land at 0 to 3 in a document of three, a moved one at 0 to 2. The 64-bit limits check that
// clamping also holds for values that would not survive arithmetic or narrowing.
TEST(DocumentService, PageOperationsClampPositions)
{
    const DocumentPtr doc = simpleDocument(3);
    const PagePtr extra = page(QStringLiteral("n"), QStringLiteral("N"), {});
    struct Case {
        const char* name;
        // For MovePage the second number is the index the page has after the move. Moving 0 to 1
        // takes p0 out, leaving p1, p2, and puts it back at 1, which gives p1, p0, p2.
        DocOperation op;
        QStringList pages;
    } cases[] = {
        {"add at -3", AddPage{extra, -3}, {"n", "p0", "p1", "p2"}},
        {"add at 99", AddPage{extra, 99}, {"p0", "p1", "p2", "n"}},
        {"add without index", AddPage{extra, std::nullopt}, {"p0", "p1", "p2", "n"}},
        {"add at 1", AddPage{extra, 1}, {"p0", "n", "p1", "p2"}},
        {"add at huge", AddPage{extra, INT64_MAX}, {"p0", "p1", "p2", "n"}},
        {"move 0 to 99", MovePage{0, 99}, {"p1", "p2", "p0"}},
        {"move 2 to -4", MovePage{2, -4}, {"p2", "p0", "p1"}},
        {"move 0 to 1", MovePage{0, 1}, {"p1", "p0", "p2"}},
        {"move to min", MovePage{1, INT64_MIN}, {"p1", "p0", "p2"}},
        {"delete 1", DeletePage{1}, {"p0", "p2"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const DocumentPtr next = service().apply(doc, c.op);
        EXPECT_EQ(pageIds(next), c.pages);
        // Untouched pages stay the same objects.
        for (const PagePtr& p : next->pages())
            for (const PagePtr& old : doc->pages())
                if (p->id() == old->id()) {
                    // Pages are paired by id and compared as pointers. The added page n has no
                    // partner in the old document, so it is covered by the id list alone.
                    EXPECT_EQ(p, old);
                }
    }
}

// The index of the page to act on is not clamped, in contrast to a target position. The failure
// carries the page number counted from one and then the page count: index 5 of three pages gives 6
// and 3, index -1 gives 0 and 3.
TEST(DocumentService, FailuresCarryTheirArgumentsAndItalianMessages)
{
    const DocumentPtr three = simpleDocument(3);
    const DocumentPtr one = simpleDocument(1);
    struct Case {
        const char* name;
        DocumentPtr doc;
        // The order of checks is visible in the cases. Deleting index 3 of a one-page document
        // reports the missing page, not the last-page rule, and an empty search text is reported
        // before the bad page index. At INT64_MAX the number shown stays at that value, since
        // adding one would overflow.
        DocOperation op;
        DocumentFailure failure;
        QVariantList arguments;
        QString message;
    } cases[] = {
        {"move from 5", three, MovePage{5, 0}, DocumentFailure::noPage, {6, 3},
         QStringLiteral("La pagina 6 non esiste (il documento ne ha 3).")},
        {"move from -1", three, MovePage{-1, 0}, DocumentFailure::noPage, {0, 3},
         QStringLiteral("La pagina 0 non esiste (il documento ne ha 3).")},
        {"delete last", one, DeletePage{0}, DocumentFailure::lastPage, {},
         QStringLiteral("Un documento deve avere almeno una pagina.")},
        {"delete 3 of 1", one, DeletePage{3}, DocumentFailure::noPage, {4, 1},
         QStringLiteral("La pagina 4 non esiste (il documento ne ha 1).")},
        {"update page 3", three, UpdatePage{3, QStringLiteral("x")}, DocumentFailure::noPage, {4, 3},
         QStringLiteral("La pagina 4 non esiste (il documento ne ha 3).")},
        {"insert on page 9", three, InsertBlock{9, paragraph("z", "z")}, DocumentFailure::noPage, {10, 3},
         QStringLiteral("La pagina 10 non esiste (il documento ne ha 3).")},
        {"replace on page 9", three, ReplaceText{"a", "b", 9}, DocumentFailure::noPage, {10, 3},
         QStringLiteral("La pagina 10 non esiste (il documento ne ha 3).")},
        {"empty search before page check", three, ReplaceText{"", "b", 9}, DocumentFailure::emptySearch, {},
         QStringLiteral("Il testo da cercare è vuoto.")},
        {"update unknown block", three, UpdateBlock{paragraph("b9", "x")}, DocumentFailure::noBlock, {"b9"},
         QStringLiteral("Blocco b9 non trovato.")},
        {"remove unknown block", three, RemoveBlock{"zz"}, DocumentFailure::noBlock, {"zz"},
         QStringLiteral("Blocco zz non trovato.")},
        {"move unknown block", three, MoveBlock{"zz", 1}, DocumentFailure::noBlock, {"zz"},
         QStringLiteral("Blocco zz non trovato.")},
        {"page index at the limit", three, DeletePage{INT64_MAX}, DocumentFailure::noPage,
         {QVariant(qint64(INT64_MAX)), 3}, QStringLiteral("La pagina 9223372036854775807 non esiste (il documento ne ha 3).")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto e = failureOf(c.doc, c.op);
        // Must stop the test here, because the lines below dereference the optional.
        ASSERT_TRUE(e.has_value());
        EXPECT_EQ(e->failure(), c.failure);
        EXPECT_EQ(e->message(), c.message);
        EXPECT_EQ(e->toString(), c.message);
        // The what() text is read as UTF-8, which matters for messages with accents such as the
        // one for an empty search.
        EXPECT_EQ(QString::fromUtf8(e->what()), c.message);
        // Guards the loop below, which indexes both lists with the same counter.
        ASSERT_EQ(e->arguments().size(), c.arguments.size());
        // Compared as text, so an int in the table matches a 64-bit integer in the exception.
        for (qsizetype i = 0; i < c.arguments.size(); ++i)
            EXPECT_EQ(e->arguments()[i].toString(), c.arguments[i].toString());
    }
}

// The factories take the number as it is printed: noPage(6, 3) reads "Page 6", so a caller has to
// add one to an index beforehand.
TEST(DocumentService, LocalizedTextsFollowTheStringSet)
{
    struct Case {
        DocumentOperationException e;
        QString english;
    } cases[] = {
        {DocumentOperationException::lastPage(), QStringLiteral("A document must have at least one page.")},
        {DocumentOperationException::noPage(6, 3), QStringLiteral("Page 6 does not exist (the document has 3).")},
        {DocumentOperationException::noBlock(QStringLiteral("b1")), QStringLiteral("Block b1 not found.")},
        {DocumentOperationException::emptySearch(), QStringLiteral("The text to search for is empty.")},
        {DocumentOperationException::noDocument(), QStringLiteral("No document is open.")},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.e.localized(L10nDouble{QStringLiteral("en")}), c.english);
        // The Italian text must equal message(), which ties the language-free accessor to Italian.
        EXPECT_EQ(c.e.localized(L10nDouble{QStringLiteral("it")}), c.e.message());
    }
    EXPECT_EQ(DocumentOperationException::noDocument().message(), QStringLiteral("Nessun documento aperto."));
}

// MoveBlock takes a signed distance from the block's present index, and the result is clamped to
// its page. x3 stands at index 3 on page b, so -2 puts it at index 1: x0, x3, x1, x2. Blocks do
// not cross to another page, even with a huge distance. Adding INT64_MAX to index 1 directly would
// overflow, so the limits are tested as well.
TEST(DocumentService, BlockOperationsClampAndKeepUntouchedObjects)
{
    // Ids x0..x2 stand on both pages: a block search finds page a first.
    const DocumentPtr doc = document({blocksPage("a", 3), blocksPage("b", 4)});
    struct Case {
        const char* name;
        DocOperation op;
        // Index of the page expected to change. For moves and removals it follows from the block
        // search, for inserts it repeats the index in the operation.
        std::size_t page;
        QStringList blocks;
    } cases[] = {
        {"move -10", MoveBlock{"x2", -10}, 0, {"x2", "x0", "x1"}},
        {"move 10", MoveBlock{"x0", 10}, 0, {"x1", "x2", "x0"}},
        {"move 1", MoveBlock{"x0", 1}, 0, {"x1", "x0", "x2"}},
        {"move max", MoveBlock{"x1", INT64_MAX}, 0, {"x0", "x2", "x1"}},
        {"move min", MoveBlock{"x1", INT64_MIN}, 0, {"x1", "x0", "x2"}},
        {"move only on b", MoveBlock{"x3", -2}, 1, {"x0", "x3", "x1", "x2"}},
        {"insert at -1", InsertBlock{1, paragraph("n", ""), -1}, 1, {"n", "x0", "x1", "x2", "x3"}},
        {"insert at end", InsertBlock{1, paragraph("n", ""), std::nullopt}, 1, {"x0", "x1", "x2", "x3", "n"}},
        {"insert at 99", InsertBlock{1, paragraph("n", ""), 99}, 1, {"x0", "x1", "x2", "x3", "n"}},
        {"insert used id", InsertBlock{0, paragraph("x1", ""), 0}, 0, {"x1", "x0", "x1", "x2"}},
        {"remove", RemoveBlock{"x1"}, 0, {"x0", "x2"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const DocumentPtr next = service().apply(doc, c.op);
        const PagePtr& changed = next->pages()[c.page];
        EXPECT_EQ(blockIds(changed), c.blocks);
        EXPECT_EQ(changed->id(), doc->pages()[c.page]->id());
        // With two pages, 1 - c.page is the other one, and it must be the very same object.
        EXPECT_EQ(next->pages()[1 - c.page], doc->pages()[1 - c.page]);
        // Blocks that were there before are the same objects.
        for (const BlockPtr& b : changed->blocks())
            if (b->id() != QStringLiteral("n") && !(c.name == std::string("insert used id") && b == changed->blocks()[0])) {
                // The condition leaves out the blocks that the case itself inserted: n, and the
                // second x1 placed at the front, as inserting an id already in use is allowed. For
                // the others the id gives the old index, so x2 is compared with block 2 of the
                // original page.
                EXPECT_EQ(b, doc->pages()[c.page]->blocks()[std::size_t(b->id().mid(1).toInt())]);
            }
    }
}

// Both pages hold x0 and x1, so a change that went on past the first match would show on the
// second page.
TEST(DocumentService, UpdateAndRemoveBlockChangeTheFirstMatchOnly)
{
    const DocumentPtr doc = document({blocksPage("a", 2), blocksPage("b", 2)});
    const BlockPtr replacement = heading("x1", "Titolo", 2); // another kind, same id
    const DocumentPtr updated = service().apply(doc, UpdateBlock{replacement});
    // The given block object itself goes into the page. It takes the place of a paragraph although
    // it is a heading, so the id alone decides the match.
    EXPECT_EQ(updated->pages()[0]->blocks()[1], replacement);
    EXPECT_EQ(updated->pages()[0]->blocks()[0], doc->pages()[0]->blocks()[0]);
    EXPECT_EQ(updated->pages()[1], doc->pages()[1]);

    const DocumentPtr removed = service().apply(doc, RemoveBlock{"x1"});
    EXPECT_EQ(blockIds(removed->pages()[0]), (QStringList{"x0"}));
    EXPECT_EQ(blockIds(removed->pages()[1]), (QStringList{"x0", "x1"}));
}

// Each edit starts from the result of the one before, so a lookup left over from an earlier
// version would hit the wrong place or an object already replaced.
TEST(DocumentService, LongDocumentsFindBlocksAcrossChainedEdits)
{
    // Enough blocks for the id index; every later edit must still find the
    // first block with an id, also after blocks moved or were removed.
    std::vector<PagePtr> pages;
    // Gives 40 pages of six blocks, 240 in all. The shared id dup sits at index 5 of each page,
    // with the page number as its text.
    for (int p = 0; p < 40; ++p) {
        std::vector<BlockPtr> blocks;
        for (int b = 0; b < 5; ++b)
            blocks.push_back(paragraph(QStringLiteral("b%1-%2").arg(p).arg(b), QString()));
        blocks.push_back(paragraph(QStringLiteral("dup"), QString::number(p)));
        pages.push_back(page(QStringLiteral("p%1").arg(p), QString(), std::move(blocks)));
    }
    DocumentPtr doc = document(std::move(pages));
    doc = service().apply(doc, UpdateBlock{paragraph("b30-2", "uno")});
    // Repeats the edit on a block that was just replaced: the text must end as "due", which needs
    // the lookup to work on the newest page.
    doc = service().apply(doc, UpdateBlock{paragraph("b30-2", "due")});
    EXPECT_EQ(static_cast<const ParagraphBlock&>(*doc->pages()[30]->blocks()[2]).text(), QStringLiteral("due"));
    // Takes dup from page 0 alone, so the first dup is now on page 1 and the next update has to
    // land there.
    doc = service().apply(doc, RemoveBlock{"dup"});
    EXPECT_EQ(doc->pages()[0]->blocks().size(), 5u);
    doc = service().apply(doc, UpdateBlock{paragraph("dup", "nuovo")});
    EXPECT_EQ(static_cast<const ParagraphBlock&>(*doc->pages()[1]->blocks()[5]).text(), QStringLiteral("nuovo"));
    // Moves the block from index 4 to 0. The update that follows must find it at its new index and
    // not overwrite what now stands at 4.
    doc = service().apply(doc, MoveBlock{"b39-4", -4});
    doc = service().apply(doc, UpdateBlock{paragraph("b39-4", "mosso")});
    EXPECT_EQ(static_cast<const ParagraphBlock&>(*doc->pages()[39]->blocks()[0]).text(), QStringLiteral("mosso"));
    // The former page 1 becomes page 0, and with it the first dup. A stored page number would be
    // off by one after this.
    doc = service().apply(doc, DeletePage{0});
    doc = service().apply(doc, UpdateBlock{paragraph("dup", "ultimo")});
    EXPECT_EQ(static_cast<const ParagraphBlock&>(*doc->pages()[0]->blocks()[5]).text(), QStringLiteral("ultimo"));
    // b0-0 went away with the deleted page, so finding it would mean that the lookup still knew
    // the old document.
    EXPECT_THROW(service().apply(doc, UpdateBlock{paragraph("b0-0", "")}), DocumentOperationException);
}

// An empty optional keeps the old value. Title, layout and blocks can be given separately, while
// the page id stays.
TEST(DocumentService, UpdatePageReplacesOnlyWhatIsGiven)
{
    const DocumentPtr doc = simpleDocument(2);
    const DocumentPtr titled = service().apply(doc, UpdatePage{1, QStringLiteral("Nuovo"), std::nullopt, std::nullopt});
    const PagePtr& page = titled->pages()[1];
    EXPECT_EQ(page->id(), QStringLiteral("p1"));
    EXPECT_EQ(page->title(), QStringLiteral("Nuovo"));
    EXPECT_EQ(page->layout(), PageLayout::standard);
    // Stronger than equal contents: the untouched block list must share its storage with the old
    // page.
    EXPECT_TRUE(page->blocks().sharesDataWith(doc->pages()[1]->blocks()));
    EXPECT_EQ(titled->pages()[0], doc->pages()[0]);

    // The reverse case: layout and blocks are given and the title is left out. The new list
    // replaces the old one whole and is not merged with it.
    const DocumentPtr relaid =
        service().apply(doc, UpdatePage{0, std::nullopt, PageLayout::cover, BlockList{paragraph("q", "q")}});
    EXPECT_EQ(relaid->pages()[0]->title(), doc->pages()[0]->title());
    EXPECT_EQ(relaid->pages()[0]->layout(), PageLayout::cover);
    EXPECT_EQ(blockIds(relaid->pages()[0]), (QStringList{"q"}));
}

TEST(DocumentService, MetadataAndThemeOperationsShareThePages)
{
    const DocumentPtr doc = simpleDocument(2);
    // The fields here run title, subtitle, client, author, status, whereas the DocMetadata
    // constructor used further down takes author before client. Both are strings, so a swap would
    // compile.
    const DocumentPtr meta =
        service().apply(doc, UpdateMetadata{std::nullopt, QStringLiteral("Sub"), std::nullopt, QStringLiteral("Io"),
                                            DocumentStatus::approved});
    EXPECT_EQ(meta->metadata().title(), doc->metadata().title());
    EXPECT_EQ(meta->metadata().subtitle(), QStringLiteral("Sub"));
    EXPECT_EQ(meta->metadata().client(), doc->metadata().client());
    EXPECT_EQ(meta->metadata().author(), QStringLiteral("Io"));
    EXPECT_EQ(meta->metadata().status(), DocumentStatus::approved);
    // Neither operation touches pages, so the page list shares its storage with the original
    // instead of being copied.
    EXPECT_TRUE(meta->pages().sharesDataWith(doc->pages()));

    const DocumentPtr themed = service().apply(doc, SetTheme{DocTheme(0xFF112233, QStringLiteral("B"))});
    EXPECT_EQ(themed->theme().accent(), 0xFF112233u);
    EXPECT_EQ(themed->theme().brandName(), QStringLiteral("B"));
    EXPECT_TRUE(themed->pages().sharesDataWith(doc->pages()));
}

TEST(DocumentService, ReplaceTextInTheWholeDocument)
{
    // The search text is in all four metadata strings and in one page title, so the checks show
    // which fields are in scope. The author is the one metadata string left alone.
    const DocumentPtr doc = document({richPage("r", "Prima aa"), simpleDocument(1)->pages()[0]},
                                     DocMetadata("aa titolo", "aa sub", "aa autore", "aa cliente",
                                                 DocumentStatus::draft, fixedTime(), fixedTime()));
    const DocumentPtr next = service().apply(doc, ReplaceText{QStringLiteral("aa"), QStringLiteral("b")});
    EXPECT_EQ(next->metadata().title(), QStringLiteral("b titolo"));
    EXPECT_EQ(next->metadata().subtitle(), QStringLiteral("b sub"));
    EXPECT_EQ(next->metadata().client(), QStringLiteral("b cliente"));
    EXPECT_EQ(next->metadata().author(), QStringLiteral("aa autore"));
    EXPECT_EQ(next->pages()[0]->title(), QStringLiteral("Prima b"));
    // Every processed page and block is rebuilt, even without a match.
    for (std::size_t p = 0; p < 2; ++p) {
        // Here a differing pointer is expected, so identity cannot be used after a replacement to
        // tell whether a page contained the text. Id and layout are carried over.
        EXPECT_NE(next->pages()[p], doc->pages()[p]);
        EXPECT_EQ(next->pages()[p]->id(), doc->pages()[p]->id());
        EXPECT_EQ(next->pages()[p]->layout(), doc->pages()[p]->layout());
        for (std::size_t b = 0; b < doc->pages()[p]->blocks().size(); ++b)
            EXPECT_NE(next->pages()[p]->blocks()[b], doc->pages()[p]->blocks()[b]);
    }
}

// A page index limits the replacement to that page's title and blocks. The document title holds
// the same word and has to stay as it is.
TEST(DocumentService, ReplaceTextOnOnePageLeavesTheRest)
{
    const DocumentPtr doc = document({simpleDocument(1)->pages()[0], page("z", "pagina", {paragraph("t", "pagina")})},
                                     metadata(QStringLiteral("pagina")));
    const DocumentPtr next = service().apply(doc, ReplaceText{QStringLiteral("pagina"), QStringLiteral("foglio"), 1});
    EXPECT_EQ(next->metadata().title(), QStringLiteral("pagina"));
    EXPECT_EQ(next->pages()[0], doc->pages()[0]);
    EXPECT_EQ(next->pages()[1]->title(), QStringLiteral("foglio"));
    EXPECT_EQ(next->pages()[1]->blocks()[0]->plainText(), QStringLiteral("foglio"));
}

TEST(DocumentService, ReplaceTextEditsEveryFieldOfEveryKind)
{
    const DocumentPtr doc = document({richPage("r", "t")});
    // The replacement contains no "a", so any "a" left in a block's plain text points to a field
    // that was skipped.
    const DocumentPtr next = service().apply(doc, ReplaceText{QStringLiteral("a"), QStringLiteral("@"), 0});
    // Plain text covers every text field the kinds replace in.
    EXPECT_EQ(next->pages()[0]->title(), QStringLiteral("t"));
    for (const BlockPtr& block : next->pages()[0]->blocks())
        EXPECT_FALSE(block->plainText().contains(u'a')) << block->plainText().toStdString();
    EXPECT_TRUE(doc->pages()[0]->blocks()[5]->plainText().contains(u'a')); // the quote's author
    const auto& image = static_cast<const ImageBlock&>(*next->pages()[0]->blocks()[7]);
    // The image's data and height must come through unchanged when its block is rebuilt.
    EXPECT_EQ(image.data(), static_cast<const ImageBlock&>(*doc->pages()[0]->blocks()[7]).data());
    EXPECT_EQ(image.height(), 120.0);
}

// Matches are taken from the left and do not overlap: "aaaa" holds "aa" twice, while "aaa" holds
// it once and keeps its last letter, giving "ba". Case matters. Both texts are literal, so "." is
// no wildcard and "$1\" is inserted as written.
TEST(DocumentService, ReplacementAndCountingRules)
{
    struct Case {
        const char* text;
        const char* find;
        const char* replace;
        const char* replaced;
        qsizetype count;
    } cases[] = {
        {"aaaa", "aa", "b", "bb", 2},
        {"aaaa", "Aa", "b", "aaaa", 0},
        {"aaa", "aa", "b", "ba", 1},
        {"a.b", ".", "$1\\", "a$1\\b", 1},
        {"Più più", "più", "meno", "Più meno", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Document title and page title are left empty, so the count comes from the paragraph.
        const DocumentPtr doc = document({page("p", "", {paragraph("t", QString::fromUtf8(c.text))})},
                                         metadata(QString()));
        const DocumentPtr next =
            service().apply(doc, ReplaceText{QString::fromUtf8(c.find), QString::fromUtf8(c.replace)});
        EXPECT_EQ(next->pages()[0]->blocks()[0]->plainText(), QString::fromUtf8(c.replaced));
        // Counting has to agree with replacing on what a match is, so both run on the same input.
        EXPECT_EQ(service().countOccurrences(*doc, QString::fromUtf8(c.find)), c.count);
    }
}

// Page a gives 3, one in the title and two in the text, and page b gives 1. With three from the
// metadata that makes 7; the author's "x" is not counted, just as it is not replaced. A page index
// leaves the metadata out.
TEST(DocumentService, CountOccurrencesScopes)
{
    const DocumentPtr doc =
        document({page("a", "x", {paragraph("1", "x x")}), page("b", "", {paragraph("2", "x")}),
                  page("c", "", {std::make_shared<TableBlock>("t", QStringList(), QList<QStringList>{{"A", "B"}}, "")})},
                 DocMetadata("x", "x", "x", "x", DocumentStatus::draft, fixedTime(), fixedTime()));
    EXPECT_EQ(service().countOccurrences(*doc, QStringLiteral("x")), 3 + 3 + 1); // title+subtitle+client, pages
    EXPECT_EQ(service().countOccurrences(*doc, QStringLiteral("x"), 0), 3);
    EXPECT_EQ(service().countOccurrences(*doc, QStringLiteral("x"), 1), 1);
    // A page index out of range, or an empty search text, counts as 0 here, while the same input
    // makes ReplaceText throw.
    EXPECT_EQ(service().countOccurrences(*doc, QStringLiteral("x"), 9), 0);
    EXPECT_EQ(service().countOccurrences(*doc, QStringLiteral("x"), -1), 0);
    EXPECT_EQ(service().countOccurrences(*doc, QString()), 0);
    // Counted on plain text, where the cells are joined; never replaced.
    EXPECT_EQ(service().countOccurrences(*doc, QStringLiteral("A | B"), 2), 1);
    // Replacement works on single cells, and neither "A" nor "B" holds the joined text. The
    // operation succeeds without an effect, so a count above zero does not promise that a
    // replacement will change anything.
    const DocumentPtr next = service().apply(doc, ReplaceText{QStringLiteral("A | B"), QStringLiteral("C"), 2});
    EXPECT_EQ(next->pages()[2]->blocks()[0]->plainText(), QStringLiteral("A | B"));
    EXPECT_THROW(service().apply(doc, ReplaceText{QStringLiteral("x"), QStringLiteral("y"), 9}),
                 DocumentOperationException);
}

TEST(DocumentService, OneEditOfALongDocumentCopiesLittle)
{
    // 100 pages: an edit of one page shares every other page and all but
    // one chunk of the page list.
    const DocumentPtr doc = simpleDocument(100);
    // The edited block is not the first on its page, which lets the check on blocks()[0] show that
    // its neighbour is shared too.
    const DocumentPtr next = service().apply(doc, UpdateBlock{paragraph("b50", "nuovo")});
    for (std::size_t i = 0; i < 100; ++i) {
        if (i == 50)
            continue;
        EXPECT_EQ(next->pages()[i], doc->pages()[i]) << i;
    }
    EXPECT_NE(next->pages()[50], doc->pages()[50]);
    EXPECT_EQ(next->pages()[50]->blocks()[0], doc->pages()[50]->blocks()[0]);
    EXPECT_EQ(next->pages().size(), 100u);
}

// Older versions must stay usable after later edits, so the whole JSON dump is compared, not
// single fields.
TEST(DocumentService, TheGivenDocumentIsNeverChanged)
{
    const DocumentPtr doc = document({richPage("r", "t"), blocksPage("b", 3)});
    const std::string before = json::dump(doc->toJson());
    // The list must be valid in two ways: each operation alone on the original, and all of them in
    // sequence. In sequence, np is added in front, the move leaves r, b, np, and the deletion
    // takes b. Alone, MovePage{0, 2} is clamped to index 1 of two pages, and DeletePage{1} still
    // leaves one page.
    const std::vector<DocOperation> ops{
        UpdateMetadata{QStringLiteral("T")}, SetTheme{DocTheme(1, "x")}, InsertBlock{0, paragraph("n", "n"), 0},
        UpdateBlock{paragraph("x0", "u")}, MoveBlock{"x1", -1}, RemoveBlock{"r-h"}, ReplaceText{"a", "b"},
        AddPage{page("np", "", {}), 0}, UpdatePage{1, QStringLiteral("t")}, MovePage{0, 2}, DeletePage{1}};
    for (const DocOperation& op : ops) {
        SCOPED_TRACE(operationName(op));
        service().apply(doc, op);
        EXPECT_EQ(json::dump(doc->toJson()), before);
    }
    // Runs the operations as one chain, where later ones work on intermediate versions that may
    // still share pages and blocks with the original.
    service().applyAll(doc, ops);
    EXPECT_EQ(json::dump(doc->toJson()), before);
}

/*
 * Fixes the JSON form of documents in both directions: the exact text written, and what reading
 * does with missing, odd, wrong or hostile input. Reading has three outcomes that the tests keep
 * apart: a default for what is missing, a tolerant fallback for certain keys, and a
 * DocumentFormatException for the rest. Most tests run a table of cases through small read
 * helpers, with the case as trace. Later tests cover what is derived from a document, such as
 * plain text, word counts, file names and copies.
 */
#include "document/document_fixtures.h"
#include "features/document/model/quill_document.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

using namespace quillory;
using namespace quillory::testing;

namespace {

// The view ends at the first zero byte, which suits the literals here; tests that build a
// std::string pass it to fromJsonText directly.
DocumentPtr read(const char* text) { return QuillDocument::fromJsonText(std::string_view(text)); }

// Reads a single block without a page or document around it. json::parse yields the tree that
// fromJson works on.
BlockPtr readBlock(const char* text) { return DocBlock::fromJson(json::parse(std::string_view(text))); }

// Goes through the JSON tree, which makes it the yardstick for toJsonText().
std::string dumped(const DocumentPtr& doc) { return json::dump(doc->toJson()); }

// Must stay in step with kRichJson below and with richPage(), which supplies the first page.
DocumentPtr richDocument()
{
    DocMetadata meta(QStringLiteral("Titolo"), QStringLiteral("Sottotitolo"), QStringLiteral("Autore"),
                     QStringLiteral("Cliente"), DocumentStatus::review, fixedTime(1'700'000'000'000'000),
                     fixedTime(1'700'000'000'123'456));
    // The accent has a zero alpha byte, to show that alpha is lost in writing. The second page
    // holds an image without data, which takes the default height.
    return std::make_shared<QuillDocument>(
        QStringLiteral("doc"), QStringLiteral("proj"), meta, DocTheme(0x004A7CFF, QStringLiteral("Marca")),
        PageList{richPage(QStringLiteral("p1"), QStringLiteral("Prima")),
                 page(QStringLiteral("p2"), QStringLiteral("Seconda"),
                      {std::make_shared<ImageBlock>(QStringLiteral("p2-i"), std::nullopt, QStringLiteral("Vuota"))},
                      PageLayout::premium)});
}

// Times have three decimals when whole milliseconds are enough and six otherwise, a height of 120
// is written as 120.0, and an image without data has no data key at all.
const char* kRichJson =
    R"({"id":"doc","projectId":"proj","metadata":{"title":"Titolo","subtitle":"Sottotitolo","author":"Autore",)"
    R"("client":"Cliente","status":"review","createdAt":"2023-11-14T22:13:20.000Z",)"
    R"("updatedAt":"2023-11-14T22:13:20.123456Z"},"theme":{"accent":"#4a7cff","brandName":"Marca"},)"
    R"("pages":[{"id":"p1","title":"Prima","layout":"twoColumn","blocks":[)"
    R"({"id":"p1-h","type":"heading","text":"Piano \"Alfa\"","level":2},)"
    R"({"id":"p1-p","type":"paragraph","text":"Testo con accenti: è più così."},)"
    R"({"id":"p1-l","type":"bullets","items":["uno","due"]},)"
    R"({"id":"p1-t","type":"table","columns":["Fase","Costo"],"rows":[["Analisi","10"],["Solo"]],"caption":"Tabella 1"},)"
    R"({"id":"p1-m","type":"metrics","items":[{"label":"Ricavi","value":"5 M","delta":"+3%"}]},)"
    R"({"id":"p1-q","type":"quote","text":"Citazione","author":"Autrice"},)"
    R"({"id":"p1-c","type":"callout","title":"Nota","text":"Attenzione"},)"
    R"({"id":"p1-i","type":"image","data":"iVBORw0KGgoAAAANSUhEUg==","caption":"Logo","height":120.0}]},)"
    R"({"id":"p2","title":"Seconda","layout":"premium","blocks":[)"
    R"({"id":"p2-i","type":"image","caption":"Vuota","height":180.0}]}]})";

} // namespace

TEST(DocumentJson, RichDocumentWritesTheExactCompactFormAndReadsItBack)
{
    const DocumentPtr doc = richDocument();
    EXPECT_EQ(dumped(doc), kRichJson);

    const DocumentPtr back = read(kRichJson);
    // Reading and writing again must give the same text, so nothing written is lost or changed on
    // the way back.
    EXPECT_EQ(dumped(back), kRichJson);
    // Compares pointers: reading makes a new object.
    EXPECT_NE(back, doc);
    EXPECT_EQ(back->theme().accent(), 0xFF4A7CFFu); // alpha is not stored and comes back opaque
    EXPECT_TRUE(back->metadata().updatedAt().isUtc());
    EXPECT_EQ(back->metadata().updatedAt().microsSinceEpoch(), 1'700'000'000'123'456);
    // The image is the eighth block of richPage(). The cast is not checked, so the index must
    // follow the order there.
    const auto& image = static_cast<const ImageBlock&>(*back->pages()[0]->blocks()[7]);
    EXPECT_EQ(image.data(), QByteArray::fromHex("89504e470d0a1a0a0000000d49484452"));
    EXPECT_FALSE(static_cast<const ImageBlock&>(*back->pages()[1]->blocks()[0]).data().has_value());
}

// The text the store writes comes straight from the document; it must be
// the tree's compact text to the byte, whatever the strings and numbers hold.
TEST(DocumentJson, TextFormIsTheTreesCompactTextToTheByte)
{
    // JSON does not allow the characters below 0x20 to stand bare in a string, so the writer has
    // to escape them, the zero character included.
    QString controls;
    for (char16_t c = 0; c < 0x20; ++c)
        controls += QChar(c);
    // Holds one valid surrogate pair and three lone halves: a high one before "x", a low one, and
    // a high one at the very end, where a writer that looks ahead for the second half finds none.
    const QString tricky = controls + QStringLiteral("\"\\/\x7f é € ") + QString::fromUtf16(u"\U0001F600") +
                           QChar(0xD800) + QStringLiteral("x") + QChar(0xDC00) + QChar(0xDBFF);
    // 256 bytes are 85 groups of three and one byte over, so the Base64 text also ends in padding.
    QByteArray everyByte;
    for (int b = 0; b < 256; ++b)
        everyByte.push_back(char(b));
    const auto image = [](const char* id, std::optional<QByteArray> data, double height) {
        return std::make_shared<ImageBlock>(QString::fromLatin1(id), std::move(data), QStringLiteral("Figura"), height);
    };
    // The cases cover table rows of 0, 1 and 3 cells without columns, empty lists, empty as
    // against missing image data, a page without blocks and a document of defaults. The heights
    // include negative zero and very large and very small numbers, where two ways of writing a
    // double are likeliest to differ.
    const std::vector<DocumentPtr> documents = {
        richDocument(),
        document({page(QStringLiteral("p"), tricky,
                       {heading("h", tricky, 3), paragraph("q", tricky),
                        std::make_shared<BulletListBlock>("l", QStringList{tricky, QString(), QStringLiteral("b")}),
                        std::make_shared<TableBlock>("t", QStringList(), QList<QStringList>{{}, {tricky}, {"a", "b", "c"}},
                                                     tricky),
                        std::make_shared<MetricsBlock>("m", QList<Metric>{Metric(tricky, tricky, tricky), Metric("", "", "")}),
                        std::make_shared<MetricsBlock>("m0", QList<Metric>()),
                        std::make_shared<QuoteBlock>(tricky, tricky, tricky),
                        std::make_shared<CalloutBlock>("k", tricky, QString()),
                        image("i1", everyByte, 0.0), image("i2", QByteArray(), -0.0), image("i3", std::nullopt, 0.1),
                        image("i4", std::nullopt, 1e300), image("i5", std::nullopt, -1e-300),
                        image("i6", std::nullopt, 123456789.125), image("i7", std::nullopt, 180)},
                       PageLayout::cover),
                  page(QStringLiteral("vuota"), QString(), {})}),
        QuillDocument::fromJson(json::parse(std::string_view(R"({"pages":[]})"))),
        largeDocument(3),
    };
    // The trace shows the index of the document, as the texts are too long to be of use.
    for (std::size_t d = 0; d < documents.size(); ++d) {
        SCOPED_TRACE(d);
        EXPECT_EQ(documents[d]->toJsonText(), dumped(documents[d]));
    }
    // Puts the awkward text into the metadata and the brand name as well. Accent 0x00000001 needs
    // its leading zeros, as in #000001.
    const DocumentPtr withTheme = documents[0]->copyWith(std::nullopt, documents[0]->metadata().copyWith(tricky, tricky, tricky, tricky),
                                                         DocTheme(0x00000001, tricky));
    EXPECT_EQ(withTheme->toJsonText(), dumped(withTheme));
}

TEST(DocumentJson, TwoReadsOfOneCompleteFormAreDistinctObjectsWithEqualForms)
{
    const DocumentPtr a = read(kRichJson);
    const DocumentPtr b = read(kRichJson);
    EXPECT_NE(a, b);
    // The pages are distinct objects as well, so two reads do not share them.
    EXPECT_NE(a->pages()[0], b->pages()[0]);
    EXPECT_EQ(dumped(a), dumped(b));
}

TEST(DocumentJson, EmptyObjectReadsWithEveryDefault)
{
    // The clock is set by hand, so a time taken during the read can be compared exactly. It is
    // declared before the ScopedClock that uses it and therefore outlives it.
    ManualClock clock(1'750'000'000'000'000);
    ScopedClock scoped(clock);
    const DocumentPtr doc = read("{}");
    // A missing id is replaced by a new UUID of 36 characters, while a missing project id stays
    // empty.
    EXPECT_EQ(doc->id().size(), 36);
    EXPECT_EQ(doc->projectId(), QString());
    EXPECT_EQ(doc->metadata().title(), QStringLiteral("Documento senza titolo"));
    EXPECT_EQ(doc->metadata().subtitle(), QString());
    EXPECT_EQ(doc->metadata().author(), QString());
    EXPECT_EQ(doc->metadata().client(), QString());
    EXPECT_EQ(doc->metadata().status(), DocumentStatus::draft);
    EXPECT_EQ(doc->metadata().createdAt().microsSinceEpoch(), 1'750'000'000'000'000);
    // Both times fall back to the same instant, so a document without times does not look edited.
    EXPECT_EQ(doc->metadata().updatedAt(), doc->metadata().createdAt());
    EXPECT_EQ(doc->theme().accent(), 0xFF4A7CFFu);
    EXPECT_EQ(doc->theme().brandName(), QString());
    EXPECT_TRUE(doc->pages().empty());
}

TEST(DocumentJson, NullCountsAsMissing)
{
    // A null for a whole section such as metadata counts as a missing section, whereas a string
    // there fails the read, as a later test shows.
    const DocumentPtr doc = read(R"({"id":null,"projectId":null,"metadata":null,"theme":null,"pages":null})");
    EXPECT_EQ(doc->id().size(), 36);
    EXPECT_EQ(doc->metadata().title(), QStringLiteral("Documento senza titolo"));
    EXPECT_TRUE(doc->pages().empty());
}

TEST(DocumentJson, DatesParseOrFallBackToTheTimeOfReading)
{
    ManualClock clock(1'750'000'000'000'000);
    ScopedClock scoped(clock);
    // A string that is no date falls back to the clock. A createdAt that is no string at all fails
    // the read instead.
    const DocumentPtr doc =
        read(R"({"metadata":{"createdAt":"2024-01-02T03:04:05Z","updatedAt":"non una data"}})");
    EXPECT_TRUE(doc->metadata().createdAt().isUtc());
    EXPECT_EQ(doc->metadata().createdAt().toIso8601(), QStringLiteral("2024-01-02T03:04:05.000Z"));
    EXPECT_EQ(doc->metadata().updatedAt().microsSinceEpoch(), 1'750'000'000'000'000);
}

TEST(DocumentJson, UnknownNamesFallBack)
{
    // The first two rows give an unknown name and a value of the wrong type, and both lead to the
    // default. The last two give known names, to show that the default is not used throughout.
    struct Case {
        const char* json;
        DocumentStatus status;
        PageLayout layout;
    } cases[] = {
        {R"({"metadata":{"status":"archived"},"pages":[{"layout":"wide"}]})", DocumentStatus::draft, PageLayout::standard},
        {R"({"metadata":{"status":5},"pages":[{"layout":[1]}]})", DocumentStatus::draft, PageLayout::standard},
        {R"({"metadata":{"status":"approved"},"pages":[{"layout":"cover"}]})", DocumentStatus::approved, PageLayout::cover},
        {R"({"metadata":{"status":"review"},"pages":[{"layout":"twoColumn"}]})", DocumentStatus::review, PageLayout::twoColumn},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        const DocumentPtr doc = read(c.json);
        EXPECT_EQ(doc->metadata().status(), c.status);
        EXPECT_EQ(doc->pages()[0]->layout(), c.layout);
    }
}

TEST(DocumentJson, UnknownBlockTypeReadsAsParagraphWithANewId)
{
    // Covers a type that is unknown, one that is not a string and one that is missing. The text is
    // kept in each case and the extra src key does no harm.
    for (const char* text : {R"({"type":"video","text":"x","src":"y"})", R"({"type":3,"text":"x"})", R"({"text":"x"})"}) {
        SCOPED_TRACE(text);
        const BlockPtr block = readBlock(text);
        ASSERT_EQ(block->kind(), BlockKind::paragraph);
        EXPECT_EQ(static_cast<const ParagraphBlock&>(*block).text(), QStringLiteral("x"));
        // The 4 that opens the third group is the UUID version, and the 8, 9, a or b that opens
        // the fourth is the variant.
        EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$"))
                        .match(block->id())
                        .hasMatch())
            << block->id().toStdString();
    }
}

TEST(DocumentJson, EntriesThatAreNotObjectsAreSkipped)
{
    // Has misfits at three levels: among pages, blocks and metrics. They leave no gap, so the page
    // that stands fourth in the text ends up at index 0.
    const DocumentPtr doc = read(R"({"pages":[1,"x",null,{"blocks":[true,{"type":"metrics","items":[2,{"label":"a"}]}]}]})");
    ASSERT_EQ(doc->pages().size(), 1u);
    ASSERT_EQ(doc->pages()[0]->blocks().size(), 1u);
    const auto& metrics = static_cast<const MetricsBlock&>(*doc->pages()[0]->blocks()[0]);
    ASSERT_EQ(metrics.items().size(), 1);
    EXPECT_EQ(metrics.items()[0].label(), QStringLiteral("a"));
    EXPECT_EQ(metrics.items()[0].value(), QString());
}

TEST(DocumentJson, HeadingLevelsAreTruncatedAndClamped)
{
    // Fractions are cut off, so 2.9 gives 2, and the result is held within 1 to 3. The huge values
    // do not fit an int, so they must be limited before any conversion: 18446744073709551615 is
    // 2^64 - 1 and must give 3, not a wrapped -1 that would end up as 1.
    struct Case {
        const char* level;
        int expected;
    } cases[] = {{"7", 3}, {"0", 1}, {"-2", 1}, {"2.9", 2}, {"null", 1}, {"1e308", 3}, {"-1e308", 1},
                 {"18446744073709551615", 3}, {"3", 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        const std::string text = std::string(R"({"type":"heading","text":"t","level":)") + c.level + "}";
        const BlockPtr block = readBlock(text.c_str());
        EXPECT_EQ(static_cast<const HeadingBlock&>(*block).level(), c.expected);
    }
    // A missing level gives 1, the same as null does above.
    EXPECT_EQ(static_cast<const HeadingBlock&>(*readBlock(R"({"type":"heading"})")).level(), 1);
}

TEST(DocumentJson, ListEntriesBecomeTheirTextForm)
{
    // Entries of a list of texts are not skipped when they are no strings, unlike the entries of
    // pages and blocks. Even null becomes the word "null", so the count stays at six.
    const BlockPtr bullets = readBlock(R"({"type":"bullets","items":[1,null,"a",true,false,2.5]})");
    EXPECT_EQ(static_cast<const BulletListBlock&>(*bullets).items(),
              (QStringList{"1", "null", "a", "true", "false", "2.5"}));
    // A null row becomes an empty row and keeps its place, so the rows after it do not move up.
    const BlockPtr table = readBlock(R"({"type":"table","columns":[1,"b"],"rows":[[null,3],null,[]]})");
    const auto& t = static_cast<const TableBlock&>(*table);
    EXPECT_EQ(t.columns(), (QStringList{"1", "b"}));
    ASSERT_EQ(t.rows().size(), 3);
    EXPECT_EQ(t.rows()[0], (QStringList{"null", "3"}));
    EXPECT_TRUE(t.rows()[1].isEmpty());
    EXPECT_TRUE(t.rows()[2].isEmpty());
}

TEST(DocumentJson, ImageDataAndHeight)
{
    // The cast is not checked, so each text passed in must have the type image.
    const auto image = [](const char* text) {
        const BlockPtr b = readBlock(text);
        return std::static_pointer_cast<const ImageBlock>(b);
    };
    // Data that is not a string counts as no data. A string that is not valid Base64 fails the
    // read, as the next test shows.
    EXPECT_FALSE(image(R"({"type":"image","data":12})")->data().has_value());
    EXPECT_FALSE(image(R"({"type":"image","data":[1]})")->data().has_value());
    EXPECT_EQ(image(R"({"type":"image","data":"aGVsbG8="})")->data(), QByteArray("hello"));
    EXPECT_EQ(image(R"({"type":"image"})")->height(), 180.0);
    EXPECT_EQ(image(R"({"type":"image","height":120})")->height(), 120.0);
    // The number 120 was read from an integer and is still written as 120.0, since the height is
    // held as a double.
    EXPECT_EQ(json::dump(image(R"({"id":"i","type":"image","height":120})")->toJson()),
              R"({"id":"i","type":"image","caption":"","height":120.0})");
    // Empty data is not the same as no data: the key stays, with an empty string.
    EXPECT_EQ(json::dump(image(R"({"id":"i","type":"image","height":2.5,"data":""})")->toJson()),
              R"({"id":"i","type":"image","data":"","caption":"","height":2.5})");
}

// One wrong value deep inside is enough to reject the document; no partly read document is
// returned. This holds for the keys listed here, while the next test has those that fall back.
TEST(DocumentJson, WrongTypesFailTheWholeRead)
{
    // Each row breaks one value, and the message must contain the given word, so that a user can
    // find the place. For bad image data that word is Base64 and not the key.
    struct Case {
        const char* json;
        const char* key; // named in the message
    } cases[] = {
        {R"({"id":5})", "id"},
        {R"({"projectId":true})", "projectId"},
        {R"({"metadata":"x"})", "metadata"},
        {R"({"metadata":{"title":1}})", "title"},
        {R"({"metadata":{"subtitle":[]}})", "subtitle"},
        {R"({"metadata":{"author":{}}})", "author"},
        {R"({"metadata":{"client":1.5}})", "client"},
        {R"({"metadata":{"createdAt":5}})", "createdAt"},
        {R"({"metadata":{"updatedAt":false}})", "updatedAt"},
        {R"({"theme":[]})", "theme"},
        {R"({"theme":{"brandName":1}})", "brandName"},
        {R"({"pages":{}})", "pages"},
        {R"({"pages":[{"id":1}]})", "id"},
        {R"({"pages":[{"title":true}]})", "title"},
        {R"({"pages":[{"blocks":"x"}]})", "blocks"},
        {R"({"pages":[{"blocks":[{"id":3}]}]})", "id"},
        {R"({"pages":[{"blocks":[{"type":"paragraph","text":1}]}]})", "text"},
        {R"({"pages":[{"blocks":[{"type":"video","text":[]}]}]})", "text"},
        {R"({"pages":[{"blocks":[{"type":"heading","level":"2"}]}]})", "level"},
        {R"({"pages":[{"blocks":[{"type":"bullets","items":"a"}]}]})", "items"},
        {R"({"pages":[{"blocks":[{"type":"table","columns":"a"}]}]})", "columns"},
        {R"({"pages":[{"blocks":[{"type":"table","rows":3}]}]})", "rows"},
        {R"({"pages":[{"blocks":[{"type":"table","rows":["x"]}]}]})", "row"},
        {R"({"pages":[{"blocks":[{"type":"table","caption":0}]}]})", "caption"},
        {R"({"pages":[{"blocks":[{"type":"metrics","items":{}}]}]})", "items"},
        {R"({"pages":[{"blocks":[{"type":"metrics","items":[{"label":1}]}]}]})", "label"},
        {R"({"pages":[{"blocks":[{"type":"metrics","items":[{"value":true}]}]}]})", "value"},
        {R"({"pages":[{"blocks":[{"type":"metrics","items":[{"delta":[]}]}]}]})", "delta"},
        {R"({"pages":[{"blocks":[{"type":"quote","author":2}]}]})", "author"},
        {R"({"pages":[{"blocks":[{"type":"callout","title":{}}]}]})", "title"},
        {R"({"pages":[{"blocks":[{"type":"image","caption":1}]}]})", "caption"},
        {R"({"pages":[{"blocks":[{"type":"image","height":"1"}]}]})", "height"},
        {R"({"pages":[{"blocks":[{"type":"image","data":"!!!!"}]}]})", "Base64"},
        {R"({"pages":[{"blocks":[{"type":"image","data":"aGVs bG8="}]}]})", "Base64"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        try {
            read(c.json);
            // Reached when the read returned normally. Without this line a case that wrongly
            // succeeds would pass unnoticed.
            ADD_FAILURE() << "read did not fail";
        } catch (const DocumentFormatException& e) {
            // The case is accepted just for this exception type; another one leaves the loop and
            // fails the test.
            EXPECT_TRUE(e.message().contains(QLatin1String(c.key))) << e.what();
        }
    }
}

TEST(DocumentJson, KeysThatNeverFailTheRead)
{
    // The counterpart of the table above: a wrong type in status, accent, layout, block type or
    // image data is replaced by a default or by no data, and the rest of the document is still
    // read.
    const DocumentPtr doc =
        read(R"({"metadata":{"status":{}},"theme":{"accent":[1]},"pages":[{"layout":3,"blocks":[{"type":[],"text":"a"},{"type":"image","data":{}}]}]})");
    EXPECT_EQ(doc->theme().accent(), kDefaultAccent);
    EXPECT_EQ(doc->pages()[0]->blocks()[0]->kind(), BlockKind::paragraph);
    EXPECT_EQ(doc->pages()[0]->blocks()[1]->kind(), BlockKind::image);
}

TEST(DocumentJson, TextsThatAreNotADocumentFailCleanly)
{
    // A parser that calls itself for each bracket could run out of stack on such nesting, which no
    // catch would stop. The read has to end in the usual exception.
    const std::string deep = std::string(100000, '[') + std::string(100000, ']');
    // Entries of pages that are not objects are otherwise skipped, so here it is the depth of 2000
    // that has to cause the failure.
    const std::string deepObject = R"({"pages":)" + std::string(2000, '[') + std::string(2000, ']') + "}";
    // The bytes 0xFF and 0xFE do not occur in valid UTF-8.
    const std::string badUtf8 = "{\"id\":\"\xff\xfe\"}";
    const std::string loneSurrogate = R"({"id":"\ud800"})";
    // The short cases are empty text, roots that are not objects, an object left open, a second
    // value after the first, and 1e400, which is beyond the range of a double.
    for (const std::string& text : {std::string(), std::string("[]"), std::string("\"x\""), std::string("{"),
                                    std::string("{} {}"), std::string(R"({"metadata":{"title":1e400}})"), deep,
                                    deepObject, badUtf8, loneSurrogate}) {
        // Cuts the trace to 40 characters, since the longest text has 200,000.
        SCOPED_TRACE(text.substr(0, 40));
        EXPECT_THROW(QuillDocument::fromJsonText(text), DocumentFormatException);
    }
}

TEST(DocumentJson, HugeStringsReadAndWrite)
{
    // 50 MiB of one letter, well past the sizes at which small fixed buffers or limits would show.
    // Without white space it still counts as one word.
    const std::string big(50 * 1024 * 1024, 'a');
    const std::string text = R"({"pages":[{"blocks":[{"type":"paragraph","text":")" + big + R"("}]}]})";
    const DocumentPtr doc = QuillDocument::fromJsonText(text);
    EXPECT_EQ(static_cast<const ParagraphBlock&>(*doc->pages()[0]->blocks()[0]).text().size(), qsizetype(big.size()));
    EXPECT_EQ(doc->pages()[0]->wordCount(), 1);
}

TEST(DocumentJson, ParseColor)
{
    // A string may hold one # and must otherwise be six hexadecimal digits; "+4a7cf" and " 4a7cf"
    // have six characters but a sign or space that lenient number parsing would accept. For
    // integers the low 24 bits count and alpha is set to FF: 4881663 is 0x4A7CFF, -1 gives
    // 0xFFFFFFFF, and 4294967296, which is 2^32, leaves 0 and gives 0xFF000000. A number with a
    // decimal point is refused.
    struct Case {
        const char* json;
        std::optional<std::uint32_t> expected;
    } cases[] = {
        {R"("#4A7CFF")", 0xFF4A7CFF},  {R"("4a7cff")", 0xFF4A7CFF}, {"4881663", 0xFF4A7CFF},
        {R"("4a#7cff")", 0xFF4A7CFF},  {R"("#fff")", std::nullopt}, {R"("#4a7cff00")", std::nullopt},
        {R"("##4a7cff")", std::nullopt}, {R"("#4a7cfg")", std::nullopt}, {R"("+4a7cf")", std::nullopt},
        {R"(" 4a7cf")", std::nullopt}, {"-1", 0xFFFFFFFF},          {"4294967296", 0xFF000000},
        {"1.0", std::nullopt},         {"null", std::nullopt},      {"[255]", std::nullopt},
        {"true", std::nullopt},        {R"("")", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        EXPECT_EQ(parseColor(json::parse(std::string_view(c.json))), c.expected);
    }
}

TEST(DocumentJson, AccentIsWrittenAsSixLowerCaseDigits)
{
    // Small values keep their leading zeros, so 0x0000FF is written as #0000ff, and alpha is left
    // out whatever it was.
    struct Case {
        std::uint32_t accent;
        const char* written;
    } cases[] = {{0xFF0000FF, "#0000ff"}, {0x004A7CFF, "#4a7cff"}, {0xFFABCDEF, "#abcdef"}, {0xFF000000, "#000000"}};
    for (const Case& c : cases) {
        const Json written = DocTheme(c.accent, QString()).toJson();
        EXPECT_EQ(written["accent"].get<std::string>(), c.written);
        // Reading sets alpha to FF, so 0x004A7CFF comes back as 0xFF4A7CFF: the colour survives
        // the round trip but the transparency does not.
        EXPECT_EQ(DocTheme::fromJson(written).accent(), c.accent | 0xFF000000u);
    }
}

TEST(DocumentJson, PlainTextOfEveryKind)
{
    // Missing parts leave no separator behind: a quote without an author has no dash, and a
    // callout without a title has no empty first line. A table row without cells adds no line,
    // while a row of two empty cells still gives " | ". The callout text "X " also shows that the
    // end is trimmed.
    struct Case {
        const char* json;
        const char* plain;
    } cases[] = {
        {R"({"type":"heading","text":"T","level":2})", "T"},
        {R"({"type":"bullets","items":["a","b"]})", "a\nb"},
        {R"({"type":"table","columns":["A","B"],"rows":[["1","2"],[]],"caption":"Cap"})", "Cap\nA | B\n1 | 2"},
        {R"({"type":"table","rows":[["x"],["",""]]})", "x\n | "},
        {R"({"type":"metrics","items":[{"label":"L","value":"V","delta":"D"},{"label":"M","value":"W"}]})",
         "L: V D\nM: W"},
        {R"({"type":"quote","text":"Q","author":"A"})", "Q — A"},
        {R"({"type":"quote","text":"Q"})", "Q"},
        {R"({"type":"callout","title":"T","text":"X"})", "T\nX"},
        {R"({"type":"callout","text":"X "})", "X"},
        {R"({"type":"image","caption":"C","data":"aGVsbG8="})", "C"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        EXPECT_EQ(readBlock(c.json)->plainText(), QString::fromUtf8(c.plain));
    }
}

TEST(DocumentJson, WordCountSplitsPlainTextAtWhiteSpace)
{
    // Separators that stand alone count as words: "A | B" makes 3 and "due parole — Io" makes 4.
    // The third case splits at a tab, a no-break space and an em space, and the blanks at both
    // ends add nothing.
    struct Case {
        const char* blocks;
        int words;
    } cases[] = {
        {R"([{"type":"table","rows":[["A","B"]]}])", 3},
        {R"([{"type":"quote","text":"due parole","author":"Io"}])", 4},
        {R"([{"type":"paragraph","text":"  uno\tdue\u00a0tre\u2003quattro\n"}])", 4},
        {R"([{"type":"paragraph","text":""},{"type":"bullets","items":["a b","c"]}])", 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.blocks);
        // The page title has three words, so a count that took in titles would be too high by 3.
        const std::string text = std::string(R"({"title":"non contato affatto","blocks":)") + c.blocks + "}";
        EXPECT_EQ(DocPage::fromJson(json::parse(text))->wordCount(), c.words);
    }
}

TEST(DocumentJson, FileNameDropsForbiddenCharacters)
{
    // The first title loses its colon and question mark, leaving " ab ", and is then trimmed to
    // "ab". Where nothing is left, as with "***", the name falls back to document.pdf. Spaces
    // inside a title stay.
    struct Case {
        const char* title;
        const char* fileName;
    } cases[] = {{" a:b? ", "ab.pdf"},       {"***", "document.pdf"}, {"", "document.pdf"},
                 {"a\\b/c\"d<e>f|g", "abcdefg.pdf"}, {"Contratto 2024", "Contratto 2024.pdf"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        const DocumentPtr doc = document({}, metadata(QString::fromUtf8(c.title)));
        EXPECT_EQ(doc->fileName(), QString::fromUtf8(c.fileName));
    }
}

TEST(DocumentJson, NewIdsAreDistinctCanonicalVersionFourUuids)
{
    // Lower-case digits are required here, so an id written in capitals would not match.
    const QRegularExpression uuid(QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$"));
    const QString a = newId();
    const QString b = newId();
    EXPECT_TRUE(uuid.match(a).hasMatch()) << a.toStdString();
    EXPECT_NE(a, b);
}

TEST(DocumentJson, CopiesKeepIdsAndAbsentFields)
{
    const DocumentPtr doc = richDocument();
    const DocumentPtr copy = doc->copyWith(std::nullopt, std::nullopt, DocTheme(0xFF000001, QString()));
    EXPECT_EQ(copy->id(), doc->id());
    EXPECT_EQ(copy->projectId(), doc->projectId());
    // The copy shares the list of pages instead of duplicating it, so changing the theme of a long
    // document does not copy its pages.
    EXPECT_TRUE(copy->pages().sharesDataWith(doc->pages()));
    EXPECT_EQ(copy->theme().accent(), 0xFF000001u);

    // An argument of nullopt means "keep the old value". The time given becomes the update time,
    // and the creation time stays.
    const DocMetadata meta = doc->metadata().copyWith(QStringLiteral("Nuovo"), std::nullopt, std::nullopt,
                                                      std::nullopt, DocumentStatus::approved, fixedTime(5));
    EXPECT_EQ(meta.title(), QStringLiteral("Nuovo"));
    EXPECT_EQ(meta.subtitle(), doc->metadata().subtitle());
    EXPECT_EQ(meta.createdAt(), doc->metadata().createdAt());
    EXPECT_EQ(meta.updatedAt(), fixedTime(5));

    // This is a reference into the page list of doc, and from here on the name hides the page()
    // builder.
    const PagePtr& page = doc->pages()[0];
    const PagePtr titled = page->copyWith(std::nullopt, QStringLiteral("Altro"));
    EXPECT_EQ(titled->id(), page->id());
    EXPECT_EQ(titled->layout(), page->layout());
    EXPECT_TRUE(titled->blocks().sharesDataWith(page->blocks()));

    // Relies on richPage() placing the image at index 7 and, further down, the heading at index 0.
    const auto image = std::static_pointer_cast<const ImageBlock>(page->blocks()[7]);
    const auto recaptioned = image->copyWith(QStringLiteral("Nuova"));
    EXPECT_EQ(recaptioned->id(), image->id());
    EXPECT_EQ(recaptioned->data(), image->data());
    // The height was not passed, so the 120 from richPage() must survive and not fall back to the
    // default of 180.
    EXPECT_EQ(recaptioned->height(), 120.0);
    const auto heading = std::static_pointer_cast<const HeadingBlock>(page->blocks()[0])->copyWith(QStringLiteral("X"));
    EXPECT_EQ(heading->level(), 2);
}

TEST(DocumentJson, VersionKeyIsIdAtUpdateMicros)
{
    // The key joins the id and the update time in microseconds. Two versions of a document that
    // differ by one microsecond thus get different keys, which the millisecond form of a date
    // would not ensure.
    EXPECT_EQ(versionKey(*richDocument()), QStringLiteral("doc@1700000000123456"));
}

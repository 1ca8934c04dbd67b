/*
 * Tests the two levels of page comparison: diffLines, which turns two lists of lines into same,
 * added and removed lines, and comparePages, which lists the pages that differ between two
 * documents. Small helpers turn both results into short strings, so that a table of cases can
 * state order, kind and indexes at once. The line tests use fixed cases, a full-table reference on
 * generated input, and texts of thousands of lines. The page tests build a document, derive a
 * second one through DocumentService operations or by hand, and check which differences count, in
 * which order they come and which lines and words they carry.
 */
#include "document/document_fixtures.h"
#include "features/document/service/document_service.h"
#include "features/document/service/page_change.h"

#include <gtest/gtest.h>

using namespace quillory;
using namespace quillory::testing;

namespace {

// "+x", "-x", "=x" per line, joined by spaces.
std::string diffText(const std::vector<DiffLine>& lines)
{
    // Spaces inside a line are kept as they are, so "=uno due" is one unchanged line of two words,
    // not two lines.
    std::string out;
    for (const DiffLine& l : lines) {
        if (!out.empty())
            out += ' ';
        out += l.op == DiffOp::same ? '=' : l.op == DiffOp::added ? '+' : '-';
        out += l.text.toStdString();
    }
    return out;
}

// Skipping empty parts makes "" an empty list; otherwise it would be a list with one empty line,
// and the cases with an empty side would test something else.
QStringList split(const char* text) { return QString::fromUtf8(text).split(u' ', Qt::SkipEmptyParts); }

// "added X@1" etc., in order.
std::vector<std::string> summary(const std::vector<PageChange>& changes)
{
    // An index that is not set shows as a dash: a page added at index 1 reads "added X b- a1", and
    // one edited in place at index 0 reads "edited A b0 a0".
    std::vector<std::string> out;
    for (const PageChange& c : changes) {
        std::string s = pageChangeKindName(c.kind).toStdString() + ' ' + c.title.toStdString();
        s += " b" + (c.beforeIndex ? std::to_string(*c.beforeIndex) : std::string("-"));
        s += " a" + (c.afterIndex ? std::to_string(*c.afterIndex) : std::string("-"));
        out.push_back(s);
    }
    return out;
}

// The body text is the same for every page made here, so two such pages differ only in their ids
// and title, and each counts two words.
PagePtr titled(const QString& id, const QString& title) { return page(id, title, {paragraph(id + "-t", "uno due")}); }

const DocumentService& documents() { return DocumentService::instance(); }

// "-3 =1 +2": the runs of a line difference, op and length.
std::string diffRuns(const std::vector<DiffLine>& lines)
{
    std::string out;
    for (std::size_t at = 0; at < lines.size();) {
        // The line at the start of a run always matches its own op, so end moves by at least one
        // and the outer loop comes to an end.
        std::size_t end = at;
        while (end < lines.size() && lines[end].op == lines[at].op)
            ++end;
        if (!out.empty())
            out += ' ';
        out += lines[at].op == DiffOp::same ? '=' : lines[at].op == DiffOp::added ? '+' : '-';
        out += std::to_string(end - at);
        at = end;
    }
    return out;
}

// The old and the new lines that a line difference gives back.
std::pair<QStringList, QStringList> bothSides(const std::vector<DiffLine>& diff)
{
    // A same line goes to both sides. If the result equals the two inputs, the difference has
    // lost, invented or reordered nothing, though it may still keep fewer lines than possible; the
    // tests check that separately.
    QStringList oldSide, newSide;
    for (const DiffLine& line : diff) {
        if (line.op != DiffOp::added)
            oldSide.push_back(line.text);
        if (line.op != DiffOp::removed)
            newSide.push_back(line.text);
    }
    return {oldSide, newSide};
}

} // namespace

TEST(PageChanges, DiffLinesOrderAndTies)
{
    // The expected strings fix the choice between equally long results: removed comes before
    // added, and a match is taken as soon as both sides show it. For "a b" to "b a" either letter
    // could stay; a is removed first, so b is kept and a added again. In "x c" to "c y c" the
    // first c is matched, not the last.
    struct Case {
        const char* before;
        const char* after;
        const char* diff;
    } cases[] = {
        {"a b", "b c", "-a =b +c"},
        {"x", "y", "-x +y"},
        {"", "", ""},
        {"", "a b", "+a +b"},
        {"a b", "", "-a -b"},
        {"a b c", "a b c", "=a =b =c"},
        {"a x c", "a y c", "=a -x +y =c"},
        {"x c", "c y c", "-x =c +y +c"},
        {"a b", "b a", "-a =b +a"},
        {"a a b", "a b b", "=a -a =b +b"},
        {"p q r s", "q s t", "-p =q -r =s +t"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.before) + " -> " + c.after);
        EXPECT_EQ(diffText(diffLines(split(c.before), split(c.after))), c.diff);
    }
}

TEST(PageChanges, DiffLinesMatchesTheFullTableOnRandomInput)
{
    // A plain full-table reference (no shortcuts) against the real one.
    const auto reference = [](const QStringList& a, const QStringList& b) {
        // L[i][j] holds how many lines can still be kept from a[i] and b[j] onwards, filled from
        // the ends because each cell depends on later ones.
        const std::size_t n = std::size_t(a.size()), m = std::size_t(b.size());
        std::vector<std::vector<int>> L(n + 1, std::vector<int>(m + 1, 0));
        for (std::size_t i = n; i-- > 0;)
            for (std::size_t j = m; j-- > 0;)
                L[i][j] = a[qsizetype(i)] == b[qsizetype(j)] ? L[i + 1][j + 1] + 1 : std::max(L[i + 1][j], L[i][j + 1]);
        std::vector<DiffLine> out;
        std::size_t i = 0, j = 0;
        while (i < n && j < m) {
            if (a[qsizetype(i)] == b[qsizetype(j)]) {
                // The index into a moves on inside the braces, so only j is left to advance.
                out.push_back({DiffOp::same, a[qsizetype(i++)]});
                ++j;
            } else if (L[i + 1][j] < L[i][j + 1]) {
                // Taken only if removing a line would lose length; equal cells fall through to
                // removed, the tie rule that diffLines has to follow as well.
                out.push_back({DiffOp::added, b[qsizetype(j++)]});
            } else {
                out.push_back({DiffOp::removed, a[qsizetype(i++)]});
            }
        }
        while (i < n)
            out.push_back({DiffOp::removed, a[qsizetype(i++)]});
        while (j < m)
            out.push_back({DiffOp::added, b[qsizetype(j++)]});
        return out;
    };
    std::uint32_t seed = 12345;
    // The product wraps around at 32 bits, which is well defined for unsigned numbers. The comma
    // expression stores the new seed and returns 15 of its upper bits, so a draw lies between 0
    // and 32767.
    const auto next = [&seed] { return seed = seed * 1103515245u + 12345u, (seed >> 16) & 0x7fff; };
    // Short sequences over small alphabets (many ties), where some letters
    // appear on one side only.
    for (int round = 0; round < 3000; ++round) {
        QStringList a, b;
        const int n = int(next() % 40), m = int(next() % 40), alphabet = 1 + int(next() % 10);
        // Zero, one or two extra letters for each side; with zero for both, the two lists draw
        // from the same alphabet.
        const int onlyOld = int(next() % 3), onlyNew = int(next() % 3);
        for (int i = 0; i < n; ++i)
            a.push_back(QString(QChar(u'a' + int(next() % (alphabet + onlyOld)))));
        for (int i = 0; i < m; ++i) {
            // Letters past the shared alphabet become capitals here but stay small in a, so they
            // cannot match. With an alphabet of 3, number 3 is "d" in the old list and "D" in the
            // new one.
            const int letter = int(next() % (alphabet + onlyNew));
            b.push_back(QString(QChar(letter < alphabet ? u'a' + letter : u'A' + letter)));
        }
        // Prints both lists if the assertion below fails, so the input can be read straight from
        // the test output.
        SCOPED_TRACE(a.join(u' ').toStdString() + " -> " + b.join(u' ').toStdString());
        ASSERT_EQ(diffText(diffLines(a, b)), diffText(reference(a, b)));
    }
    // Longer texts edited here and there: lines changed, inserted, removed
    // and moved, some lines repeated.
    for (int round = 0; round < 60; ++round) {
        QStringList a;
        // Between 50 and 349 lines. About a fifth of them come from only four different texts,
        // which gives the difference several places to match.
        const int n = 50 + int(next() % 300);
        for (int i = 0; i < n; ++i)
            a.push_back(next() % 5 == 0 ? QStringLiteral("ripetuta %1").arg(next() % 4) : QStringLiteral("riga %1").arg(i));
        QStringList b = a;
        // Counts down to 0 inclusive, so a draw of 0 makes one edit and a draw of 39 makes 40. The
        // check for an empty list keeps the modulus below from dividing by zero.
        for (int e = int(next() % 40); e >= 0 && !b.isEmpty(); --e) {
            const qsizetype at = qsizetype(next()) % b.size();
            switch (next() % 4) {
            case 0:
                b[at] += QStringLiteral(" (modificata)");
                break;
            case 1:
                b.insert(at, QStringLiteral("nuova %1").arg(e));
                break;
            case 2:
                b.removeAt(at);
                break;
            default:
                // The target is drawn below the current size, as move needs an existing index for
                // both positions.
                b.move(at, qsizetype(next()) % b.size());
            }
        }
        SCOPED_TRACE(round);
        ASSERT_EQ(diffText(diffLines(a, b)), diffText(reference(a, b)));
    }
}

// Versions too far apart for a table of every pair of lines: the walk is
// still the one the table gives, never "everything removed, then everything
// added".
TEST(PageChanges, DiffLinesOfVersionsFarApartKeepTheLongestRun)
{
    // All 20,000 lines are different, so each has at most one partner on the other side and the
    // expected runs can be worked out by hand.
    QStringList lines;
    for (int i = 0; i < 20000; ++i)
        lines.push_back(QStringLiteral("Riga %1 del contratto.").arg(i));
    const QStringList first = lines.mid(0, 10000), second = lines.mid(10000);
    const QStringList few = lines.mid(0, 2000);
    // With the halves swapped, either half could be kept; the tie goes to removing, so the first
    // half is dropped, the second kept and the first added after it. Reversed distinct lines have
    // only one line in common at a time, so 1999 are removed before the last one meets the start
    // of the new list, and 1999 are added after it.
    struct Case {
        const char* name;
        QStringList a, b;
        const char* runs;
        QString firstKept;
    } cases[] = {
        {"halves swapped: the second half kept", first + second, second + first, "-10000 =10000 +10000", second[0]},
        {"reversed: the last line kept", few, QStringList(few.rbegin(), few.rend()), "-1999 =1 +1999", few.last()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<DiffLine> diff = diffLines(c.a, c.b);
        EXPECT_EQ(diffRuns(diff), c.runs);
        EXPECT_EQ(bothSides(diff), std::pair(c.a, c.b));
        const auto kept = std::find_if(diff.begin(), diff.end(), [](const DiffLine& l) { return l.op == DiffOp::same; });
        // Has to stop the test here, because the next line reads through the iterator.
        ASSERT_NE(kept, diff.end());
        EXPECT_EQ(kept->text, c.firstKept);
    }
}

TEST(PageChanges, PageLinesOfEveryKind)
{
    // The first table has an empty second row and a caption, the second table has no columns or
    // rows at all, one metric has no delta and one quote no author, so the empty forms are covered
    // beside the usual ones.
    const PagePtr p = page("p", "Titolo non incluso",
                           {heading("h", "Plan", 2), paragraph("q", "Testo"),
                            std::make_shared<BulletListBlock>("l", QStringList{"uno", "due"}),
                            std::make_shared<TableBlock>("t", QStringList{"A", "B"}, QList<QStringList>{{"1", "2"}, {}},
                                                         "Didascalia"),
                            std::make_shared<TableBlock>("t2", QStringList(), QList<QStringList>(), "x"),
                            std::make_shared<MetricsBlock>("m", QList<Metric>{Metric("L", "V", "D"), Metric("M", "W", "")}),
                            std::make_shared<QuoteBlock>("c", "Detto", "Lei"), std::make_shared<QuoteBlock>("c2", "Solo", ""),
                            std::make_shared<CalloutBlock>("k", "Nota", "Testo"),
                            std::make_shared<ImageBlock>("i", std::nullopt, "Logo")});
    // The page title and both table captions are missing on purpose. Of the two empty strings, the
    // first is the empty row of the first table and the second is the header of the table without
    // columns. An empty delta drops its brackets, while an empty author still leaves the dash and
    // a space after the quote.
    const QStringList expected{"## Plan",  "Testo",          "• uno",         "• due",         "A | B",
                               "1 | 2",    "",               "",              "L: V (D)",      "M: W",
                               "“Detto” — Lei", "“Solo” — ", "[Nota] Testo", "[image] Logo"};
    EXPECT_EQ(pageLines(p), expected);
    // A null page gives no value at all, which keeps it apart from a page whose list of lines is
    // empty.
    EXPECT_FALSE(pageLines(PagePtr()).has_value());
}

TEST(PageChanges, SameDocumentOrDetailsOutsideTheComparisonGiveNothing)
{
    const DocumentPtr doc = simpleDocument(3);
    EXPECT_TRUE(comparePages(*doc, *doc).empty());
    // Only the fourth and fifth values are set here, and neither leads to a page change. The first
    // and third do count, as the "title only" and "client only" cases of the next test show.
    const DocumentPtr other = documents().applyAll(
        doc, {UpdateMetadata{std::nullopt, std::nullopt, std::nullopt, QStringLiteral("Altro"), DocumentStatus::approved}});
    EXPECT_TRUE(comparePages(*doc, *other).empty());
    // Equal content read back from JSON: different objects, equal forms.
    EXPECT_TRUE(comparePages(*doc, *QuillDocument::fromJson(doc->toJson())).empty());
    // Swapped pages that kept their content.
    EXPECT_TRUE(comparePages(*doc, *documents().apply(doc, MovePage{0, 2})).empty());
}

TEST(PageChanges, OrderAndKindsOfChanges)
{
    const DocumentPtr before = document({titled("a", "A"), titled("b", "B"), titled("c", "C")});
    // Added and edited pages come first, in the order of the new document, then the removed ones.
    // A change of theme, title or client has no page of its own and shows as an edit of the first
    // page, unless that page is already listed as added or edited. With the first page removed as
    // well, the entry pairs the two pages now at index 0, hence "edited B b0 a0" although B used
    // to be at index 1.
    struct Case {
        const char* name;
        // Applied one after the other, so an index means the position left by the operations
        // before it: in "moved and edited", UpdatePage{0} hits page C because MovePage{2, 0} has
        // just put it there.
        std::vector<DocOperation> ops;
        // Pages that merely shift are not listed: moving C to the front also moves A and B, yet
        // only the edited C2 appears. A page with the same title and text but another id counts as
        // one added and one removed.
        std::vector<std::string> changes;
    } cases[] = {
        {"replace B by X", {DeletePage{1}, AddPage{titled("x", "X"), 1}}, {"added X b- a1", "removed B b1 a-"}},
        {"accent only", {SetTheme{DocTheme(0xFF000000, QString())}}, {"edited A b0 a0"}},
        {"brand only", {SetTheme{DocTheme(0xFF4A7CFF, QStringLiteral("M"))}}, {"edited A b0 a0"}},
        {"title only", {UpdateMetadata{QStringLiteral("Nuovo")}}, {"edited A b0 a0"}},
        {"client only", {UpdateMetadata{std::nullopt, std::nullopt, QStringLiteral("Altro")}}, {"edited A b0 a0"}},
        {"accent and new first page",
         {SetTheme{DocTheme(0xFF000000, QString())}, AddPage{titled("n", "N"), 0}},
         {"added N b- a0"}},
        {"accent and first page edited",
         {SetTheme{DocTheme(0xFF000000, QString())}, UpdatePage{0, QStringLiteral("A2")}},
         {"edited A2 b0 a0"}},
        {"accent and last page edited",
         {SetTheme{DocTheme(0xFF000000, QString())}, UpdatePage{2, QStringLiteral("C2")}},
         {"edited A b0 a0", "edited C2 b2 a2"}},
        {"first page removed", {DeletePage{0}}, {"removed A b0 a-"}},
        {"accent and first page removed", {SetTheme{DocTheme(0xFF000000, QString())}, DeletePage{0}},
         {"edited B b0 a0", "removed A b0 a-"}},
        {"layout only", {UpdatePage{1, std::nullopt, PageLayout::premium}}, {"edited B b1 a1"}},
        {"moved and edited", {MovePage{2, 0}, UpdatePage{0, QStringLiteral("C2")}}, {"edited C2 b2 a0"}},
        {"new id", {UpdatePage{1}, DeletePage{1}, AddPage{titled("b2", "B"), 1}}, {"added B b- a1", "removed B b1 a-"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const DocumentPtr after = documents().applyAll(before, c.ops);
        EXPECT_EQ(summary(comparePages(*before, *after)), c.changes);
    }
}

TEST(PageChanges, DetailsChangeDiffsTheFirstPagesWhateverTheirIds)
{
    const DocumentPtr before = document({titled("a", "A"), titled("b", "B")});
    const DocumentPtr after = documents().apply(before, SetTheme{DocTheme(0xFF000000, QString())});
    const auto changes = comparePages(*before, *after);
    // An ASSERT, since the lines below index into the list.
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0].before, before->pages()[0]);
    EXPECT_EQ(changes[0].after, after->pages()[0]);
    // The accent is not among a page's lines, so the entry is an edit whose only line is
    // unchanged.
    EXPECT_EQ(diffText(changes[0].lines()), "=uno due");

    // Without pages on one side there is no first page to show.
    const DocumentPtr empty = document({});
    EXPECT_TRUE(comparePages(*empty, *empty->copyWith(std::nullopt, std::nullopt, DocTheme(1, QString()))).empty());
}

TEST(PageChanges, AddedAndRemovedPagesHaveOneSidedLinesAndWords)
{
    const DocumentPtr before = document({titled("a", "A"), titled("b", "B")});
    const DocumentPtr after = documents().applyAll(before, {DeletePage{1}, AddPage{page("n", "N", {heading("h", "Uno due tre")})}});
    const auto changes = comparePages(*before, *after);
    // The added page comes before the removed one, which the fixed indexes below depend on.
    ASSERT_EQ(changes.size(), 2u);
    EXPECT_EQ(changes[0].kind, PageChangeKind::added);
    EXPECT_EQ(changes[0].wordsBefore(), 0);
    // Counts the three words of the heading; neither the "#" that its line starts with nor the
    // page title "N" is included.
    EXPECT_EQ(changes[0].wordsAfter(), 3);
    EXPECT_EQ(diffText(changes[0].lines()), "+# Uno due tre");
    EXPECT_EQ(changes[1].kind, PageChangeKind::removed);
    // The two words of the paragraph, again without the title. The side where the page does not
    // exist counts 0.
    EXPECT_EQ(changes[1].wordsBefore(), 2);
    EXPECT_EQ(changes[1].wordsAfter(), 0);
    EXPECT_EQ(diffText(changes[1].lines()), "-uno due");
}

TEST(PageChanges, CaptionOnlyEditIsAnEditWithNoChangedLine)
{
    // The two documents share ids, header and cells, leaving the caption as the only difference.
    const auto tableWith = [](const QString& caption) {
        return document({page("p", "T", {std::make_shared<TableBlock>("t", QStringList{"A"}, QList<QStringList>{{"1"}}, caption)})});
    };
    const auto changes = comparePages(*tableWith("uno"), *tableWith("due"));
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0].kind, PageChangeKind::edited);
    // Captions count when pages are compared but are not part of their lines, so whoever shows an
    // edited page must expect a difference made up of same lines only.
    EXPECT_EQ(diffText(changes[0].lines()), "=A =1");
}

TEST(PageChanges, DuplicatePageIdsIndexTheLaterOldPage)
{
    // Both old pages have the id "a". Matching the new page with the earlier one would report an
    // edit from "Primo" to "Secondo". The earlier page is not reported as removed either, since
    // its id is still present in the new document.
    const DocumentPtr before = document({titled("a", "Primo"), titled("a", "Secondo")});
    const DocumentPtr after = document({titled("a", "Secondo")});
    const auto changes = comparePages(*before, *after);
    // The new page matches the later old page (same content): no change.
    EXPECT_TRUE(changes.empty()) << summary(changes).size();
}

TEST(PageChanges, EveryFieldOfEveryKindCountsForSamePage)
{
    const PagePtr base = richPage("r", "Pagina");
    const DocumentPtr before = document({base});
    // Each case puts one changed block at its index in a copy of the page.
    struct Case {
        const char* name;
        // Position in the block list of richPage. It has to stay in step with that fixture, as do
        // the values a case repeats, so that the named field is the only difference.
        std::size_t index;
        BlockPtr block;
    } cases[] = {
        {"heading level", 0, std::make_shared<HeadingBlock>("r-h", "Piano \"Alfa\"", 3)},
        {"heading text", 0, std::make_shared<HeadingBlock>("r-h", "Piano", 2)},
        {"block id", 1, std::make_shared<ParagraphBlock>("r-p2", "Testo con accenti: è più così.")},
        {"paragraph", 1, std::make_shared<ParagraphBlock>("r-p", "Testo con accenti: e più così.")},
        {"bullets", 2, std::make_shared<BulletListBlock>("r-l", QStringList{"uno", "due", ""})},
        {"table cell", 3, std::make_shared<TableBlock>("r-t", QStringList{"Fase", "Costo"},
                                                       QList<QStringList>{{"Analisi", "11"}, {"Solo"}}, "Tabella 1")},
        {"table row count", 3, std::make_shared<TableBlock>("r-t", QStringList{"Fase", "Costo"},
                                                            QList<QStringList>{{"Analisi", "10"}, {"Solo"}, {}}, "Tabella 1")},
        {"metric delta", 4, std::make_shared<MetricsBlock>("r-m", QList<Metric>{Metric("Ricavi", "5 M", "+4%")})},
        {"quote author", 5, std::make_shared<QuoteBlock>("r-q", "Citazione", "Autore")},
        {"callout title", 6, std::make_shared<CalloutBlock>("r-c", "Note", "Attenzione")},
        {"image bytes", 7, std::make_shared<ImageBlock>("r-i", QByteArray("x"), "Logo", 120.0)},
        {"image without bytes", 7, std::make_shared<ImageBlock>("r-i", std::nullopt, "Logo", 120.0)},
        {"image height", 7,
         std::make_shared<ImageBlock>("r-i", QByteArray::fromHex("89504e470d0a1a0a0000000d49484452"), "Logo", 120.5)},
        {"kind", 1, std::make_shared<HeadingBlock>("r-p", "Testo con accenti: è più così.", 1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const DocumentPtr after = document({base->copyWith(base->blocks().with(c.index, c.block))});
        // Checked with ASSERT because the next line reads element 0. One entry also shows that a
        // changed block counts as an edit of its page, not as a removal and an addition, even when
        // the block has another id or kind.
        ASSERT_EQ(comparePages(*before, *after).size(), 1u);
        EXPECT_EQ(comparePages(*before, *after)[0].kind, PageChangeKind::edited);
    }
    // Rebuilt from the JSON form: other objects, same content.
    EXPECT_TRUE(comparePages(*before, *QuillDocument::fromJson(before->toJson())).empty());
    // 0.0 and -0.0 are written differently, so they differ here too.
    const auto zero = [](double h) { return document({page("z", "", {std::make_shared<ImageBlock>("i", std::nullopt, "", h)})}); };
    // 0.0 == -0.0 is true for doubles, so comparing the heights with == would find no change here.
    EXPECT_EQ(comparePages(*zero(0.0), *zero(-0.0)).size(), 1u);
    EXPECT_TRUE(comparePages(*zero(0.0), *zero(0.0)).empty());
}

TEST(PageChanges, HugeLineDifferencesStillRebuildBothSides)
{
    // Far more pairs of lines than a table of them could hold: the
    // difference still turns the old lines into the new ones and keeps as
    // many lines as can be kept.
    QStringList a, changed;
    for (int i = 0; i < 9000; ++i) {
        a.push_back(QStringLiteral("riga %1").arg(i));
        changed.push_back(QStringLiteral("riga %1").arg(i % 3 ? i : -i)); // "riga 0" stays
    }
    struct Case {
        const char* name;
        QStringList b;
        // The most lines that can stay. In the second case the moved block has 2,001 unchanged
        // lines (3,000 less 999) and the rest 4,000 (6,000 less 2,000); the two blocks have
        // changed places, so only the larger count can be kept.
        long kept;
    } cases[] = {
        {"every third line changed", changed, 6001},
        // Either the moved block or the rest can be kept, not both.
        {"and the first 3,000 moved to the end", changed.mid(3000) + changed.mid(0, 3000), 4000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<DiffLine> diff = diffLines(a, c.b);
        // Rebuilding both sides would also succeed for a difference that removes everything and
        // adds everything; the count below rules that out.
        EXPECT_EQ(bothSides(diff), std::pair(a, c.b));
        EXPECT_EQ(std::count_if(diff.begin(), diff.end(), [](const DiffLine& l) { return l.op == DiffOp::same; }),
                  c.kept);
    }
}

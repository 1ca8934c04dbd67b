#include "markdown_widget_fixture.h"

#include "ui/common/reference_link.h"
#include "ui/common/source_label.h"
#include "ui/common/source_link.h"

#include <QAccessible>
#include <QLabel>
#include <QTest>

using namespace quillory;
using namespace quillory::testing;

namespace {

SourceReference reference(const char* name, int page, std::optional<int> last = std::nullopt, const char* unit = "page",
                          bool whole = false)
{
    SourceReference r;
    r.name = QString::fromUtf8(name);
    r.page = page;
    r.last = last;
    r.unit = QString::fromLatin1(unit);
    r.wholeDocument = whole;
    return r;
}

struct LabelCase {
    SourceReference ref;
    const char* italian;
    const char* english;
};

TEST(SourceLabel, NamesThePageRangeSectionOrWholeDocument)
{
    const LabelCase cases[] = {
        {reference("Contratto_di_locazione.pdf", 3), "Contratto di locazione, pagina 3", "Contratto di locazione, page 3"},
        {reference("atto.pdf", 3, 5), "Atto, pagine 3–5", "Atto, pages 3–5"},
        {reference("atto.pdf", 5, 5), "Atto, pagina 5", "Atto, page 5"},
        {reference("atto.pdf", 5, 3), "Atto, pagina 5", "Atto, page 5"},
        {reference("relazione.docx", 2, 4, "section"), "Relazione, sezione 2", "Relazione, section 2"},
        {reference("perizia.PDF", 1, std::nullopt, "page", true), "Perizia", "Perizia"},
        {reference(".pdf", 2), ".pdf, pagina 2", ".pdf, page 2"},
        {reference("firma__digitale.p7m", 1), "Firma digitale, pagina 1", "Firma digitale, page 1"},
    };
    const auto it = lookupAppLocalizations(QStringLiteral("it"));
    const auto en = lookupAppLocalizations(QStringLiteral("en"));
    for (const LabelCase& c : cases) {
        EXPECT_EQ(sourceLabel(*it, c.ref), QString::fromUtf8(c.italian)) << c.ref.name.toStdString();
        EXPECT_EQ(sourceLabel(*en, c.ref), QString::fromUtf8(c.english)) << c.ref.name.toStdString();
    }
}

class SourceLinkTest : public ::testing::Test {
protected:
    void SetUp() override { useMarkdownTheme(Brightness::light); }
};

TEST_F(SourceLinkTest, OutsideAScopeIsPlainText)
{
    QWidget window;
    auto* link = new SourceLink(reference("Contratto.pdf", 3), &window);
    window.show();
    EXPECT_EQ(link->link(), nullptr);
    EXPECT_EQ(link->label(), QStringLiteral("Contratto, pagina 3"));
    EXPECT_TRUE(link->toolTip().isEmpty());
    EXPECT_FALSE(link->isEnabled());
    EXPECT_EQ(link->focusPolicy(), Qt::NoFocus);
    EXPECT_EQ(link->font(), window.font()); // no style of its own
}

TEST_F(SourceLinkTest, InAScopeOpensTheSourceThroughItsAction)
{
    std::vector<SourceReference> opened;
    SourceReference ref = reference("Contratto.pdf", 3, 4);
    ref.quote = QStringLiteral("il canone è dovuto");
    ref.sourceHash = QString(64, u'a');
    auto* link = new SourceLink(ref);
    SourceCitationScope scope(link, [&opened](const SourceReference& r) { opened.push_back(r); });
    scope.show();
    ASSERT_NE(link->link(), nullptr);
    EXPECT_EQ(link->link()->toolTip(), QStringLiteral("Apri Contratto, pagine 3–4"));
    QTest::mouseClick(link->link(), Qt::LeftButton);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].quote, ref.quote); // quote and id travel unchanged
    EXPECT_EQ(opened[0].sourceHash, ref.sourceHash);

    // A new action reaches the link; no action makes it text again.
    std::vector<SourceReference> second;
    scope.setOpenSource([&second](const SourceReference& r) { second.push_back(r); });
    QTest::mouseClick(link->link(), Qt::LeftButton);
    EXPECT_EQ(second.size(), 1u);
    EXPECT_EQ(opened.size(), 1u);
    scope.setOpenSource({});
    EXPECT_EQ(link->link(), nullptr);
}

TEST_F(SourceLinkTest, AnEnglishLinkSpeaksEnglish)
{
    auto* link = new SourceLink(reference("Contratto.pdf", 3), nullptr, lookupAppLocalizations(QStringLiteral("en")));
    SourceCitationScope scope(link, [](const SourceReference&) {});
    scope.show();
    ASSERT_NE(link->link(), nullptr);
    EXPECT_EQ(link->link()->toolTip(), QStringLiteral("Open Contratto, page 3"));
}

TEST_F(SourceLinkTest, ReferenceLinkKeepsToTwoLinesAndItsSizes)
{
    ReferenceLink shortLink(QStringLiteral("Atto, pagina 2"), QStringLiteral("Apri Atto, pagina 2"), [] {});
    EXPECT_GE(shortLink.sizeHint().height(), ReferenceLink::minHeight);
    EXPECT_EQ(shortLink.visibleLines(), QStringList{QStringLiteral("Atto, pagina 2")});
    EXPECT_TRUE(shortLink.isEnabled());

    const QString label = QStringLiteral("Atto di citazione davanti al tribunale ordinario di Milano, sezione lavoro, "
                                         "con tutti gli allegati e le memorie integrative, pagina 12");
    ReferenceLink longLink(label, QStringLiteral("Apri ") + label, [] {});
    const QStringList lines = longLink.visibleLines();
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[1].endsWith(QChar(0x2026)));
    EXPECT_LE(longLink.sizeHint().width(), ReferenceLink::maxWidth);
    EXPECT_EQ(longLink.toolTip(), QStringLiteral("Apri ") + label); // the whole label

    ReferenceLink disabled(QStringLiteral("Senza azione"), QString(), nullptr);
    EXPECT_FALSE(disabled.isEnabled());

    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(&shortLink);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->role(), QAccessible::Link);
    EXPECT_EQ(a->text(QAccessible::Name), QStringLiteral("Atto, pagina 2"));
}

} // namespace

#include "layout_fixture.h"
#include "render_fixture.h"

#include "features/document/render/pdf_layout/text.h"
#include "features/document/render/pdf_layout_exception.h"
#include "features/document/render/pdf_renderer.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace quillory;

namespace {

constexpr qreal kPageHeight = 841.8897637795275;

std::string imagePage(const char* layout, qreal height)
{
    return std::string(R"({"title":"Pagina","layout":")") + layout + R"(","blocks":[{"type":"image","height":)" +
           QByteArray::number(height, 'f', 6).toStdString() + "}]}";
}

bool renders(const std::string& pages)
{
    try {
        renderfixture::renderer().render(*renderfixture::withPages(pages));
        return true;
    } catch (const PdfLayoutException&) {
        return false;
    }
}

qreal lineHeight(const QString& face, qreal size)
{
    layoutfixture::Measure measure;
    pdf::TextStyle style;
    style.font = layoutfixture::face(face);
    style.size = size;
    pdf::Text text(QStringLiteral("Ag"), style);
    return text.layout(pdf::Constraints::unbounded(), measure.context).height();
}

// The content area's height: the page less its paddings, the header with
// its rule and 10 pt, the gap under it and the footer with its rule and 10 pt.
qreal contentHeight(qreal headerGap)
{
    const qreal header = std::max({7.0, lineHeight("SemiBold", 8.5), lineHeight("SemiBold", 7.5)}) + 10 + 1;
    const qreal footer = std::max(lineHeight("Regular", 7.5), lineHeight("Medium", 7.5)) + 10 + 1;
    return kPageHeight - 40 - 36 - header - headerGap - footer;
}

} // namespace

TEST(PdfRendererOverflow, ContentMayOverhangItsAreaByAtMostATenthOfAPoint)
{
    struct Case {
        const char* layout;
        qreal headerGap;
    };
    for (const Case c : {Case{"standard", 28}, Case{"premium", 36}, Case{"twoColumn", 28}}) {
        SCOPED_TRACE(c.layout);
        const qreal area = contentHeight(c.headerGap);
        EXPECT_TRUE(renders("[" + imagePage(c.layout, area) + "]"));
        EXPECT_TRUE(renders("[" + imagePage(c.layout, area + 0.09) + "]"));
        EXPECT_FALSE(renders("[" + imagePage(c.layout, area + 0.11) + "]"));
        // The limit found by bisection is the area plus the tolerance.
        qreal fits = area - 5, fails = area + 5;
        while (fails - fits > 0.002) {
            const qreal mid = (fits + fails) / 2;
            (renders("[" + imagePage(c.layout, mid) + "]") ? fits : fails) = mid;
        }
        EXPECT_NEAR(fits, area + 0.1, 0.005);
    }
}

TEST(PdfRendererOverflow, RefusesTheWholeDocumentNamingTheFirstPageThatDoesNotFit)
{
    const std::string pages = "[" + imagePage("standard", 100) + "," + imagePage("premium", 900) + "," +
                              imagePage("standard", 900) + "]";
    try {
        renderfixture::renderer().render(*renderfixture::withPages(pages));
        FAIL() << "rendered a page that does not fit";
    } catch (const PdfLayoutException& e) {
        EXPECT_EQ(e.page(), 2);
        EXPECT_EQ(e.toString(), QStringLiteral("La pagina 2 contiene più testo dello spazio disponibile. Suddividi il "
                                               "contenuto su più pagine prima di esportare il PDF."));
        EXPECT_EQ(e.message(), e.toString());
    }
}

TEST(PdfRendererOverflow, CoverTitleBlockAndCoverContentAreBothChecked)
{
    const std::string longTitle = [] {
        std::string t;
        for (int i = 0; i < 40; ++i)
            t += "Titolo lunghissimo ";
        return t;
    }();
    std::string paragraphs;
    for (int i = 0; i < 30; ++i)
        paragraphs += std::string(i ? "," : "") + R"({"type":"paragraph","text":"Una riga di testo del frontespizio."})";
    struct Case {
        const char* name;
        std::string json;
    };
    const Case cases[] = {
        {"title block taller than the band",
         R"({"id":"d","metadata":{"title":")" + longTitle + R"("},"pages":[{"layout":"standard"},{"layout":"cover"}]})"},
        {"cover content taller than the lower part",
         R"({"id":"d","metadata":{"title":"T"},"pages":[{"layout":"standard"},{"layout":"cover","blocks":[)" + paragraphs + "]}]}"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            renderfixture::renderer().render(*QuillDocument::fromJsonText(std::string_view(c.json)));
            ADD_FAILURE() << "rendered an overfull cover";
        } catch (const PdfLayoutException& e) {
            EXPECT_EQ(e.page(), 2);
        }
    }
}

TEST(PdfRendererOverflow, LongTextInANarrowColumnWrapsInsteadOfOverflowing)
{
    // A long word and a wide table wrap within the page; nothing is refused
    // for width and nothing is cut off.
    const std::string word(300, 'x');
    const auto doc = renderfixture::withPages(
        R"([{"layout":"twoColumn","blocks":[{"type":"paragraph","text":")" + word +
        R"("},{"type":"table","columns":["A","Una colonna con un titolo molto lungo","Un'altra colonna ancora più lunga della precedente"],"rows":[["1","Descrizione estesa della voce con molte parole","Un importo accompagnato da una nota"]]}]}])");
    const QByteArray pdf = renderfixture::renderer().render(*doc);
    EXPECT_FALSE(pdf.isEmpty());
}

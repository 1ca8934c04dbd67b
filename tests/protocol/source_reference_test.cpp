#include "features/agent/domain/source_document.h"
#include "features/agent/domain/source_reference.h"

#include "support/qt_print.h"

#include <gtest/gtest.h>

using namespace quillory;

namespace {

Json parseJson(const char* text) { return json::parse(std::string_view(text)); }

const QString kHash = QStringLiteral("0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef");

QString link(const QString& rest) { return QStringLiteral("jelvor-source://") + rest; }

QString describe(const std::optional<SourceReference>& ref)
{
    if (!ref)
        return QStringLiteral("none");
    return QStringLiteral("%1|%2|%3|%4|%5|%6|%7")
        .arg(ref->name)
        .arg(ref->page)
        .arg(ref->last ? QString::number(*ref->last) : QStringLiteral("-"))
        .arg(ref->quote, ref->sourceHash == kHash ? QStringLiteral("hash") : ref->sourceHash,
            ref->wholeDocument ? QStringLiteral("whole") : QStringLiteral("part"), ref->unit);
}

struct UriCase {
    QString uri;
    QString expected;
};

TEST(SourceLink, ReadsOnlyWellFormedLinks)
{
    const QString name257(257, u'a');
    const QString name256(256, u'a');
    const UriCase cases[] = {
        {link(kHash + "/4?name=contratto.pdf"), "contratto.pdf|4|-||hash|part|page"},
        {link(kHash + "/4?name=atto+di+citazione.pdf&last=6"), "atto di citazione.pdf|4|6||hash|part|page"},
        {link(kHash + "/4?name=a%20b%C3%A8.pdf"), "a bè.pdf|4|-||hash|part|page"},
        {link(kHash + "/4?name=x&last=4"), "x|4|4||hash|part|page"},
        {link(kHash + "/4?name=x&last=abc"), "x|4|-||hash|part|page"},
        {link(kHash + "/1?name=x&document=1"), "x|1|-||hash|whole|page"},
        {link(kHash + "/2?name=x&document=1"), "x|2|-||hash|part|page"},
        {link(kHash + "/3?name=x&unit=section"), "x|3|-||hash|part|section"},
        {link(kHash + "/3?name=x&unit=chapter"), "x|3|-||hash|part|page"},
        {link(kHash + "/3?name=" + name256), name256 + "|3|-||hash|part|page"},
        {link(kHash + "/0?name=x"), "none"},
        {link(kHash + "/5?name=x&last=4"), "none"},
        {link(kHash + "/5?name="), "none"},
        {link(kHash + "/5"), "none"},
        {link(kHash + "/5?name=" + name257), "none"},
        {link(kHash + ":8080/5?name=x"), "none"},
        {link("user@" + kHash + "/5?name=x"), "none"},
        {link(kHash + "/5/6?name=x"), "none"},
        {link(kHash + "/5/?name=x"), "none"},
        {link(kHash + "?name=x"), "none"},
        {link(kHash + "/five?name=x"), "none"},
        {link(kHash.left(63) + "/5?name=x"), "none"},
        {link(kHash.left(63) + "g/5?name=x"), "none"},
        {QStringLiteral("https://") + kHash + "/5?name=x", "none"},
        {QStringLiteral("not a uri at all"), "none"},
    };
    for (const UriCase& c : cases)
        EXPECT_EQ(describe(SourceReference::fromUri(c.uri)), c.expected) << c.uri.toStdString();
}

struct CitationCase {
    QString text;
    QString expected; // of the first match
};

TEST(BracketCitation, MatchesTheCitationForms)
{
    const CitationCase cases[] = {
        {"[contratto.pdf, p. 4]", "contratto.pdf|4|-|||part|page"},
        {"[perizia, pp. 12-14]", "perizia|12|14|||part|page"},
        {"[perizia, pag. 12-14]", "perizia|12|14|||part|page"},
        {"[perizia, Pag 3]", "perizia|3|-|||part|page"},
        {"[perizia, pagina 3]", "perizia|3|-|||part|page"},
        {"[perizia, PAGINE 3 – 5]", "perizia|3|5|||part|page"},
        {"[  atto  ,p.7 ]", "atto|7|-|||part|page"},
        {"[perizia, p. 9-2]", "perizia|9|2|||part|page"}, // not corrected
        {"[perizia, p. 0]", "none"},
    };
    for (const CitationCase& c : cases) {
        const QRegularExpressionMatch m = SourceReference::expression().match(c.text);
        ASSERT_TRUE(m.hasMatch()) << c.text.toStdString();
        EXPECT_EQ(describe(SourceReference::fromMatch(m)), c.expected) << c.text.toStdString();
    }
    for (const QString& text : {QStringLiteral("[perizia, p. ]"), QStringLiteral("[perizia p. 3]"),
             QStringLiteral("[a\nb, p. 3]"), QStringLiteral("[perizia, cap. 3]"), QStringLiteral("[x, p. 123456]")})
        EXPECT_FALSE(SourceReference::expression().match(text).hasMatch()) << text.toStdString();
}

TEST(BracketCitation, TakesTheQuotedPassageThatEndsTheTextBefore)
{
    const QString citation = QStringLiteral("[accordo.pdf, p. 2]");
    const QRegularExpressionMatch m = SourceReference::expression().match(citation);
    const struct {
        QString before;
        QString quote;
    } cases[] = {
        {QStringLiteral("Si legge: «the agreement shall be terminated». "), QStringLiteral("the agreement shall be terminated")},
        {QStringLiteral("“mixed marks here\" , "), QStringLiteral("mixed marks here")},
        {QStringLiteral("\"straight quotes\":"), QStringLiteral("straight quotes")},
        {QStringLiteral("«seven c»"), QString()},             // 7 characters: too short
        {QStringLiteral("«a passage». and more text "), QString()}, // does not end the text
        {QStringLiteral("«two stops»..  "), QString()},
        {QString(), QString()},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SourceReference::fromMatch(m, c.before)->quote, c.quote) << c.before.toStdString();
}

TEST(ReadableText, ReplacesLinksAndCitationsWithTheRenderedLabel)
{
    auto render = [](const SourceReference& r) {
        return QStringLiteral("<%1 %2%3>").arg(r.name).arg(r.page).arg(r.last ? "-" + QString::number(*r.last) : "");
    };
    const struct {
        QString text;
        QString expected;
    } cases[] = {
        {"Vedi [qui](" + link(kHash + "/4?name=a.pdf") + ").", "Vedi <a.pdf 4>."},
        {"Vedi [qui](" + link(kHash + "/0?name=a.pdf") + ").", "Vedi qui."},
        {"Come da [perizia, pp. 2-3] e [atto, p. 0].", "Come da <perizia 2-3> e [atto, p. 0]."},
        {"[uno](" + link(kHash + "/1?name=u") + ") [due, p. 2] [tre](https://x.it)", "<u 1> <due 2> [tre](https://x.it)"},
        {"nessuna citazione", "nessuna citazione"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SourceReference::readable(c.text, render), c.expected) << c.text.toStdString();
}

TEST(ReadableText, CitationsFoundInTextCarryNoQuote)
{
    QString quote = QStringLiteral("unset");
    SourceReference::readable(QStringLiteral("«a long quoted passage» [atto, p. 3]"), [&](const SourceReference& r) {
        quote = r.quote;
        return QString();
    });
    EXPECT_EQ(quote, QString());
}

TEST(SourceTitle, ReadsAsADisplayTitle)
{
    const struct {
        QString name;
        QString title;
    } cases[] = {
        {"atto_di_citazione.pdf", "Atto di citazione"},
        {"ricorso.pdf.p7m", "Ricorso.pdf"},
        {"___.pdf", "___.pdf"},
        {"Perizia__tecnica.DOCX", "Perizia tecnica"},
        {"foto.JPEG", "Foto"},
        {"note.md", "Note"},
        {"archivio.zip", "Archivio.zip"},
        {"  _leading", "Leading"},
        {"èlite.txt", "Èlite"},
    };
    for (const auto& c : cases) {
        SourceReference ref;
        ref.name = c.name;
        EXPECT_EQ(ref.title(), c.title) << c.name.toStdString();
    }
}

TEST(SourceReply, ReadsTheServiceReply)
{
    const SourceDocument doc = SourceDocument::fromReply(
        parseJson(R"({"name":"a.pdf","page":2.9,"pages":10,"unit":"section","hasOriginal":true})"), QByteArray("%PDF"));
    EXPECT_EQ(doc.name, "a.pdf");
    EXPECT_EQ(doc.page, 2);
    EXPECT_EQ(doc.pages, 10);
    EXPECT_EQ(doc.text, "");
    EXPECT_EQ(doc.unit, "section");
    EXPECT_EQ(doc.fileBytes, QByteArray("%PDF"));

    EXPECT_EQ(SourceDocument::fromReply(parseJson(R"({"name":"a","page":1,"pages":1,"unit":7})")).unit, "page");
    EXPECT_TRUE(SourceDocument::hasOriginal(parseJson(R"({"hasOriginal":true})")));
    EXPECT_FALSE(SourceDocument::hasOriginal(parseJson(R"({"hasOriginal":"true"})")));

    for (const char* broken : {R"({"page":1,"pages":1})", R"({"name":3,"page":1,"pages":1})", R"({"name":"a","pages":1})",
             R"({"name":"a","page":"1","pages":1})", R"({"name":"a","page":1})", R"({"name":"a","page":1,"pages":1,"text":4})",
             R"([1])"})
        EXPECT_THROW(SourceDocument::fromReply(parseJson(broken)), JsonError) << broken;
}

} // namespace

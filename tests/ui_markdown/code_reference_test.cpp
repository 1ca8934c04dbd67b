// Our code colours held against highlight.js with the Atom One style sheets:
// node colours every file of the corpus (tests/ui_markdown/code_corpus/<language>/)
// and each visible character, as the code block draws it in the app's dark
// and light themes, must look the same, for at least 97 % of the characters
// of each language. Code without colours (a plain block, inline code) is in
// the base colour the reference gives text outside every token.
#include "markdown_widget_fixture.h"
#include "support/pixels_near.h"

#include "ui/chat/markdown/code_block.h"
#include "ui/chat/markdown/code_highlighter.h"
#include "ui/chat/markdown/code_text.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <map>

using namespace quillory;

namespace {

const QString kReferences = QStringLiteral(QUILLORY_SOURCE_DIR "/tests/references/node_modules");
const QString kCorpus = QStringLiteral(QUILLORY_SOURCE_DIR "/tests/ui_markdown/code_corpus");
const QString kScript = QStringLiteral(QUILLORY_SOURCE_DIR "/tests/ui_markdown/code_reference.js");
constexpr double kGoal = 0.97;

struct Look {
    QColor colour;
    bool italic = false;
    bool bold = false;
    bool underline = false;
    QString classes; // the reference's scopes, or our token's kind

    bool sameAs(const Look& o) const
    {
        return colour == o.colour && italic == o.italic && bold == o.bold && underline == o.underline;
    }
};

const char* kindText(CodeTokenKind k)
{
    static const char* const names[] = {"comment", "quote",  "keyword", "section",  "name",   "deletion", "literal",
                                        "string",  "regexp", "addition", "attr",    "variable", "type",   "number",
                                        "symbol",  "bullet", "link",    "meta",     "title",  "built_in", "title.class",
                                        "emphasis", "strong", "subst", "doctag", "strong emphasis", "quote strong"};
    const auto i = std::size_t(k);
    return i < std::size(names) ? names[i] : "?";
}

// What the code block draws at each character in the theme in force, named
// by the kind of the token there.
std::vector<Look> ourLooks(const QString& code, const QString& language)
{
    CodeBlock block(code, language, false);
    CodeText* text = block.codeView();
    text->finishFilling();
    std::vector<Look> looks(std::size_t(code.size()));
    for (qsizetype i = 0; i < code.size(); ++i) {
        const QTextCharFormat f = text->formatAt(int(i));
        looks[std::size_t(i)] = {f.foreground().color(), f.fontItalic(), f.fontWeight() >= QFont::Bold,
                                 f.fontUnderline(), QStringLiteral("plain")};
    }
    if (const auto tokens = CodeHighlighter::highlight(code, language))
        for (const CodeToken& t : *tokens)
            for (qsizetype i = t.start; i < t.start + t.length && i < code.size(); ++i)
                looks[std::size_t(i)].classes = QString::fromLatin1(kindText(t.kind));
    return looks;
}

struct Agreement {
    qsizetype same = 0;
    qsizetype all = 0;
    QStringList differences;
    QColor base; // the reference's colour of text outside every token
};

// Runs the reference over the files and compares look by look.
void compareWithReference(const QString& language, const QStringList& files, const QString& themeCss,
                          Agreement& agreement, int shown)
{
    QProcess node;
    QStringList args{kScript, kReferences, themeCss, language};
    args += files;
    node.start(QStandardPaths::findExecutable(QStringLiteral("node")), args);
    ASSERT_TRUE(node.waitForFinished(120'000)) << "node did not finish";
    ASSERT_EQ(node.exitCode(), 0) << node.readAllStandardError().toStdString();
    const QList<QByteArray> lines = node.readAllStandardOutput().split('\n');
    for (const QByteArray& line : lines) {
        if (line.trimmed().isEmpty())
            continue;
        const auto entry = nlohmann::json::parse(line.toStdString());
        const QString path = QString::fromStdString(entry["file"].get<std::string>());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
        const QString code = QString::fromUtf8(file.readAll());
        std::vector<Look> reference;
        for (const auto& run : entry["runs"]) {
            const QString scopes = QString::fromStdString(run[5].get<std::string>());
            const Look look{QColor(QString::fromStdString(run[1].get<std::string>())), run[2].get<bool>(),
                            run[3].get<bool>(), run[4].get<bool>(),
                            QString(scopes).remove(QStringLiteral("hljs ")).remove(QStringLiteral("hljs-"))};
            if (scopes == u"hljs")
                agreement.base = look.colour;
            reference.insert(reference.end(), run[0].get<std::size_t>(), look);
        }
        ASSERT_EQ(qsizetype(reference.size()), code.size()) << path.toStdString();
        const std::vector<Look> ours = ourLooks(code, language);
        int lineNo = 1;
        for (qsizetype i = 0; i < code.size(); ++i) {
            const QChar c = code[i];
            if (c == u'\n')
                ++lineNo;
            if (c.isSpace())
                continue;
            ++agreement.all;
            const auto& a = ours[std::size_t(i)];
            const auto& b = reference[std::size_t(i)];
            if (a.sameAs(b)) {
                ++agreement.same;
                continue;
            }
            // One difference per run of characters that differ alike.
            qsizetype end = i + 1;
            while (end < code.size() && code[end] != u'\n'
                   && (code[end].isSpace()
                       || (!ours[std::size_t(end)].sameAs(reference[std::size_t(end)])
                           && ours[std::size_t(end)].classes == a.classes
                           && reference[std::size_t(end)].classes == b.classes)))
                ++end;
            for (qsizetype j = i + 1; j < end; ++j)
                if (!code[j].isSpace())
                    ++agreement.all;
            if (agreement.differences.size() < shown)
                agreement.differences << QStringLiteral("%1:%2: `%3` ours %4, reference %5")
                                             .arg(QFileInfo(path).fileName())
                                             .arg(lineNo)
                                             .arg(code.mid(i, end - i).left(60), a.classes, b.classes);
            i = end - 1;
        }
    }
}

struct ThemeCase {
    const char* css; // the reference's style sheet
    Brightness brightness;
};
const ThemeCase kThemes[] = {{"atom-one-dark", Brightness::dark}, {"atom-one-light", Brightness::light}};

QString themeCss(const ThemeCase& theme)
{
    return kReferences + QStringLiteral("/highlight.js/styles/") + QString::fromLatin1(theme.css) + QStringLiteral(".css");
}

class CodeAgainstReference : public ::testing::TestWithParam<const char*> {
protected:
    void TearDown() override { quillory::testing::useMarkdownTheme(Brightness::light); }
};

TEST_P(CodeAgainstReference, ColoursNearlyEveryCharacterAsHighlightJs)
{
    const QString language = QString::fromLatin1(GetParam());
    const QString node = QStandardPaths::findExecutable(QStringLiteral("node"));
    ASSERT_FALSE(node.isEmpty()) << "node is needed to run highlight.js; install it with scripts/setup";
    ASSERT_TRUE(QFile::exists(kReferences + QStringLiteral("/highlight.js/package.json")))
        << "highlight.js is not installed in tests/references/node_modules; run scripts/setup";
    QStringList files;
    // QUILLORY_CODE_CORPUS=<folder> measures another corpus of the same layout.
    const QString corpus = qEnvironmentVariableIsSet("QUILLORY_CODE_CORPUS")
                               ? qEnvironmentVariable("QUILLORY_CODE_CORPUS")
                               : kCorpus;
    const QDir dir(corpus + u'/' + language);
    for (const QString& name : dir.entryList(QDir::Files, QDir::Name))
        files << dir.filePath(name);
    ASSERT_FALSE(files.isEmpty()) << "no corpus in " << dir.path().toStdString();

    // QUILLORY_CODE_DIFF=<n> lists the first n differences also when the goal holds.
    const int asked = qEnvironmentVariableIntValue("QUILLORY_CODE_DIFF");
    const int shown = std::max(asked, 40);
    for (const ThemeCase& theme : kThemes) {
        const char* name = theme.css;
        quillory::testing::useMarkdownTheme(theme.brightness);
        Agreement agreement;
        compareWithReference(language, files, themeCss(theme), agreement, shown);
        const double share = agreement.all ? double(agreement.same) / double(agreement.all) : 0.0;
        std::printf("%s (%s): %.2f %% of %lld characters as the reference\n", GetParam(), name, 100.0 * share,
                    static_cast<long long>(agreement.all));
        const QStringList listed = share < kGoal || asked > 0 ? agreement.differences : QStringList{};
        EXPECT_GE(share, kGoal) << "differences:\n" << listed.join(u'\n').toStdString();
        if (share >= kGoal && asked > 0)
            std::printf("%s\n", qPrintable(listed.join(u'\n')));
        EXPECT_GT(agreement.all, 5000) << "the corpus of " << GetParam() << " is too small to judge";
    }
}

// The reference's colour of text outside every token, from a file of the corpus.
QColor referenceBase(const ThemeCase& theme)
{
    Agreement agreement;
    compareWithReference(QStringLiteral("bash"), {QDir(kCorpus + QStringLiteral("/bash")).entryInfoList(QDir::Files, QDir::Name).front().filePath()},
                         themeCss(theme), agreement, 0);
    return agreement.base;
}

// The colour of the most inked pixels of a picture of text: the lightest in
// the dark theme, the darkest in the light one.
QColor inkOf(const QImage& picture, Brightness brightness)
{
    QColor ink = picture.pixelColor(0, 0);
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) {
            const QColor c = picture.pixelColor(x, y);
            if (brightness == Brightness::dark ? c.lightness() > ink.lightness() : c.lightness() < ink.lightness())
                ink = c;
        }
    return ink;
}

bool near(const QColor& a, const QColor& b)
{
    return qAbs(a.red() - b.red()) + qAbs(a.green() - b.green()) + qAbs(a.blue() - b.blue()) <= 12;
}

TEST_F(CodeAgainstReference, PlainCodeAndInlineCodeAreInTheThemesBaseColour)
{
    ASSERT_TRUE(QFile::exists(kReferences + QStringLiteral("/highlight.js/package.json")))
        << "highlight.js is not installed in tests/references/node_modules; run scripts/setup";
    const QString code = QStringLiteral("make_backup --target /srv/data\nlua_value = 1\n");
    for (const ThemeCase& theme : kThemes) {
        SCOPED_TRACE(theme.css);
        const QColor base = referenceBase(theme);
        ASSERT_TRUE(base.isValid());
        quillory::testing::useMarkdownTheme(theme.brightness);
        // A language with no colours, and a fence still streaming.
        for (const auto& [language, streaming] : {std::pair{"lua", false}, std::pair{"bash", true}}) {
            CodeBlock block(code, QString::fromLatin1(language), streaming);
            ASSERT_FALSE(block.isHighlighted());
            EXPECT_EQ(block.codeView()->colorAt(0), base) << language;
            EXPECT_EQ(block.codeView()->colorAt(int(code.indexOf(u'l'))), base) << language;
        }
        // Inline code, as drawn beside the reading text.
        quillory::testing::MarkdownWindow w;
        w.show(QStringLiteral("`IIHHlll|||`"));
        const std::vector<MarkdownText*> texts = w.texts();
        ASSERT_EQ(texts.size(), 1u);
        const QColor ink = inkOf(texts.front()->grab().toImage(), theme.brightness);
        EXPECT_TRUE(near(ink, base)) << "inline code drawn " << ink.name().toStdString() << ", base "
                                     << base.name().toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Languages, CodeAgainstReference,
                         ::testing::Values("bash", "dart", "javascript", "json", "markdown", "python", "sql", "xml",
                                           "yaml"),
                         [](const auto& info) { return std::string(info.param); });

} // namespace

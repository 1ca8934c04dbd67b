// The math commands the parser reads, by name: each name of the list (every
// command the parser has known) is still read by some handler, a name no
// handler knows is refused, and a macro of the formula's own comes before
// any command of the same name.

#include "ui/chat/markdown/tex/tex_parser.h"

#include <QFile>

#include <gtest/gtest.h>

using namespace quillory;

namespace {

const char* const kUnknown = "an unknown command";

QStringList knownCommands()
{
    QFile file(QStringLiteral(QUILLORY_SOURCE_DIR "/tests/ui_markdown/tex_known_commands.txt"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList names;
    for (const QString& line : QString::fromUtf8(file.readAll()).split(u'\n')) {
        if (!line.isEmpty() && !line.startsWith(QLatin1String("# ")))
            names.push_back(line);
    }
    return names;
}

// The parser's complaint about the formula, empty when it reads it.
std::string complaint(const QString& tex)
{
    try {
        TexParser::parse(tex);
        return {};
    } catch (const TexError& e) {
        return e.what();
    }
}

TEST(TexCommands, EveryKnownCommandIsStillRead)
{
    const QStringList names = knownCommands();
    ASSERT_GT(names.size(), 800);
    for (const QString& name : names) {
        // With arguments and alone: a handler may refuse the arguments, but
        // never the name.
        for (const QString& tex : {u'\\' + name + QStringLiteral("{a}{b}"), u'\\' + name})
            EXPECT_NE(complaint(tex), kUnknown) << tex.toStdString();
    }
}

TEST(TexCommands, UnknownNamesAreRefused)
{
    for (const char* tex : {"\\foo", "\\Frac{a}{b}", "\\mathbff{x}", "\\text{a}\\nosuch", "\\sqrt{\\alpha\\betta}"})
        EXPECT_EQ(complaint(QString::fromUtf8(tex)), kUnknown) << tex;
    // A name of text mode only is no math command.
    EXPECT_EQ(complaint(QStringLiteral("\\textendash")), kUnknown);
}

TEST(TexCommands, AFormulasOwnMacroComesFirst)
{
    const TexList list = TexParser::parse(QStringLiteral("\\def\\frac#1#2{#1}\\frac{a}{b}"));
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list.front().kind, TexAtom::Kind::symbol);
    EXPECT_EQ(list.front().code, U'a');
    // \colorbox is a box with a colour, not coloured text.
    const TexList box = TexParser::parse(QStringLiteral("\\colorbox{red}{x}"));
    ASSERT_EQ(box.size(), 1u);
    EXPECT_EQ(box.front().kind, TexAtom::Kind::boxed);
}

} // namespace

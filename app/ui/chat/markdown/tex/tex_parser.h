#pragma once

#include "ui/chat/markdown/tex/tex_atom.h"

#include <QHash>
#include <QStringView>

namespace quillory {

// Reads the TeX that agents write in formulas, about what KaTeX reads:
// letters and symbols (the AMS ones too), Greek, operators and relations,
// scripts, fractions and binomials (\over and its kin too), roots, big
// operators with limits, function names, \left…\right and \big delimiters,
// matrices, cases, arrays with rules and the aligned environments, \text with
// its accents and nested math, the math alphabets and the old font and size
// switches, accents, braces, stretched arrows, frames and strokes, phantoms
// and overlaps, stacked symbols, spacing, equation tags and macros (\def,
// \newcommand, \let). Anything else throws TexError, so that the formula is
// shown as its source.
class TexParser {
public:
    static TexList parse(QStringView source);

private:
    struct Token {
        enum class Type { end, command, character, open, close };
        Type type = Type::end;
        QString name;   // command without the backslash
        char32_t code = 0;
        qsizetype at = 0;
    };

    struct Macro {
        int arguments = 0;
        QString body;
    };
    struct Commands;
    struct TextState;

    explicit TexParser(QStringView source) : buffer_(source.toString()), src_(buffer_) {}
    TexParser(QStringView source, const TexParser& outer)
        : buffer_(source.toString()), src_(buffer_), macros_(outer.macros_), expansions_(outer.expansions_)
    {
    }

    Token peek();
    Token next();
    void skipSpace();
    bool atEnd();

    enum class Stop { none, brace, right, cell };
    TexList parseList(Stop stop);
    bool isInfixFraction(const Token& t) const;
    TexList parseInfixFraction(const QString& name, TexList numerator, Stop stop);
    bool endsList(const Token& t, Stop stop) const;
    void attachPrime(TexList& list) const;
    TexList parseRowsAtTop(TexList first);
    void parseAtom(TexList& out);
    void parseCommand(const Token& token, TexList& out);
    void attachScript(TexList& out, bool sup);
    TexList parseArgument();
    TexList parseGroupOrToken();
    QString parseRawGroup();
    std::optional<QString> parseOptional();
    char32_t parseDelimiter();
    void parseEnvironment(TexList& out);
    std::pair<char32_t, char32_t> shapeEnvironment(const QString& base, TexAtom& a);
    void parseRowRules(TexAtom& a);
    void parseEnvironmentRows(const QString& env, TexAtom& a);
    double parseDimension(const QString& text) const;
    TexAtom symbolAtom(char32_t code, TexClass cls, TexFace face) const;
    bool expandMacro(const Token& token);
    void defineMacro(const QString& command);
    TexList parseRest();
    TexList parseText(const QString& raw, TexFace face);
    void parseTextCommand(TextState& s);
    bool parseTextSwitch(TextState& s, const QString& name, bool letterName);
    void parseTextCharacterCode(TextState& s);
    void parseTextMath(TextState& s);
    void parseTextCharacter(TextState& s);
    TexList parseMath(const QString& raw, std::optional<TexFace> face = std::nullopt);
    QString parseTokenText();
    QString parseDimensionText();
    void parseArrayColumns(TexAtom& array);

    QString buffer_;
    QStringView src_;
    QHash<QString, Macro> macros_;
    int expansions_ = 0;
    Stop stop_ = Stop::none;
    int rowsDepth_ = 1;
    std::optional<TexList> tag_;
    qsizetype pos_ = 0;
    int depth_ = 0;
    int environments_ = 0;
    std::optional<TexFace> face_;
    bool topRows_ = false;
};

} // namespace quillory

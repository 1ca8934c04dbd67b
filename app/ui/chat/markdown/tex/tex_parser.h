#pragma once

#include "ui/chat/markdown/tex/tex_atom.h"

#include <QStringView>

namespace quillory {

// Reads the TeX that agents write in formulas: letters and symbols, Greek,
// operators and relations, scripts, fractions and binomials, roots, big
// operators with limits, function names, \left…\right and \big delimiters,
// matrices, cases and aligned environments, \text and the math alphabets,
// accents, over- and underlines, stacked symbols and spacing. Anything else
// throws TexError, so that the formula is shown as its source.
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

    explicit TexParser(QStringView source) : src_(source) {}

    Token peek();
    Token next();
    void skipSpace();
    bool atEnd();

    enum class Stop { none, brace, right, cell };
    TexList parseList(Stop stop);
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
    double parseDimension(const QString& text) const;
    TexAtom symbolAtom(char32_t code, TexClass cls, TexFace face) const;

    QStringView src_;
    qsizetype pos_ = 0;
    int depth_ = 0;
    int environments_ = 0;
    std::optional<TexFace> face_;
    bool topRows_ = false;
};

} // namespace quillory

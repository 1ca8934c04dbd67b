#pragma once

#include "ui/chat/markdown/tex/tex_atom.h"

#include <QStringView>

namespace quillory {

// What one command or character of a formula stands for.
struct TexSymbol {
    char32_t code = 0;
    TexClass cls = TexClass::ord;
    TexFace face = TexFace::main;
    bool largeOp = false;
    bool negated = false; // drawn with a slash through it (\neq, \notin)
};

class TexSymbols {
public:
    // The symbol a command names (without its backslash), or none.
    static const TexSymbol* command(QStringView name);
    // A character written as itself in math mode.
    static TexSymbol character(char32_t code);
    // An operator name written as a command (\sin, \lim): its text and
    // whether its scripts go above and below in display style.
    static bool operatorName(QStringView name, QString* text, bool* limits);
    // A delimiter after \left, \right or \big: a character or a command.
    static std::optional<char32_t> delimiter(QStringView token);
    // The glyph of an accent command and whether it stretches, or none.
    static std::optional<std::pair<char32_t, bool>> accent(QStringView name);
    // A letter or digit of the mathematical alphabets (bold 𝐀, italic 𝐴,
    // script 𝒜…) as the plain letter in the face that draws that alphabet,
    // in math and in text alike; none for an alphabet no face draws.
    static std::optional<std::pair<char32_t, TexFace>> alphabetLetter(char32_t code);
};

} // namespace quillory

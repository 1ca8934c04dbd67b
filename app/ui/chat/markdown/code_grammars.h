#pragma once

#include "ui/chat/markdown/code_scanner.h"

#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

// The grammars of the code highlighter, one file per family (shell and
// python, the C-like ones, data, markup), each a loop over small scanners,
// one per kind of token; the scanners that are the same in several
// grammars live in code_grammars_common.cpp.
namespace quillory::code_grammars {

using K = CodeTokenKind;

// The classes of a grammar's words; looked up without copying the word.
class Words {
public:
    Words(std::initializer_list<std::pair<K, const char*>> lists, bool foldCase = false);

    // The class of the word, or nothing.
    std::optional<K> find(QStringView word) const
    {
        if (foldCase_) {
            if (word.size() > 40)
                return std::nullopt;
            char16_t lower[40];
            for (qsizetype j = 0; j < word.size(); ++j) {
                const char16_t c = word[j].unicode();
                lower[j] = c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c;
            }
            return lookup(std::u16string_view(lower, std::size_t(word.size())));
        }
        return lookup(std::u16string_view(reinterpret_cast<const char16_t*>(word.utf16()), std::size_t(word.size())));
    }

private:
    std::optional<K> lookup(std::u16string_view w) const
    {
        const auto it = map_.find(w);
        if (it == map_.end())
            return std::nullopt;
        return it->second;
    }

    bool foldCase_;
    std::deque<std::u16string> storage_;
    std::vector<K> kinds_;
    std::vector<std::size_t> counts_;
    std::unordered_map<std::u16string_view, K> map_;
};

// Emits the tokens found inside [from, to) (from `mark` on) with the gaps
// between them as `kind`: a region whose own colour shows between the
// tokens nested in it (a substitution, a decorator).
void wrap(CodeScanner& sc, qsizetype from, qsizetype to, K kind, std::size_t mark);

// // and /* */ comments; in /** */ the @tags stand out. The end, or k.
qsizetype cComment(CodeScanner& sc, qsizetype k, bool docTags);
// A comment from k to the end of its line (#, --); the end.
qsizetype lineComment(CodeScanner& sc, qsizetype k);
// A quoted string with backslash escapes on one line or more; the end.
qsizetype quoted(CodeScanner& sc, qsizetype k);
// A string in single quotes where '' stands for one quote (sql, yaml); the end.
qsizetype doubledQuoteString(CodeScanner& sc, qsizetype k);
// A number in the common notation at k that is not the start of a word
// (1st, 0x1Fg): the number coloured and the cursor past it, or past the word.
void plainNumber(CodeScanner& sc, qsizetype k);
// Whether k starts a number: a digit at a word boundary, or a dot before a
// digit that follows no word character. (These few are asked at nearly
// every character: inline, so that the grammars' loops keep them in.)
inline bool numberStarts(const CodeScanner& sc, qsizetype k)
{
    const char16_t c = sc.at(k);
    return (CodeScanner::isDigit(c) && sc.boundaryBefore(k))
           || (c == u'.' && CodeScanner::isDigit(sc.at(k + 1)) && !CodeScanner::isWord(sc.at(k - 1)));
}

inline bool isIdentStart(char16_t c)
{
    return CodeScanner::isAlpha(c) || c == u'_' || c == u'$';
}

inline qsizetype identEnd(const CodeScanner& sc, qsizetype k)
{
    while (k < sc.n && (CodeScanner::isWord(sc.s[k].unicode()) || sc.s[k] == u'$'))
        ++k;
    return k;
}

// The grammars, each over the whole of the scanner's code.
void json(CodeScanner& sc);
void bash(CodeScanner& sc);
void python(CodeScanner& sc);
void javascript(CodeScanner& sc);
void dart(CodeScanner& sc);
void sql(CodeScanner& sc);
void xml(CodeScanner& sc);
void yaml(CodeScanner& sc);
void markdown(CodeScanner& sc);

// Javascript from the cursor on; inside a template's ${...} (stopAtBrace)
// up to its closing brace, where it leaves the cursor.
void javascriptCode(CodeScanner& sc, bool stopAtBrace);

} // namespace quillory::code_grammars

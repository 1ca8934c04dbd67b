/*
 * Three scanners that walk a text once from front to back and put coloured tokens for json, yaml
 * and sql. Each loop looks at the character under the cursor, picks a helper by it, and relies on
 * that helper, or on the end it returns, to move the cursor on. The order of the tests matters,
 * since several constructs begin with the same character. Json and sql carry nothing from one
 * token to the next, while yaml keeps a state with the flow depth, what stands before the cursor
 * on its line, and the last failed key search.
 */
#include "ui/chat/markdown/code_grammars.h"

// Json, yaml and sql: data written as text, its keys, strings, numbers and
// literals.
namespace quillory::code_grammars {

namespace {

// ---------------------------------------------------------------- json

// A string, or a key when a colon follows it.
void jsonString(CodeScanner& sc, qsizetype start)
{
    // A line break also ends the string, so a missing quote does not colour the rest of the
    // document. An escape is stepped over as two characters, which keeps \" from closing the
    // string and may carry j past the end, hence the cap.
    qsizetype j = sc.i + 1;
    while (j < sc.n && sc.s[j] != u'"' && sc.s[j] != u'\n')
        j += sc.s[j] == u'\\' ? 2 : 1;
    sc.i = std::min(sc.n, j + 1);
    sc.put(start, sc.i, sc.at(sc.skipBlanks(sc.i, true)) == u':' ? K::attr : K::string);
}

void jsonNumber(CodeScanner& sc, qsizetype start)
{
    // The digits are measured without the sign, but the token begins at start and so includes it.
    const qsizetype digits = sc.s[start] == u'-' ? sc.i + 1 : sc.i;
    const qsizetype e = sc.numberEnd(digits, false);
    if (e > digits)
        sc.put(start, e, K::number);
    // Letters glued to the number are stepped over too, so that they are not read as a word of
    // their own.
    sc.i = std::max(e, sc.wordEnd(digits));
}

void jsonWord(CodeScanner& sc, qsizetype start)
{
    const qsizetype e = sc.wordEnd(sc.i);
    const QStringView w = sc.s.mid(start, e - start);
    // The whole word is compared, so nullable is no keyword; other words are passed without a
    // token.
    if (w == u"true" || w == u"false" || w == u"null")
        sc.put(start, e, K::keyword);
    sc.i = e;
}

} // namespace

void json(CodeScanner& sc)
{
    while (!sc.done()) {
        const char16_t c = sc.cur();
        const qsizetype start = sc.i;
        // cComment returns start when no comment opens there, which would leave the cursor in
        // place, so both openers are tested first.
        if (c == u'/' && (sc.next() == u'/' || sc.next() == u'*'))
            sc.i = cComment(sc, start, false);
        else if (c == u'"')
            jsonString(sc, start);
        else if ((c == u'-' && CodeScanner::isDigit(sc.next())) || (CodeScanner::isDigit(c) && sc.boundaryBefore(sc.i)))
            jsonNumber(sc, start);
        else if (CodeScanner::isAlpha(c))
            jsonWord(sc, start);
        else
            ++sc.i;
    }
}

namespace {

// ---------------------------------------------------------------- yaml

bool yamlTerminator(char16_t c, bool flow)
{
    // The u'\0' case stands for the end of the text: the loop in yamlPlain has no bound of its own
    // and stops there through it. The closing marks and the comma end a word only inside a flow
    // collection, so a,b is one word elsewhere.
    return c == u'\0' || CodeScanner::isSpace(c) || (flow && (c == u',' || c == u']' || c == u'}'));
}

// A number at k (a date and time, a hex number, a decimal); the end or k.
qsizetype yamlNumber(const CodeScanner& sc, qsizetype k)
{
    auto digits = [&](qsizetype j, int count) {
        for (int d = 0; d < count; ++d)
            if (!CodeScanner::isDigit(sc.at(j + d)))
                return false;
        return true;
    };
    // The date must be tried before the decimal below, which would stop after the year. In
    // 2024-01-31T10:20:30.5Z the date gives j = 10, the time adds 9 to make 19, the fraction leads
    // to 21 and the Z to 22.
    if (digits(k, 4) && sc.at(k + 4) == u'-' && digits(k + 5, 2) && sc.at(k + 7) == u'-' && digits(k + 8, 2)) {
        qsizetype j = k + 10;
        if ((sc.at(j) == u'T' || sc.at(j) == u't' || sc.at(j) == u' ') && digits(j + 1, 2) && sc.at(j + 3) == u':'
            && digits(j + 4, 2) && sc.at(j + 6) == u':' && digits(j + 7, 2)) {
            j += 9;
            if (sc.at(j) == u'.')
                while (CodeScanner::isDigit(sc.at(++j))) {
                }
            if (sc.at(j) == u'Z')
                ++j;
        }
        return j;
    }
    // Setting bit 0x20 folds A to F onto a to f. A bare 0x without digits is no number and returns
    // k.
    if (sc.at(k) == u'0' && sc.at(k + 1) == u'x') {
        qsizetype j = k + 2;
        while (CodeScanner::isDigit(sc.at(j)) || ((sc.at(j) | 0x20) >= u'a' && (sc.at(j) | 0x20) <= u'f'))
            ++j;
        return j > k + 2 ? j : k;
    }
    qsizetype j = k;
    if (sc.at(j) == u'-')
        ++j;
    const qsizetype digitsStart = j;
    while (CodeScanner::isDigit(sc.at(j)))
        ++j;
    // A point needs a digit on at least one side, so both 5. and .5 pass, but a lone point does
    // not.
    if (sc.at(j) == u'.' && (j > digitsStart || CodeScanner::isDigit(sc.at(j + 1)))) {
        ++j;
        while (CodeScanner::isDigit(sc.at(j)))
            ++j;
    }
    if (j == digitsStart || (j == digitsStart + 1 && sc.at(digitsStart) == u'.'))
        return k;
    // The exponent counts only when a digit follows, directly or after a sign. The step of 2
    // covers e5 as well as e+, and the loop takes the remaining digits.
    if ((sc.at(j) == u'e' || sc.at(j) == u'E')
        && (CodeScanner::isDigit(sc.at(j + 1)) || ((sc.at(j + 1) == u'+' || sc.at(j + 1) == u'-') && CodeScanner::isDigit(sc.at(j + 2))))) {
        j += 2;
        while (CodeScanner::isDigit(sc.at(j)))
            ++j;
    }
    return j;
}

// key: (a key may hold blanks and colons; the last colon before a blank ends it); the end or k.
// `noKeyBefore` keeps where the last search that found no key stopped: a
// word after that start and before that stop finds none either, so the words
// of a line of prose are not each searched to the line's end.
qsizetype yamlKeyEnd(const CodeScanner& sc, qsizetype k, qsizetype& noKeyBefore)
{
    qsizetype j = k;
    qsizetype end = k;
    if (sc.at(k) == u'"' || sc.at(k) == u'\'') {
        const char16_t q = sc.s[k].unicode();
        for (j = k + 1; j < sc.n && sc.s[j] != q && sc.s[j] != u'\n'; ++j) {
        }
        // A quoted key needs its colon right after the closing quote, and the end returned
        // includes that colon. Otherwise k tells the caller to try it as a string.
        return sc.at(j) == q && sc.at(j + 1) == u':' && yamlTerminator(sc.at(j + 2), false) ? j + 2 : k;
    }
    if (!CodeScanner::isWord(sc.at(k)) || k < noKeyBefore)
        return k;
    for (; j < sc.n; ++j) {
        const char16_t c = sc.s[j].unicode();
        // A colon inside a word does not end the key, and the search goes on after one that does:
        // a b: c:d gives 4, as the second colon has no blank behind it.
        if (c == u':' && (sc.at(j + 1) == u' ' || sc.at(j + 1) == u'\t' || sc.at(j + 1) == u'\n' || j + 1 == sc.n))
            end = j + 1;
        else if (!(CodeScanner::isWord(c) || c == u' ' || c == u':' || c == u'(' || c == u')' || c == u'.'
                   || c == u'/' || c == u'-'))
            break;
    }
    // For the line "some prose here" the search stops at 15, so the words at 5 and 11 return at
    // once. This holds because a search from a later word would pass the same colons and stop at
    // the same place.
    if (end == k)
        noKeyBefore = j;
    return end;
}

// What stands before a position on its line, followed forward as the
// scanner goes (positions never go back), so that no token looks back over
// its line: only blanks, or only blanks and bullets.
class YamlLinePrefix {
public:
    explicit YamlLinePrefix(const CodeScanner& sc) : sc_(sc) {}

    void moveTo(qsizetype k)
    {
        // The character at k itself is not counted. at_ only moves forward, so the whole document
        // costs one pass, and asking about an earlier position would give the answer for a later
        // one.
        for (; at_ < k && at_ < sc_.n; ++at_) {
            const char16_t c = sc_.s[at_].unicode();
            if (c == u'\n') {
                blanks_ = bullets_ = true;
                continue;
            }
            if (!CodeScanner::isBlank(c))
                blanks_ = false;
            if (!CodeScanner::isBlank(c) && c != u'-')
                bullets_ = false;
        }
    }
    bool onlyBlanks() const { return blanks_; }
    bool onlyBullets() const { return bullets_; }

private:
    const CodeScanner& sc_;
    qsizetype at_ = 0;
    bool blanks_ = true;
    bool bullets_ = true;
};

struct YamlState {
    explicit YamlState(const CodeScanner& sc) : prefix(sc) {}

    int flow = 0; // the depth of [...] and {...}
    YamlLinePrefix prefix;
    // Kept for the whole document, as yamlKeyEnd both reads and updates it; 0 lets the first word
    // be searched.
    qsizetype noKeyBefore = 0;
};

// The marks of the document's structure: ---, a bullet at the start of the
// line or after another, the brackets and commas of a flow collection.
bool yamlStructure(CodeScanner& sc, qsizetype start, YamlState& state)
{
    const char16_t c = sc.s[start].unicode();
    // The marker must fill the rest of its line and have no space before it, so an indented --- is
    // not taken here.
    if (state.prefix.onlyBlanks() && sc.here(QLatin1StringView("---")) && sc.lineEnd(start) == start + 3
        && sc.at(start - 1) != u' ') {
        sc.i = start + 3;
        sc.put(start, sc.i, K::meta);
        return true;
    }
    // In "- - a" the second dash counts too, as only blanks and dashes stand before it. The
    // terminator test keeps -5 and -x out.
    if (c == u'-' && yamlTerminator(sc.next(), false) && !state.flow && state.prefix.onlyBullets()) {
        sc.put(start, start + 1, K::bullet);
        sc.i = start + 1;
        return true;
    }
    // The test of state.flow comes first, so the depth cannot fall below zero on a stray closing
    // bracket.
    if (state.flow && (c == u',' || c == u']' || c == u'}')) {
        if (c != u',')
            --state.flow;
        ++sc.i;
        return true;
    }
    if (c == u'[' || c == u'{') {
        ++state.flow;
        ++sc.i;
        return true;
    }
    return false;
}

// A block scalar after | or > at start: the lines indented as the first
// one; their end, or start when none follow.
qsizetype yamlBlockScalarEnd(const CodeScanner& sc, qsizetype start)
{
    qsizetype j = start + 1;
    if (CodeScanner::isDigit(sc.at(j)) && sc.at(j) != u'0')
        ++j;
    if (sc.at(j) == u'+' || sc.at(j) == u'-')
        ++j;
    while (sc.at(j) == u' ')
        ++j;
    // Only a size digit, a + or - and spaces may follow the mark on its line; with other text
    // there, this is no block scalar.
    if (sc.at(j) != u'\n')
        return start;
    const qsizetype line = j + 1;
    qsizetype indent = 0;
    while (sc.at(line + indent) == u' ')
        ++indent;
    // The first line sets the indentation, so it must be indented and hold text.
    if (indent == 0 || sc.at(line + indent) == u'\n' || line + indent >= sc.n)
        return start;
    qsizetype end = line;
    while (end < sc.n) {
        qsizetype spaces = 0;
        // Counting stops at indent, so deeper lines stay in the scalar. For a | at 0 followed by
        // lines "  a", "    b" and "c", line is 2, indent is 2, end goes to 6 and then 12, and c
        // ends it.
        while (spaces < indent && sc.at(end + spaces) == u' ')
            ++spaces;
        if (spaces < indent || sc.at(end + spaces) == u'\n' || end + spaces >= sc.n)
            break;
        end = std::min(sc.n, sc.lineEnd(end) + 1);
    }
    return end;
}

const Words& yamlLiterals()
{
    // Built on the first call and shared by later ones, so the table is not made anew for each
    // word.
    static const Words literals({{K::literal, "true false yes no null True False Yes No Null TRUE FALSE YES NO NULL"}});
    return literals;
}

// A plain word from start to wordEnd: the numbers it begins with (a
// version's parts each), the rest as a string.
void yamlNumbersAndText(CodeScanner& sc, qsizetype start, qsizetype wordEnd)
{
    qsizetype j = start;
    while (j < wordEnd) {
        const qsizetype e = yamlNumber(sc, j);
        // A number counts only if the word ends there or a colon or point follows, so 10px is all
        // string. 1.2.3 gives 1.2 and then .3, while 8080:80 gives the number 8080 and the string
        // :80. When the number reaches wordEnd, the put below gets an empty range.
        if (e > j && (e == wordEnd || sc.at(e) == u':' || sc.at(e) == u'.')) {
            sc.put(j, e, K::number);
            j = e;
            if (sc.at(j) == u'.')
                continue;
        }
        sc.put(j, wordEnd, K::string);
        break;
    }
}

// A plain word: an anchor, an alias, a tag, a number, a literal or text.
void yamlPlain(CodeScanner& sc, qsizetype start, bool flow)
{
    const char16_t c = sc.s[start].unicode();
    qsizetype wordEnd = start;
    while (!yamlTerminator(sc.at(wordEnd), flow))
        ++wordEnd;
    // Set before the cases below, so each return leaves the cursor behind the word.
    sc.i = wordEnd;
    // Word characters must fill the rest, so *.txt and a lone & stay text.
    if ((c == u'&' || c == u'*') && wordEnd > start + 1 && sc.wordEnd(start + 1) == wordEnd) {
        sc.put(start, wordEnd, K::meta);
        return;
    }
    if (c == u'!') {
        sc.put(start, wordEnd, K::type);
        return;
    }
    if (yamlLiterals().find(sc.s.mid(start, wordEnd - start))) {
        sc.put(start, wordEnd, K::literal);
        return;
    }
    yamlNumbersAndText(sc, start, wordEnd);
}

} // namespace

void yaml(CodeScanner& sc)
{
    YamlState state(sc);
    while (!sc.done()) {
        const char16_t c = sc.cur();
        const qsizetype start = sc.i;
        if (CodeScanner::isSpace(c)) {
            ++sc.i;
            continue;
        }
        // A # right after other text opens no comment.
        if (c == u'#' && (start == 0 || CodeScanner::isSpace(sc.at(start - 1)))) {
            sc.i = lineComment(sc, start);
            continue;
        }
        // This catches up over everything passed since the last call, so the branches above need
        // not call it. It must run before yamlStructure, which asks what stands before start.
        state.prefix.moveTo(start);
        if (yamlStructure(sc, start, state))
            continue;
        // Keys come before strings and plain words, since a key may begin with a quote or look
        // like either until its colon is found.
        const qsizetype key = yamlKeyEnd(sc, start, state.noKeyBefore);
        if (key > start) {
            sc.put(start, key, K::attr);
            sc.i = key;
            continue;
        }
        // Only a quote at the start of a token opens a string; the apostrophe in don't is taken by
        // yamlPlain with its word.
        if (c == u'"' || c == u'\'') {
            sc.i = c == u'"' ? quoted(sc, start) : doubledQuoteString(sc, start);
            continue;
        }
        // Without indented lines after it, the mark falls through to yamlPlain and is coloured as
        // text.
        if ((c == u'|' || c == u'>') && !state.flow) {
            const qsizetype end = yamlBlockScalarEnd(sc, start);
            if (end > start) {
                sc.put(start, end, K::string);
                sc.i = end;
                continue;
            }
        }
        yamlPlain(sc, start, state.flow);
    }
}

namespace {

// ---------------------------------------------------------------- sql

const Words& sqlWords()
{
    // The last argument folds case, so the lists are stored in lower case. The table is built
    // once, on the first call.
    static const Words words(
        {
            {K::keyword,
             "add all allocate alter and any are array as asc asensitive asymmetric at atomic authorization begin "
             "between both by call called cardinality cascaded case character_length char_length check close collate "
             "collation column commit condition connect constraint convert copy corresponding create cross cube "
             "current current_row cursor cycle day deallocate declare default delete desc describe disconnect distinct "
             "double drop dynamic each else empty end equals escape every except exec execute exists external fetch "
             "filter first for foreign frame_row free from full function fusion get global grant group grouping groups "
             "having hold hour identity in indicator initial inner inout insensitive insert intersect intersection into "
             "is join language large last lateral leading left like like_regex local match member merge method minute "
             "modifies month natural new no none normalize not null occurrences_regex octet_length of offset old on "
             "only open or order out outer over overlaps overlay parameter partition percent period portion precedes "
             "precision prepare primary procedure range reads recursive ref references referencing release result "
             "return returns revoke right rollback rollup rows running savepoint scroll search second select set show "
             "similar skip some sql start succeeds symmetric system table tablesample then timezone_hour to trailing "
             "trigger truncate uescape union unique update user using value values view when whenever where window "
             "with within without year"},
            {K::type,
             "bigint binary blob boolean char character date dec decimal float int integer interval national nchar "
             "nclob numeric real row smallint time timestamp varbinary varchar varying"},
            {K::builtIn,
             "current_catalog current_date current_path current_role current_schema current_time current_timestamp "
             "current_user localtime localtimestamp session_user system_user"},
            {K::literal, "false true unknown"},
        },
        true);
    return words;
}

const Words& sqlFunctions()
{
    // These names are kept apart from sqlWords because they count only before a parenthesis:
    // count(*) is coloured, while a column named count stays plain.
    static const Words words(
        {{K::builtIn,
          "abs array_agg avg cast ceil ceiling coalesce corr count covar_pop covar_samp cume_dist dense_rank deref "
          "element exp extract first_value floor json_array lag last_value lead ln lower max min mod nth_value ntile "
          "nullif percent_rank percentile_cont percentile_disc position position_regex power rank regr_avgx "
          "row_number substring sum translate treat trim trim_array upper var_pop var_samp width_bucket"}},
        true);
    return words;
}

// A word: a function where a parenthesis follows, a word of the tables
// (PRIMARY KEY and FOREIGN KEY as one), or a name.
void sqlWord(CodeScanner& sc, qsizetype start, const Words& words, const Words& functions)
{
    const qsizetype e = sc.wordEnd(start);
    sc.i = e;
    const QStringView w = sc.s.mid(start, e - start);
    // A word missing from the functions still goes on to the general table, which is how
    // varchar(20) gets its type colour.
    if (sc.at(sc.skipBlanks(e)) == u'(')
        if (const auto kind = functions.find(w)) {
            sc.put(start, e, *kind);
            return;
        }
    const auto kind = words.find(w);
    if (!kind)
        return;
    sc.put(start, e, *kind);
    // The word key is in neither table, so it is coloured only here, after primary or foreign. The
    // test behind it keeps a longer word such as keys out, and the cursor moves past both words.
    const qsizetype key = sc.skipBlanks(e, true);
    if ((w.compare(u"primary", Qt::CaseInsensitive) == 0 || w.compare(u"foreign", Qt::CaseInsensitive) == 0)
        && sc.s.mid(key, 3).compare(u"key", Qt::CaseInsensitive) == 0 && !CodeScanner::isWord(sc.at(key + 3))) {
        sc.put(key, key + 3, K::keyword);
        sc.i = key + 3;
    }
}

} // namespace

void sql(CodeScanner& sc)
{
    const Words& words = sqlWords();
    const Words& functions = sqlFunctions();
    while (!sc.done()) {
        const char16_t c = sc.cur();
        const qsizetype start = sc.i;
        if (c == u'-' && sc.next() == u'-') {
            sc.i = lineComment(sc, start);
        } else if (c == u'/' && sc.next() == u'*') {
            sc.i = cComment(sc, start, false);
        } else if (c == u'\'') {
            sc.i = doubledQuoteString(sc, start);
        } else if (c == u'"' || c == u'`') {
            // The name gets no token, but it must be skipped whole, or words and quotes inside it
            // would be coloured. Without a closing mark it runs to the end.
            const qsizetype close = sc.s.indexOf(QChar(c), start + 1);
            sc.i = close < 0 ? sc.n : close + 1; // a quoted name
        } else if (numberStarts(sc, start)) {
            plainNumber(sc, start);
        } else if (CodeScanner::isAlpha(c) || c == u'_') {
            sqlWord(sc, start, words, functions);
        } else if (CodeScanner::isWord(c)) {
            // Takes word characters that start neither a number nor a name in one step, so that
            // letters behind them are not looked up as a separate word.
            sc.i = sc.wordEnd(start);
        } else {
            ++sc.i;
        }
    }
}

} // namespace quillory::code_grammars

#include "ui/chat/markdown/code_highlighter.h"

#include <QHash>
#include <QRegularExpression>

#include <functional>
#include <map>

namespace quillory {

namespace {

using K = CodeTokenKind;

// One alternative of a grammar's pattern (no capturing groups of its own).
struct Rule {
    enum class Action { token, word, tag, link };
    QString pattern;
    Action action = Action::token;
    CodeTokenKind kind = K::string;
};

struct Grammar {
    QRegularExpression pattern;
    std::vector<Rule> rules;
    QHash<QString, CodeTokenKind> words;
    QStringList titleAfter; // keywords whose next word is a function's name
    QStringList classAfter; // keywords whose next word is a type's name
    bool caseInsensitive = false;
};

Rule token(const char* pattern, CodeTokenKind kind)
{
    return Rule{QString::fromUtf8(pattern), Rule::Action::token, kind};
}

Rule word(const char* pattern = "[A-Za-z_$][\\w$]*")
{
    return Rule{QString::fromUtf8(pattern), Rule::Action::word, K::keyword};
}

void addWords(Grammar& g, CodeTokenKind kind, const char* list)
{
    for (const QString& w : QString::fromLatin1(list).split(u' ', Qt::SkipEmptyParts))
        g.words.insert(g.caseInsensitive ? w.toLower() : w, kind);
}

Grammar finish(Grammar g)
{
    QString combined;
    for (const Rule& r : g.rules) {
        if (!combined.isEmpty())
            combined += u'|';
        combined += u'(' + r.pattern + u')';
    }
    auto options = QRegularExpression::MultilineOption | QRegularExpression::UseUnicodePropertiesOption;
    if (g.caseInsensitive)
        options |= QRegularExpression::CaseInsensitiveOption;
    g.pattern = QRegularExpression(combined, options);
    g.pattern.optimize();
    return g;
}

const char* const kNumber = "\\b(?:0[xX][0-9a-fA-F_]+|0[bB][01_]+|0[oO][0-7_]+|\\d[\\d_]*(?:\\.\\d+)?(?:[eE][+-]?\\d+)?)\\b";
const char* const kDoubleQuoted = "\"(?:[^\"\\\\\\n]|\\\\.)*\"";
const char* const kSingleQuoted = "'(?:[^'\\\\\\n]|\\\\.)*'";
const char* const kCComments = "//[^\\n]*|/\\*[\\s\\S]*?\\*/";

Grammar json()
{
    Grammar g;
    g.rules = {token(kCComments, K::comment), token("\"(?:[^\"\\\\\\n]|\\\\.)*\"(?=\\s*:)", K::attr),
               token(kDoubleQuoted, K::string), token("-?\\b\\d+(?:\\.\\d+)?(?:[eE][+-]?\\d+)?\\b", K::number),
               word("[A-Za-z_]\\w*")};
    addWords(g, K::literal, "true false null");
    return finish(std::move(g));
}

Grammar python()
{
    Grammar g;
    g.rules = {token("#[^\\n]*", K::comment),
               token("\\b[rRbBuUfF]{0,2}(?:\"\"\"[\\s\\S]*?\"\"\"|'''[\\s\\S]*?'''|\"(?:[^\"\\\\\\n]|\\\\.)*\"|'(?:[^'\\\\\\n]|\\\\.)*')"
                     "|(?:\"\"\"[\\s\\S]*?\"\"\"|'''[\\s\\S]*?''')",
                     K::string),
               token("^[ \\t]*\\K@[\\w.]+", K::meta), token(kNumber, K::number), word("[A-Za-z_]\\w*")};
    addWords(g, K::keyword,
             "and as assert async await break class continue def del elif else except finally for from global if "
             "import in is lambda nonlocal not or pass raise return try while with yield match case");
    addWords(g, K::literal, "True False None Ellipsis NotImplemented");
    addWords(g, K::builtIn,
             "print len range int str float bool list dict set tuple bytes open super isinstance issubclass "
             "enumerate zip map filter sorted reversed min max sum abs any all round type object input iter next "
             "getattr setattr hasattr callable repr format hash id vars dir help Exception ValueError TypeError "
             "KeyError IndexError RuntimeError StopIteration");
    g.titleAfter = {QStringLiteral("def")};
    g.classAfter = {QStringLiteral("class")};
    return finish(std::move(g));
}

Grammar javascript()
{
    Grammar g;
    g.rules = {token(kCComments, K::comment), token(kDoubleQuoted, K::string), token(kSingleQuoted, K::string),
               token("`(?:[^`\\\\]|\\\\[\\s\\S])*`", K::string),
               token("\\b(?:0[xX][0-9a-fA-F_]+|0[bB][01_]+|0[oO][0-7_]+|\\d[\\d_]*(?:\\.\\d+)?(?:[eE][+-]?\\d+)?n?)\\b", K::number),
               word()};
    addWords(g, K::keyword,
             "var let const function return if else for while do switch case default break continue new delete "
             "typeof instanceof in of try catch finally throw class extends super import export from as async await "
             "yield static get set void with debugger this");
    addWords(g, K::literal, "true false null undefined NaN Infinity");
    addWords(g, K::builtIn,
             "console window document globalThis Math JSON Object Array String Number Boolean Symbol BigInt Promise "
             "Map Set WeakMap WeakSet Date RegExp Error TypeError parseInt parseFloat isNaN require module exports "
             "process setTimeout setInterval clearTimeout clearInterval fetch");
    g.titleAfter = {QStringLiteral("function")};
    g.classAfter = {QStringLiteral("class"), QStringLiteral("extends")};
    return finish(std::move(g));
}

Grammar dart()
{
    Grammar g;
    g.rules = {token(kCComments, K::comment),
               token("r?(?:'''[\\s\\S]*?'''|\"\"\"[\\s\\S]*?\"\"\"|\"(?:[^\"\\\\\\n]|\\\\.)*\"|'(?:[^'\\\\\\n]|\\\\.)*')", K::string),
               token("@\\w+", K::meta), token(kNumber, K::number), word()};
    addWords(g, K::keyword,
             "abstract as assert async await break case catch class const continue covariant default deferred do "
             "else enum export extends extension external factory final finally for get hide if implements import "
             "in interface is late library mixin new on operator part required rethrow return sealed set show static "
             "super switch sync this throw try typedef var while with yield base");
    addWords(g, K::literal, "true false null");
    addWords(g, K::builtIn,
             "print int double num String bool List Map Set Iterable Future Stream Object dynamic void Never Null "
             "Function Duration DateTime Uri RegExp StringBuffer Symbol Type Comparable");
    g.classAfter = {QStringLiteral("class"), QStringLiteral("extends"), QStringLiteral("implements"),
                    QStringLiteral("with"), QStringLiteral("mixin"), QStringLiteral("enum")};
    return finish(std::move(g));
}

Grammar yaml()
{
    Grammar g;
    g.rules = {token("(?<![^\\s])#[^\\n]*", K::comment), token("^(?:---|\\.\\.\\.)(?=\\s|$)|^%[^\\n]*", K::meta),
               token("^[ \\t]*(?:-[ \\t]+)*\\K(?:\"(?:[^\"\\\\\\n]|\\\\.)*\"|'[^'\\n]*'|[^\\s#:'\"\\-][^#:\\n]*?)(?=[ \\t]*:(?:[ \\t]|$))", K::attr),
               token("^[ \\t]*\\K-(?=[ \\t]|$)", K::bullet), token(kDoubleQuoted, K::string),
               token("'(?:[^'\\n]|'')*'", K::string), token("[&*][\\w-]+", K::symbol), token("!!?[\\w/-]*", K::type),
               token("(?<![\\w.-])[-+]?(?:\\d[\\d_]*(?:\\.\\d+)?(?:[eE][+-]?\\d+)?|0x[0-9a-fA-F]+)(?![\\w.-])", K::number),
               word("[A-Za-z_~][\\w-]*")};
    addWords(g, K::literal, "true false yes no null on off True False Yes No Null TRUE FALSE NULL ~");
    return finish(std::move(g));
}

Grammar bash()
{
    Grammar g;
    g.rules = {token("^#![^\\n]*", K::meta), token("(?<![\\w$#{])#[^\\n]*", K::comment),
               token("\"(?:[^\"\\\\]|\\\\[\\s\\S])*\"", K::string), token("'[^']*'", K::string),
               token("\\$\\{[^}\\n]*\\}|\\$\\(\\(?|\\$[\\w@#?$!*-]", K::variable), token("\\b\\d+\\b", K::number),
               word("[A-Za-z_][\\w-]*")};
    addWords(g, K::keyword,
             "if then else elif fi for while in do done case esac function select until return break continue "
             "time coproc");
    addWords(g, K::literal, "true false");
    addWords(g, K::builtIn,
             "echo cd pwd ls cat grep sed awk printf read test export local declare readonly shift source alias "
             "unset set exit exec eval trap wait kill mkdir rm cp mv chmod chown touch find sort head tail cut tr xargs "
             "curl wget git sudo apt npm node python3 pip tar ssh make");
    g.titleAfter = {QStringLiteral("function")};
    return finish(std::move(g));
}

Grammar sql()
{
    Grammar g;
    g.caseInsensitive = true;
    g.rules = {token("--[^\\n]*|/\\*[\\s\\S]*?\\*/", K::comment), token("'(?:[^']|'')*'", K::string),
               token("\\b\\d+(?:\\.\\d+)?(?:e[+-]?\\d+)?\\b", K::number), word("[A-Za-z_][\\w$]*")};
    addWords(g, K::keyword,
             "select from where and or not insert into values update set delete create table drop alter add column "
             "primary key foreign references index view join inner left right outer full cross on as group by order "
             "having limit offset union all distinct case when then else end is like ilike in between exists with "
             "returning default constraint unique check cascade begin commit rollback transaction grant revoke asc "
             "desc if replace database schema trigger procedure function returns declare over partition fetch "
             "next rows only truncate merge using");
    addWords(g, K::literal, "true false null");
    addWords(g, K::type,
             "int integer smallint bigint serial varchar char text date time timestamp boolean bool numeric decimal "
             "float real double precision blob json jsonb uuid");
    addWords(g, K::builtIn, "count sum avg min max coalesce nullif now cast lower upper length substring trim round abs");
    return finish(std::move(g));
}

Grammar xml()
{
    Grammar g;
    g.rules = {token("<!--[\\s\\S]*?-->", K::comment), token("<!\\[CDATA\\[[\\s\\S]*?\\]\\]>", K::string),
               token("<\\?[\\s\\S]*?\\?>|<![A-Za-z][^>]*>", K::meta),
               Rule{QStringLiteral("</?[A-Za-z_][\\w:.-]*(?:[^<>\"']|\"[^\"]*\"|'[^']*')*>?"), Rule::Action::tag, K::name},
               token("&(?:[A-Za-z][\\w]*|#\\d+|#x[0-9a-fA-F]+);", K::symbol)};
    return finish(std::move(g));
}

Grammar markdown()
{
    Grammar g;
    g.rules = {token("^```[^\\n]*\\n[\\s\\S]*?^```[ \\t]*$", K::string), token("^#{1,6}[ \\t][^\\n]*", K::section),
               token("^[ \\t]*\\K>[^\\n]*", K::quote), token("^[ \\t]*\\K(?:[*+-]|\\d{1,9}[.)])(?=[ \\t])", K::bullet),
               token("`[^`\\n]+`", K::string), token("\\*\\*[^*\\n]+\\*\\*|__[^_\\n]+__", K::strong),
               token("\\*[^*\\n]+\\*|(?<!\\w)_[^_\\n]+_(?!\\w)", K::emphasis),
               Rule{QStringLiteral("!?\\[[^\\]\\n]*\\]\\([^)\\n]*\\)"), Rule::Action::link, K::link},
               token("<https?://[^>\\s]+>", K::link)};
    return finish(std::move(g));
}

const std::map<QString, Grammar>& grammars()
{
    static const std::map<QString, Grammar> all = [] {
        std::map<QString, Grammar> m;
        m.emplace(QStringLiteral("json"), json());
        m.emplace(QStringLiteral("dart"), dart());
        m.emplace(QStringLiteral("python"), python());
        m.emplace(QStringLiteral("yaml"), yaml());
        m.emplace(QStringLiteral("bash"), bash());
        m.emplace(QStringLiteral("javascript"), javascript());
        m.emplace(QStringLiteral("sql"), sql());
        m.emplace(QStringLiteral("xml"), xml());
        m.emplace(QStringLiteral("markdown"), markdown());
        return m;
    }();
    return all;
}

void tagTokens(QStringView code, qsizetype start, qsizetype length, std::vector<CodeToken>& out)
{
    const QStringView tag = code.mid(start, length);
    qsizetype i = tag.startsWith(u"</") ? 2 : 1;
    const qsizetype nameStart = i;
    while (i < tag.size() && !tag[i].isSpace() && tag[i] != u'>' && tag[i] != u'/')
        ++i;
    if (i > nameStart)
        out.push_back({start + nameStart, i - nameStart, K::name});
    while (i < tag.size()) {
        const QChar c = tag[i];
        if (c == u'"' || c == u'\'') {
            const qsizetype close = tag.indexOf(c, i + 1);
            const qsizetype end = close < 0 ? tag.size() : close + 1;
            out.push_back({start + i, end - i, K::string});
            i = end;
        } else if (c.isLetter() || c == u'_' || c == u':') {
            const qsizetype a = i;
            while (i < tag.size() && (tag[i].isLetterOrNumber() || tag[i] == u'_' || tag[i] == u':' || tag[i] == u'.'
                                      || tag[i] == u'-'))
                ++i;
            out.push_back({start + a, i - a, K::attr});
        } else {
            ++i;
        }
    }
}

} // namespace

QString CodeHighlighter::mapLanguage(const QString& written)
{
    static const QHash<QString, QString> aliases{
        {QStringLiteral("py"), QStringLiteral("python")},   {QStringLiteral("js"), QStringLiteral("javascript")},
        {QStringLiteral("ts"), QStringLiteral("javascript")}, {QStringLiteral("sh"), QStringLiteral("bash")},
        {QStringLiteral("shell"), QStringLiteral("bash")},  {QStringLiteral("yml"), QStringLiteral("yaml")},
        {QStringLiteral("html"), QStringLiteral("xml")},    {QStringLiteral("md"), QStringLiteral("markdown")},
    };
    const QString lower = written.toLower();
    return aliases.value(lower, lower);
}

bool CodeHighlighter::isRegistered(const QString& language)
{
    return grammars().count(language) > 0;
}

std::optional<std::vector<CodeToken>> CodeHighlighter::highlight(QStringView code, const QString& language)
{
    const auto found = grammars().find(language);
    if (found == grammars().end())
        return std::nullopt;
    const Grammar& g = found->second;
    std::vector<CodeToken> out;
    enum class Pending { none, title, type } pending = Pending::none;
    qsizetype lastEnd = 0;
    for (auto it = g.pattern.globalMatch(code); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        const qsizetype start = m.capturedStart(0);
        const qsizetype length = m.capturedLength(0);
        if (length == 0)
            continue;
        // Only blanks may stand between a keyword and the name it introduces.
        if (!code.mid(lastEnd, start - lastEnd).trimmed().isEmpty())
            pending = Pending::none;
        lastEnd = start + length;
        std::size_t rule = 0;
        while (rule < g.rules.size() && m.capturedStart(int(rule) + 1) < 0)
            ++rule;
        if (rule >= g.rules.size())
            continue;
        const Rule& r = g.rules[rule];
        switch (r.action) {
        case Rule::Action::token:
            out.push_back({start, length, r.kind});
            pending = Pending::none;
            break;
        case Rule::Action::word: {
            const QString w = m.captured(0);
            const auto hit = g.words.constFind(g.caseInsensitive ? w.toLower() : w);
            if (hit != g.words.constEnd()) {
                out.push_back({start, length, *hit});
                pending = g.titleAfter.contains(w) ? Pending::title : g.classAfter.contains(w) ? Pending::type : Pending::none;
            } else {
                if (pending == Pending::title)
                    out.push_back({start, length, K::title});
                else if (pending == Pending::type)
                    out.push_back({start, length, K::titleClass});
                pending = Pending::none;
            }
            break;
        }
        case Rule::Action::tag:
            tagTokens(code, start, length, out);
            pending = Pending::none;
            break;
        case Rule::Action::link: {
            const qsizetype close = code.mid(start, length).indexOf(u"](");
            out.push_back({start, close + 1, K::string});
            out.push_back({start + close + 1, length - close - 1, K::link});
            pending = Pending::none;
            break;
        }
        }
    }
    return out;
}

} // namespace quillory

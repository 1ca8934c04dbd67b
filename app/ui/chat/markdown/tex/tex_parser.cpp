#include "ui/chat/markdown/tex/tex_parser.h"

#include "ui/chat/markdown/tex/tex_symbols.h"

#include <QHash>

namespace quillory {

namespace {

// Deeper nesting than this is no formula anyone writes; refusing it keeps
// the recursion of the parser and the typesetter short.
constexpr int kMaxDepth = 40;
constexpr qsizetype kMaxLength = 20000;

[[noreturn]] void fail(const char* what)
{
    throw TexError(what);
}

bool isLetter(char32_t c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

TexAtom spaceAtom(double em)
{
    TexAtom a;
    a.kind = TexAtom::Kind::space;
    a.em = em;
    return a;
}

TexAtom groupAtom(TexList body, TexClass cls = TexClass::ord)
{
    TexAtom a;
    a.kind = TexAtom::Kind::group;
    a.cls = cls;
    a.body = std::move(body);
    return a;
}

const QHash<QString, double>& spaces()
{
    static const QHash<QString, double> map{
        {QStringLiteral(","), 3.0 / 18},        {QStringLiteral("thinspace"), 3.0 / 18},
        {QStringLiteral(":"), 4.0 / 18},        {QStringLiteral(">"), 4.0 / 18},
        {QStringLiteral("medspace"), 4.0 / 18}, {QStringLiteral(";"), 5.0 / 18},
        {QStringLiteral("thickspace"), 5.0 / 18}, {QStringLiteral("!"), -3.0 / 18},
        {QStringLiteral("negthinspace"), -3.0 / 18}, {QStringLiteral("negmedspace"), -4.0 / 18},
        {QStringLiteral("negthickspace"), -5.0 / 18}, {QStringLiteral("quad"), 1.0},
        {QStringLiteral("qquad"), 2.0},         {QStringLiteral(" "), 0.333},
        {QStringLiteral("enspace"), 0.5},       {QStringLiteral("space"), 0.333},
        {QStringLiteral("nobreakspace"), 0.333},
    };
    return map;
}

// The face a math alphabet gives a character, or none to keep the default.
std::optional<TexFace> alphabetFace(TexFace alphabet, char32_t c)
{
    const bool letter = isLetter(c);
    const bool digit = c >= '0' && c <= '9';
    const bool upper = c >= 'A' && c <= 'Z';
    switch (alphabet) {
    case TexFace::main:
    case TexFace::mainBold:
    case TexFace::mainItalic:
    case TexFace::sansSerif:
    case TexFace::typewriter:
    case TexFace::fraktur:
    case TexFace::mathItalic:
        return letter || digit ? std::optional<TexFace>(alphabet) : std::nullopt;
    case TexFace::mathBoldItalic:
        return letter ? std::optional<TexFace>(alphabet) : digit ? std::optional<TexFace>(TexFace::mainBold) : std::nullopt;
    case TexFace::ams:
    case TexFace::caligraphic:
    case TexFace::script:
        return upper ? std::optional<TexFace>(alphabet) : letter || digit ? std::optional<TexFace>(TexFace::main) : std::nullopt;
    default:
        return std::nullopt;
    }
}

const QHash<QString, TexFace>& alphabets()
{
    static const QHash<QString, TexFace> map{
        {QStringLiteral("mathrm"), TexFace::main},        {QStringLiteral("mathup"), TexFace::main},
        {QStringLiteral("mathbf"), TexFace::mainBold},    {QStringLiteral("mathit"), TexFace::mainItalic},
        {QStringLiteral("mathbb"), TexFace::ams},         {QStringLiteral("mathcal"), TexFace::caligraphic},
        {QStringLiteral("mathfrak"), TexFace::fraktur},   {QStringLiteral("mathscr"), TexFace::script},
        {QStringLiteral("mathsf"), TexFace::sansSerif},   {QStringLiteral("mathtt"), TexFace::typewriter},
        {QStringLiteral("boldsymbol"), TexFace::mathBoldItalic}, {QStringLiteral("bm"), TexFace::mathBoldItalic},
        {QStringLiteral("mathnormal"), TexFace::mathItalic},
    };
    return map;
}

const QHash<QString, TexFace>& textCommands()
{
    static const QHash<QString, TexFace> map{
        {QStringLiteral("text"), TexFace::main},       {QStringLiteral("textrm"), TexFace::main},
        {QStringLiteral("mbox"), TexFace::main},       {QStringLiteral("hbox"), TexFace::main},
        {QStringLiteral("textnormal"), TexFace::main}, {QStringLiteral("textup"), TexFace::main},
        {QStringLiteral("textbf"), TexFace::mainBold}, {QStringLiteral("textit"), TexFace::mainItalic},
        {QStringLiteral("emph"), TexFace::mainItalic}, {QStringLiteral("textsf"), TexFace::sansSerif},
        {QStringLiteral("texttt"), TexFace::typewriter},
    };
    return map;
}

// \text keeps its blanks and knows only the escapes of special characters.
QString textContent(const QString& raw)
{
    QString out;
    for (qsizetype i = 0; i < raw.size(); ++i) {
        const QChar c = raw[i];
        if (c == u'~') {
            out += QChar(0xA0);
        } else if (c == u'\\') {
            if (i + 1 >= raw.size())
                fail("a backslash ends the text");
            const QChar n = raw[++i];
            if (QStringLiteral("{}%$&#_ ").contains(n))
                out += n;
            else if (n == u'\\')
                fail("a line break inside text");
            else
                fail("a command inside text");
        } else if (c == u'$' || c == u'{' || c == u'}') {
            fail("math or a group inside text");
        } else {
            out += c;
        }
    }
    return out;
}

} // namespace

TexList TexParser::parse(QStringView source)
{
    if (source.size() > kMaxLength)
        fail("formula too long");
    TexParser p(source);
    TexList first = p.parseList(Stop::none);
    if (p.atEnd())
        return first;
    // "\\" at the top of a display formula: rows set one under the other.
    return p.parseRowsAtTop(std::move(first));
}

TexList TexParser::parseRowsAtTop(TexList first)
{
    TexAtom array;
    array.kind = TexAtom::Kind::array;
    array.columns = QStringLiteral("c");
    array.aligned = false;
    array.rows.push_back({std::move(first)});
    while (!atEnd()) {
        next(); // the "\\"
        parseOptional();
        TexList row = parseList(Stop::none);
        array.rows.push_back({std::move(row)});
    }
    if (array.rows.back().front().empty())
        array.rows.pop_back();
    array.style = TexStyle::display;
    TexList out;
    out.push_back(std::move(array));
    return out;
}

void TexParser::skipSpace()
{
    while (pos_ < src_.size()) {
        const QChar c = src_[pos_];
        if (c.isSpace()) {
            ++pos_;
        } else if (c == u'%') {
            while (pos_ < src_.size() && src_[pos_] != u'\n')
                ++pos_;
        } else {
            break;
        }
    }
}

bool TexParser::atEnd()
{
    skipSpace();
    return pos_ >= src_.size();
}

TexParser::Token TexParser::peek()
{
    const qsizetype saved = pos_;
    Token t = next();
    pos_ = saved;
    return t;
}

TexParser::Token TexParser::next()
{
    skipSpace();
    Token t;
    t.at = pos_;
    if (pos_ >= src_.size())
        return t;
    const QChar c = src_[pos_];
    if (c == u'\\') {
        ++pos_;
        if (pos_ >= src_.size())
            fail("a backslash ends the formula");
        t.type = Token::Type::command;
        const qsizetype start = pos_;
        while (pos_ < src_.size() && isLetter(src_[pos_].unicode()))
            ++pos_;
        if (pos_ == start)
            ++pos_; // a one-character command: \, \{ \\ ...
        t.name = src_.mid(start, pos_ - start).toString();
        return t;
    }
    if (c == u'{') {
        ++pos_;
        t.type = Token::Type::open;
        return t;
    }
    if (c == u'}') {
        ++pos_;
        t.type = Token::Type::close;
        return t;
    }
    t.type = Token::Type::character;
    if (c.isHighSurrogate() && pos_ + 1 < src_.size() && src_[pos_ + 1].isLowSurrogate()) {
        t.code = QChar::surrogateToUcs4(c, src_[pos_ + 1]);
        pos_ += 2;
    } else {
        t.code = c.unicode();
        ++pos_;
    }
    return t;
}

TexList TexParser::parseList(Stop stop)
{
    if (++depth_ > kMaxDepth)
        fail("formula nested too deeply");
    TexList list;
    for (;;) {
        const Token t = peek();
        if (t.type == Token::Type::end) {
            if (stop != Stop::none)
                fail("a group is not closed");
            break;
        }
        if (t.type == Token::Type::close) {
            if (stop == Stop::brace)
                break;
            fail("a closing brace without its group");
        }
        if (t.type == Token::Type::command && t.name == u"right") {
            if (stop == Stop::right)
                break;
            fail("\\right without \\left");
        }
        if (t.type == Token::Type::command && t.name == u"end") {
            if (stop == Stop::cell)
                break;
            fail("\\end without \\begin");
        }
        if (t.type == Token::Type::command && (t.name == u"\\" || t.name == u"cr" || t.name == u"newline")) {
            if (stop == Stop::cell || (stop == Stop::none && depth_ == 1))
                break;
            fail("a line break inside a group");
        }
        if (t.type == Token::Type::character && t.code == '&') {
            if (stop == Stop::cell)
                break;
            fail("& outside an environment");
        }
        if (t.type == Token::Type::character && (t.code == '^' || t.code == '_')) {
            next();
            attachScript(list, t.code == '^');
            continue;
        }
        if (t.type == Token::Type::character && t.code == '\'') {
            next();
            if (list.empty())
                list.push_back(groupAtom({}));
            TexAtom& base = list.back();
            if (!base.sup)
                base.sup = TexList{};
            base.sup->push_back(symbolAtom(0x2032, TexClass::ord, TexFace::main));
            continue;
        }
        parseAtom(list);
    }
    --depth_;
    return list;
}

TexAtom TexParser::symbolAtom(char32_t code, TexClass cls, TexFace face) const
{
    TexAtom a;
    a.kind = TexAtom::Kind::symbol;
    a.code = code;
    a.cls = cls;
    a.face = face;
    return a;
}

void TexParser::attachScript(TexList& out, bool sup)
{
    if (out.empty() || out.back().kind == TexAtom::Kind::space || out.back().kind == TexAtom::Kind::style)
        out.push_back(groupAtom({}));
    TexList script = parseGroupOrToken();
    TexAtom& base = out.back();
    std::optional<TexList>& slot = sup ? base.sup : base.sub;
    if (slot && !(sup && !slot->empty() && slot->back().code == 0x2032))
        fail("a double script");
    if (slot) {
        for (TexAtom& a : script)
            slot->push_back(std::move(a));
    } else {
        slot = std::move(script);
    }
}

TexList TexParser::parseGroupOrToken()
{
    const Token t = peek();
    if (t.type == Token::Type::end || t.type == Token::Type::close)
        fail("an argument is missing");
    if (t.type == Token::Type::open) {
        next();
        TexList body = parseList(Stop::brace);
        next();
        return body;
    }
    if (t.type == Token::Type::character && (t.code == '^' || t.code == '_' || t.code == '&'))
        fail("an argument is missing");
    TexList one;
    if (++depth_ > kMaxDepth)
        fail("formula nested too deeply");
    parseAtom(one);
    --depth_;
    return one;
}

TexList TexParser::parseArgument()
{
    return parseGroupOrToken();
}

QString TexParser::parseRawGroup()
{
    skipSpace();
    if (pos_ >= src_.size() || src_[pos_] != u'{')
        fail("a braced argument is missing");
    int level = 0;
    const qsizetype start = pos_ + 1;
    for (; pos_ < src_.size(); ++pos_) {
        const QChar c = src_[pos_];
        if (c == u'\\') {
            ++pos_;
            continue;
        }
        if (c == u'{') {
            ++level;
        } else if (c == u'}' && --level == 0) {
            const QString raw = src_.mid(start, pos_ - start).toString();
            ++pos_;
            return raw;
        }
    }
    fail("a braced argument is not closed");
}

std::optional<QString> TexParser::parseOptional()
{
    skipSpace();
    if (pos_ >= src_.size() || src_[pos_] != u'[')
        return std::nullopt;
    int level = 0;
    const qsizetype start = pos_ + 1;
    for (; pos_ < src_.size(); ++pos_) {
        const QChar c = src_[pos_];
        if (c == u'{')
            ++level;
        else if (c == u'}')
            --level;
        else if (c == u']' && level == 0) {
            const QString raw = src_.mid(start, pos_ - start).toString();
            ++pos_;
            return raw;
        }
    }
    fail("an optional argument is not closed");
}

char32_t TexParser::parseDelimiter()
{
    const Token t = next();
    std::optional<char32_t> d;
    if (t.type == Token::Type::character)
        d = TexSymbols::delimiter(QString::fromUcs4(&t.code, 1));
    else if (t.type == Token::Type::command)
        d = TexSymbols::delimiter(QString(u'\\' + t.name));
    if (!d)
        fail("not a delimiter");
    return *d;
}

double TexParser::parseDimension(const QString& text) const
{
    const QString t = text.trimmed();
    static const struct {
        const char* unit;
        double em;
    } units[] = {{"em", 1}, {"ex", 0.431}, {"mu", 1.0 / 18}, {"pt", 0.1}, {"px", 0.0625}, {"mm", 0.2845}, {"cm", 2.845}, {"in", 7.227}};
    for (const auto& u : units) {
        if (t.endsWith(QLatin1String(u.unit))) {
            bool ok = false;
            const double v = t.chopped(2).trimmed().toDouble(&ok);
            if (ok && std::abs(v) <= 100)
                return v * u.em;
        }
    }
    fail("an unknown dimension");
}

void TexParser::parseAtom(TexList& out)
{
    const Token t = next();
    switch (t.type) {
    case Token::Type::open: {
        TexList body = parseList(Stop::brace);
        next();
        out.push_back(groupAtom(std::move(body)));
        return;
    }
    case Token::Type::command:
        parseCommand(t, out);
        return;
    case Token::Type::character:
        break;
    default:
        fail("unexpected end");
    }
    const char32_t c = t.code;
    if (c == '~') {
        out.push_back(spaceAtom(0.333));
        return;
    }
    if (c == '$' || c == '#' || c < 0x20)
        fail("a character that has no place in a formula");
    if (face_) {
        if (const std::optional<TexFace> face = alphabetFace(*face_, c)) {
            out.push_back(symbolAtom(c, TexClass::ord, *face));
            return;
        }
    }
    const TexSymbol s = TexSymbols::character(c);
    TexAtom a = symbolAtom(s.code, s.cls, s.face);
    out.push_back(std::move(a));
}

void TexParser::parseCommand(const Token& token, TexList& out)
{
    const QString& name = token.name;

    if (auto it = spaces().constFind(name); it != spaces().constEnd()) {
        out.push_back(spaceAtom(*it));
        return;
    }
    if (name == u"hspace" || name == u"kern" || name == u"mkern" || name == u"hskip") {
        skipSpace();
        if (pos_ < src_.size() && src_[pos_] == u'*')
            ++pos_;
        out.push_back(spaceAtom(parseDimension(parseRawGroup())));
        return;
    }
    if (name == u"frac" || name == u"dfrac" || name == u"tfrac" || name == u"cfrac" || name == u"binom"
        || name == u"dbinom" || name == u"tbinom") {
        TexAtom a;
        a.kind = TexAtom::Kind::fraction;
        a.body = parseArgument();
        a.second = parseArgument();
        if (name.startsWith(u'd') || name == u"cfrac")
            a.fractionStyle = TexStyle::display;
        else if (name.startsWith(u't'))
            a.fractionStyle = TexStyle::text;
        if (name.endsWith(QLatin1String("binom"))) {
            a.bar = false;
            a.left = '(';
            a.right = ')';
        }
        out.push_back(std::move(a));
        return;
    }
    if (name == u"sqrt") {
        TexAtom a;
        a.kind = TexAtom::Kind::radical;
        if (const std::optional<QString> index = parseOptional())
            a.second = TexParser(*index).parseList(Stop::none);
        a.body = parseArgument();
        out.push_back(std::move(a));
        return;
    }
    if (name == u"left") {
        TexAtom a;
        a.kind = TexAtom::Kind::delimited;
        a.cls = TexClass::inner;
        a.left = parseDelimiter();
        a.body = parseList(Stop::right);
        next(); // \right
        a.right = parseDelimiter();
        out.push_back(std::move(a));
        return;
    }
    static const QHash<QString, std::pair<int, TexClass>> bigs{
        {QStringLiteral("big"), {1, TexClass::ord}},    {QStringLiteral("Big"), {2, TexClass::ord}},
        {QStringLiteral("bigg"), {3, TexClass::ord}},   {QStringLiteral("Bigg"), {4, TexClass::ord}},
        {QStringLiteral("bigl"), {1, TexClass::open}},  {QStringLiteral("Bigl"), {2, TexClass::open}},
        {QStringLiteral("biggl"), {3, TexClass::open}}, {QStringLiteral("Biggl"), {4, TexClass::open}},
        {QStringLiteral("bigr"), {1, TexClass::close}}, {QStringLiteral("Bigr"), {2, TexClass::close}},
        {QStringLiteral("biggr"), {3, TexClass::close}}, {QStringLiteral("Biggr"), {4, TexClass::close}},
        {QStringLiteral("bigm"), {1, TexClass::rel}},   {QStringLiteral("Bigm"), {2, TexClass::rel}},
        {QStringLiteral("biggm"), {3, TexClass::rel}},  {QStringLiteral("Biggm"), {4, TexClass::rel}},
    };
    if (auto it = bigs.constFind(name); it != bigs.constEnd()) {
        TexAtom a;
        a.kind = TexAtom::Kind::bigDelimiter;
        a.bigSize = it->first;
        a.cls = it->second;
        a.code = parseDelimiter();
        out.push_back(std::move(a));
        return;
    }
    if (auto it = textCommands().constFind(name); it != textCommands().constEnd()) {
        TexAtom a;
        a.kind = TexAtom::Kind::text;
        a.face = *it;
        a.text = textContent(parseRawGroup());
        out.push_back(std::move(a));
        return;
    }
    if (name == u"operatorname") {
        bool limits = false;
        skipSpace();
        if (pos_ < src_.size() && src_[pos_] == u'*') {
            ++pos_;
            limits = true;
        }
        TexAtom a;
        a.kind = TexAtom::Kind::opName;
        a.cls = TexClass::op;
        a.text = textContent(parseRawGroup()).trimmed();
        a.limits = limits ? TexAtom::Limits::limits : TexAtom::Limits::noLimits;
        out.push_back(std::move(a));
        return;
    }
    if (name == u"bmod" || name == u"mod" || name == u"pmod") {
        TexAtom op;
        op.kind = TexAtom::Kind::opName;
        op.text = QStringLiteral("mod");
        op.limits = TexAtom::Limits::noLimits;
        if (name == u"bmod") {
            op.cls = TexClass::bin;
            out.push_back(std::move(op));
            return;
        }
        op.cls = TexClass::ord;
        if (name == u"mod") {
            out.push_back(spaceAtom(1.0));
            out.push_back(std::move(op));
            out.push_back(spaceAtom(6.0 / 18));
            return;
        }
        TexList body;
        body.push_back(symbolAtom('(', TexClass::open, TexFace::main));
        body.push_back(std::move(op));
        body.push_back(spaceAtom(6.0 / 18));
        for (TexAtom& a : parseArgument())
            body.push_back(std::move(a));
        body.push_back(symbolAtom(')', TexClass::close, TexFace::main));
        out.push_back(spaceAtom(1.0));
        out.push_back(groupAtom(std::move(body)));
        return;
    }
    if (auto it = alphabets().constFind(name); it != alphabets().constEnd()) {
        const std::optional<TexFace> saved = face_;
        face_ = *it;
        TexList body = parseArgument();
        face_ = saved;
        out.push_back(groupAtom(std::move(body)));
        return;
    }
    if (const auto accent = TexSymbols::accent(name)) {
        TexAtom a;
        a.kind = TexAtom::Kind::accent;
        a.code = accent->first;
        a.wide = accent->second;
        a.body = parseArgument();
        out.push_back(std::move(a));
        return;
    }
    if (name == u"overline" || name == u"underline") {
        TexAtom a;
        a.kind = name == u"overline" ? TexAtom::Kind::overline : TexAtom::Kind::underline;
        a.body = parseArgument();
        out.push_back(std::move(a));
        return;
    }
    if (name == u"overset" || name == u"underset" || name == u"stackrel") {
        TexAtom a;
        a.kind = TexAtom::Kind::stack;
        a.over = name != u"underset";
        a.second = parseArgument();
        a.body = parseArgument();
        if (name == u"stackrel")
            a.cls = TexClass::rel;
        else if (a.body.size() == 1 && a.body.front().kind == TexAtom::Kind::symbol)
            a.cls = a.body.front().cls;
        out.push_back(std::move(a));
        return;
    }
    static const QHash<QString, TexStyle> styles{
        {QStringLiteral("displaystyle"), TexStyle::display},
        {QStringLiteral("textstyle"), TexStyle::text},
        {QStringLiteral("scriptstyle"), TexStyle::script},
        {QStringLiteral("scriptscriptstyle"), TexStyle::scriptScript},
    };
    if (auto it = styles.constFind(name); it != styles.constEnd()) {
        TexAtom a;
        a.kind = TexAtom::Kind::style;
        a.style = *it;
        out.push_back(std::move(a));
        return;
    }
    if (name == u"limits" || name == u"nolimits") {
        if (out.empty() || out.back().cls != TexClass::op)
            fail("\\limits after something that is no operator");
        out.back().limits = name == u"limits" ? TexAtom::Limits::limits : TexAtom::Limits::noLimits;
        return;
    }
    if (name == u"not") {
        TexList next;
        parseAtom(next);
        if (next.size() != 1 || next.front().kind != TexAtom::Kind::symbol)
            fail("\\not before something that is no symbol");
        next.front().negated = true;
        out.push_back(std::move(next.front()));
        return;
    }
    static const QHash<QString, TexClass> classes{
        {QStringLiteral("mathord"), TexClass::ord},     {QStringLiteral("mathop"), TexClass::op},
        {QStringLiteral("mathbin"), TexClass::bin},     {QStringLiteral("mathrel"), TexClass::rel},
        {QStringLiteral("mathopen"), TexClass::open},   {QStringLiteral("mathclose"), TexClass::close},
        {QStringLiteral("mathpunct"), TexClass::punct}, {QStringLiteral("mathinner"), TexClass::inner},
    };
    if (auto it = classes.constFind(name); it != classes.constEnd()) {
        out.push_back(groupAtom(parseArgument(), *it));
        return;
    }
    if (name == u"textcolor" || name == u"colorbox") {
        // One colour draws the whole formula; the colour name is read and set aside.
        parseRawGroup();
        out.push_back(groupAtom(parseArgument()));
        return;
    }
    if (name == u"color") {
        parseRawGroup();
        return;
    }
    if (name == u"begin") {
        parseEnvironment(out);
        return;
    }
    if (name == u"lbrack" || name == u"rbrack") {
        out.push_back(symbolAtom(name == u"lbrack" ? '[' : ']', name == u"lbrack" ? TexClass::open : TexClass::close,
                                 TexFace::main));
        return;
    }
    {
        QString text;
        bool limits = false;
        if (TexSymbols::operatorName(name, &text, &limits)) {
            TexAtom a;
            a.kind = TexAtom::Kind::opName;
            a.cls = TexClass::op;
            a.text = text;
            a.limits = limits ? TexAtom::Limits::automatic : TexAtom::Limits::noLimits;
            out.push_back(std::move(a));
            return;
        }
    }
    if (const TexSymbol* s = TexSymbols::command(name)) {
        TexAtom a = symbolAtom(s->code, s->cls, s->face);
        a.largeOp = s->largeOp;
        a.negated = s->negated;
        if (s->largeOp && (s->code == 0x222B || s->code == 0x222C || s->code == 0x222D || s->code == 0x222E))
            a.limits = TexAtom::Limits::noLimits;
        if (face_ == TexFace::mathBoldItalic && s->face == TexFace::mathItalic)
            a.face = TexFace::mathBoldItalic;
        // \implies and \iff stand between thick spaces of their own.
        const bool spaced = name == u"implies" || name == u"impliedby" || name == u"iff";
        if (spaced)
            out.push_back(spaceAtom(5.0 / 18));
        out.push_back(std::move(a));
        if (spaced)
            out.push_back(spaceAtom(5.0 / 18));
        return;
    }
    fail("an unknown command");
}

void TexParser::parseEnvironment(TexList& out)
{
    QString env = parseRawGroup().trimmed();
    if (++environments_ > 8)
        fail("environments nested too deeply");
    TexAtom a;
    a.kind = TexAtom::Kind::array;
    a.style = TexStyle::text;
    a.columns = QStringLiteral("c");
    a.columnGap = 1.0;
    char32_t left = 0;
    char32_t right = 0;
    const QString base = env.endsWith(u'*') ? env.chopped(1) : env;
    if (base == u"matrix" || base == u"smallmatrix") {
        if (base == u"smallmatrix") {
            a.style = TexStyle::script;
            a.columnGap = 0.5;
        }
    } else if (base == u"pmatrix") {
        left = '(';
        right = ')';
    } else if (base == u"bmatrix") {
        left = '[';
        right = ']';
    } else if (base == u"Bmatrix") {
        left = '{';
        right = '}';
    } else if (base == u"vmatrix") {
        left = '|';
        right = '|';
    } else if (base == u"Vmatrix") {
        left = 0x2225;
        right = 0x2225;
    } else if (base == u"cases" || base == u"dcases") {
        a.columns = QStringLiteral("ll");
        left = '{';
        right = '.';
        if (base == u"dcases")
            a.style = TexStyle::display;
    } else if (base == u"rcases") {
        a.columns = QStringLiteral("ll");
        left = '.';
        right = '}';
    } else if (base == u"aligned" || base == u"align" || base == u"split" || base == u"alignat" || base == u"alignedat") {
        if (base.startsWith(QLatin1String("alignat")))
            parseRawGroup(); // the number of column pairs
        a.aligned = true;
        a.columns = QStringLiteral("rl");
        a.style = TexStyle::display;
    } else if (base == u"gathered" || base == u"gather" || base == u"equation") {
        a.style = TexStyle::display;
    } else if (base == u"array" || base == u"darray") {
        QString spec;
        for (const QChar c : parseRawGroup()) {
            if (c == u'l' || c == u'c' || c == u'r')
                spec += c;
        }
        if (spec.isEmpty())
            fail("an array without columns");
        a.columns = spec;
    } else {
        fail("an unknown environment");
    }

    std::vector<TexList> row;
    for (;;) {
        TexList cell = parseList(Stop::cell);
        // An aligned relation after "&" keeps its space on the left.
        if (a.aligned && row.size() % 2 == 1 && !cell.empty()
            && (cell.front().cls == TexClass::rel || cell.front().cls == TexClass::bin))
            cell.insert(cell.begin(), groupAtom({}));
        row.push_back(std::move(cell));
        const Token t = next();
        if (t.type == Token::Type::character && t.code == '&')
            continue;
        if (t.type == Token::Type::command && t.name == u"end") {
            if (parseRawGroup().trimmed() != env)
                fail("\\end of another environment");
            break;
        }
        // "\\" (with an optional space after it) ends the row.
        parseOptional();
        a.rows.push_back(std::move(row));
        row.clear();
        if (a.rows.size() > 500)
            fail("too many rows");
    }
    const bool emptyLast = row.size() == 1 && row.front().empty();
    if (!emptyLast || a.rows.empty())
        a.rows.push_back(std::move(row));
    --environments_;
    if (left || right) {
        TexAtom d;
        d.kind = TexAtom::Kind::delimited;
        d.cls = TexClass::inner;
        d.left = left ? left : '.';
        d.right = right ? right : '.';
        d.body.push_back(std::move(a));
        out.push_back(std::move(d));
    } else {
        out.push_back(std::move(a));
    }
}

} // namespace quillory

#include "features/document/render/pdf_layout/pdf_file_rewriter.h"

#include <QColor>
#include <QDebug>
#include <QHash>
#include <QPainter>
#include <QTransform>
#include <QtEndian>

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cmath>
#include <limits>
#include <map>
#include <optional>
#include <set>
#include <unordered_map>
#include <stdexcept>
#include <string_view>
#include <utility>
#include <vector>

namespace quillory::pdf {

namespace {

using View = std::string_view;

[[noreturn]] void malformed(const char* what)
{
    throw PdfStructureError(std::string("unexpected structure of the PDF writer's output: ") + what);
}

View viewOf(const QByteArray& bytes)
{
    return View(bytes.constData(), std::size_t(bytes.size()));
}

QByteArray bytesOf(View view)
{
    return QByteArray(view.data(), qsizetype(view.size()));
}

bool isBlank(char c)
{
    return c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\f' || c == '\0';
}

std::size_t skipBlanks(View s, std::size_t at)
{
    while (at < s.size() && isBlank(s[at]))
        ++at;
    return at;
}

// The whole number at `at` (after blanks); `at` moves past it.
std::optional<long long> readNumber(View s, std::size_t& at)
{
    at = skipBlanks(s, at);
    long long value = 0;
    const auto parsed = std::from_chars(s.data() + at, s.data() + s.size(), value);
    if (parsed.ec != std::errc() || parsed.ptr == s.data() + at)
        return std::nullopt;
    at = std::size_t(parsed.ptr - s.data());
    return value;
}

QByteArray pdfTextString(const QString& text)
{
    // UTF-16BE with its byte order mark, in hexadecimal.
    QByteArray out("<FEFF");
    for (QChar c : text)
        out += QByteArray::number(c.unicode() | 0x10000, 16).mid(1).toUpper();
    out += '>';
    return out;
}

QByteArray decimal(qreal value)
{
    QByteArray text = QByteArray::number(value, 'f', 6);
    while (text.endsWith('0'))
        text.chop(1);
    if (text.endsWith('.'))
        text.chop(1);
    return text == "-0" ? QByteArray("0") : text;
}

// Appends `value` as decimal() writes it, at `places` decimals, without
// making a text of its own: letter-spaced runs write a number per glyph.
void appendDecimal(QByteArray& out, double value, int places)
{
    char buffer[48];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, places);
    char* end = result.ptr;
    if (std::find(buffer, end, '.') != end) {
        while (end[-1] == '0')
            --end;
        if (end[-1] == '.')
            --end;
    }
    if (end - buffer == 2 && buffer[0] == '-' && buffer[1] == '0')
        out += '0';
    else
        out.append(buffer, end - buffer);
}

// The position just past the key "/Key" in a dictionary (not a longer key
// with the same start), or npos.
std::size_t findKey(View dictionary, View key)
{
    for (std::size_t at = dictionary.find(key); at != View::npos; at = dictionary.find(key, at + 1)) {
        const std::size_t end = at + key.size();
        if (at > 0 && dictionary[at - 1] != '/')
            continue;
        if (end < dictionary.size() && std::isalnum(static_cast<unsigned char>(dictionary[end])))
            continue;
        return end;
    }
    return View::npos;
}

// "/Key N 0 R"
std::optional<int> reference(View dictionary, View key)
{
    std::size_t at = findKey(dictionary, key);
    if (at == View::npos)
        return std::nullopt;
    const auto number = readNumber(dictionary, at);
    const auto generation = number ? readNumber(dictionary, at) : std::nullopt;
    at = skipBlanks(dictionary, at);
    if (!number || generation != 0 || at >= dictionary.size() || dictionary[at] != 'R' || *number < 0 ||
        *number > std::numeric_limits<int>::max())
        return std::nullopt;
    return int(*number);
}

// The part of `s` from an opening "<<" at `open` to its matching ">>", both
// included; empty when they do not match.
View balancedDictionary(View s, std::size_t open)
{
    if (s.compare(open, 2, "<<") != 0)
        return {};
    int depth = 0;
    for (std::size_t i = open; i + 1 < s.size(); ++i) {
        if (s[i] == '<' && s[i + 1] == '<') {
            ++depth;
            ++i;
        } else if (s[i] == '>' && s[i + 1] == '>') {
            ++i;
            if (--depth == 0)
                return s.substr(open, i + 1 - open);
        }
    }
    return {};
}

struct Object {
    int number = 0;
    std::size_t from = 0; // "N 0 obj ... endobj\n"
    std::size_t to = 0;
};

class WriterFile {
public:
    explicit WriterFile(const QByteArray& pdf) : pdf_(viewOf(pdf)) { parse(); }

    View header;
    std::vector<Object> objects; // in file order
    int size = 0;
    int infoNumber = 0;
    int rootNumber = 0;

    View object(int number) const
    {
        if (number < 0 || std::size_t(number) >= byNumber_.size() || byNumber_[std::size_t(number)] < 0)
            return {};
        const Object& o = objects[std::size_t(byNumber_[std::size_t(number)])];
        return pdf_.substr(o.from, o.to - o.from);
    }
    View bytes(const Object& o) const { return pdf_.substr(o.from, o.to - o.from); }

private:
    void parse()
    {
        const std::size_t tailAt = pdf_.size() > 64 ? pdf_.size() - 64 : 0;
        const std::size_t startAt = pdf_.rfind("startxref");
        if (startAt == View::npos || startAt < tailAt)
            malformed("no startxref");
        std::size_t at = startAt + 9;
        const auto xref = readNumber(pdf_, at);
        if (!xref || pdf_.compare(skipBlanks(pdf_, at), 5, "%%EOF") != 0)
            malformed("no startxref");
        const std::size_t xrefAt = std::size_t(*xref);
        if (*xref <= 0 || xrefAt >= pdf_.size() || pdf_.compare(xrefAt, 4, "xref") != 0)
            malformed("no cross-reference table");
        const std::size_t trailerAt = pdf_.find("trailer", xrefAt);
        if (trailerAt == View::npos)
            malformed("no trailer");

        // Sections of "first count" followed by count entries "offset generation n|f".
        const View table = pdf_.substr(xrefAt + 4, trailerAt - xrefAt - 4);
        std::vector<std::pair<std::size_t, int>> offsets;
        at = 0;
        while (skipBlanks(table, at) < table.size()) {
            const auto first = readNumber(table, at);
            const auto count = first ? readNumber(table, at) : std::nullopt;
            if (!count || *first < 0 || *count < 0 || *count > 10'000'000)
                malformed("bad cross-reference section");
            for (long long i = 0; i < *count; ++i) {
                const auto offset = readNumber(table, at);
                const auto generation = offset ? readNumber(table, at) : std::nullopt;
                at = skipBlanks(table, at);
                if (!generation || at >= table.size() || (table[at] != 'n' && table[at] != 'f'))
                    malformed("bad cross-reference entry");
                if (table[at] == 'n')
                    offsets.emplace_back(std::size_t(*offset), int(*first + i));
                ++at;
            }
        }
        std::sort(offsets.begin(), offsets.end());
        if (offsets.empty())
            malformed("no objects");
        header = pdf_.substr(0, offsets.front().first);
        for (std::size_t i = 0; i < offsets.size(); ++i) {
            const std::size_t from = offsets[i].first;
            const std::size_t to = i + 1 < offsets.size() ? offsets[i + 1].first : xrefAt;
            if (to > pdf_.size() || to <= from)
                malformed("bad object offset");
            const int number = offsets[i].second;
            if (std::size_t(number) >= byNumber_.size())
                byNumber_.resize(std::size_t(number) + 1, -1);
            byNumber_[std::size_t(number)] = int(objects.size());
            objects.push_back(Object{number, from, to});
        }

        const View trailer = pdf_.substr(trailerAt);
        std::size_t sizeAt = findKey(trailer, "Size");
        const auto s = sizeAt == View::npos ? std::nullopt : readNumber(trailer, sizeAt);
        const auto info = reference(trailer, "Info");
        const auto root = reference(trailer, "Root");
        if (!s || !info || !root || *s <= 0 || *s > 10'000'000)
            malformed("incomplete trailer");
        size = int(*s);
        infoNumber = *info;
        rootNumber = *root;
    }

    View pdf_;
    std::vector<int> byNumber_; // object number -> index in objects, -1 for none
};

// The dictionary of an object (from its "<<" to the matching ">>").
View dictionaryOf(View object)
{
    const std::size_t start = object.find("obj");
    if (start == View::npos)
        return {};
    const std::size_t open = object.find("<<", start);
    if (open == View::npos)
        return {};
    return balancedDictionary(object, open);
}

struct Stream {
    View dictionary;
    View data;
    std::optional<int> lengthObject;
    bool compressed = false;
};

std::optional<Stream> streamOf(const WriterFile& file, View object)
{
    Stream s;
    s.dictionary = dictionaryOf(object);
    if (s.dictionary.empty())
        return std::nullopt;
    const std::size_t dictionaryEnd = std::size_t(s.dictionary.data() - object.data()) + s.dictionary.size();
    const std::size_t keyword = object.find("stream", dictionaryEnd);
    if (keyword == View::npos)
        return std::nullopt;
    std::size_t dataAt = keyword + 6;
    if (object.compare(dataAt, 2, "\r\n") == 0)
        dataAt += 2;
    else if (object.compare(dataAt, 1, "\n") == 0)
        dataAt += 1;
    long long length = -1;
    s.lengthObject = reference(s.dictionary, "Length");
    if (s.lengthObject) {
        const View lengthObject = file.object(*s.lengthObject);
        std::size_t at = lengthObject.find("obj");
        if (at != View::npos) {
            at += 3;
            length = readNumber(lengthObject, at).value_or(-1);
        }
    } else if (std::size_t at = findKey(s.dictionary, "Length"); at != View::npos) {
        length = readNumber(s.dictionary, at).value_or(-1);
    }
    if (length < 0 || dataAt + std::size_t(length) > object.size())
        return std::nullopt;
    s.data = object.substr(dataAt, std::size_t(length));
    s.compressed = s.dictionary.find("/FlateDecode") != View::npos;
    return s;
}

QByteArray inflate(View data)
{
    // The size is a first guess that qUncompress doubles, inflating again
    // from the start, until the data fits: the writer compresses the
    // content of a document's pages to between a sixteenth and a twentieth
    // of it, so a guess of 32 times inflates once. (Memory past the content
    // is allocated but never written.)
    QByteArray framed(4, '\0');
    qToBigEndian<quint32>(quint32(std::max<std::size_t>(4096, data.size() * 32)), framed.data());
    framed.append(data.data(), qsizetype(data.size()));
    return qUncompress(framed);
}

QByteArray deflate(const QByteArray& data)
{
    // A fast level: every page's content passes through here again after
    // the writer compressed it once. (Level 3 is hardly slower than 1 and
    // keeps the file about a twentieth smaller.)
    QByteArray out = qCompress(data, 3);
    out.remove(0, 4); // the size qCompress puts in front
    return out;
}

QByteArray decoded(const Stream& stream)
{
    return stream.compressed ? inflate(stream.data) : bytesOf(stream.data);
}

QByteArray streamObject(int number, const QByteArray& data, bool compressed)
{
    return QByteArray::number(number) + " 0 obj\n<<\n/Length " + QByteArray::number(data.size()) +
           (compressed ? "\n/Filter /FlateDecode" : "") + "\n>>\nstream\n" + data + "\nendstream\nendobj\n";
}

struct PageObject {
    int number = 0;
    View dictionary;
    int contents = 0;
    qreal height = 0; // the writer's, in whole points
};

PageObject pageObject(const WriterFile& file, int number)
{
    PageObject page;
    page.number = number;
    page.dictionary = dictionaryOf(file.object(number));
    const auto contents = reference(page.dictionary, "Contents");
    if (page.dictionary.find("/Type /Page") == View::npos || !contents)
        malformed("bad page object");
    page.contents = *contents;
    std::size_t box = findKey(page.dictionary, "MediaBox");
    if (box == View::npos || (box = page.dictionary.find('[', box)) == View::npos)
        malformed("page without a page box");
    ++box;
    std::array<double, 4> values{};
    for (double& v : values) {
        box = skipBlanks(page.dictionary, box);
        const auto parsed = std::from_chars(page.dictionary.data() + box,
                                            page.dictionary.data() + page.dictionary.size(), v);
        if (parsed.ec != std::errc())
            malformed("bad page box");
        box = std::size_t(parsed.ptr - page.dictionary.data());
    }
    page.height = values[3] - values[1];
    return page;
}

// The dictionary with the value of one key replaced by `value`.
QByteArray withValue(View dictionary, View key, const QByteArray& value)
{
    const std::size_t at = findKey(dictionary, key);
    if (at == View::npos)
        malformed("missing dictionary key");
    std::size_t valueAt = skipBlanks(dictionary, at);
    std::size_t valueEnd = valueAt;
    if (dictionary[valueAt] == '[') {
        valueEnd = dictionary.find(']', valueAt);
        if (valueEnd == View::npos)
            malformed("unbalanced array");
        ++valueEnd;
    } else {
        std::size_t probe = valueAt;
        if (!readNumber(dictionary, probe))
            malformed("unexpected dictionary value");
        valueEnd = probe;
        std::size_t second = probe;
        if (readNumber(dictionary, second)) {
            const std::size_t r = skipBlanks(dictionary, second);
            if (r < dictionary.size() && dictionary[r] == 'R')
                valueEnd = r + 1;
        }
    }
    return bytesOf(dictionary.substr(0, valueAt)) + value + bytesOf(dictionary.substr(valueEnd));
}

// Where the PDF value that starts at `at` (after blanks) ends: a name, a
// number or reference, a string, an array or a dictionary; npos when it
// does not end within `s`.
std::size_t valueEnd(View s, std::size_t at)
{
    at = skipBlanks(s, at);
    if (at >= s.size())
        return View::npos;
    const auto isDelimiter = [](char c) {
        return isBlank(c) || c == '/' || c == '[' || c == ']' || c == '<' || c == '>' || c == '(' || c == ')';
    };
    const char c = s[at];
    if (c == '/') {
        std::size_t end = at + 1;
        while (end < s.size() && !isDelimiter(s[end]))
            ++end;
        return end;
    }
    if (c == '(') {
        int depth = 0;
        for (std::size_t i = at; i < s.size(); ++i) {
            if (s[i] == '\\')
                ++i;
            else if (s[i] == '(')
                ++depth;
            else if (s[i] == ')' && --depth == 0)
                return i + 1;
        }
        return View::npos;
    }
    if (c == '<' && at + 1 < s.size() && s[at + 1] == '<') {
        const View d = balancedDictionary(s, at);
        return d.empty() ? View::npos : at + d.size();
    }
    if (c == '<') {
        const std::size_t close = s.find('>', at);
        return close == View::npos ? View::npos : close + 1;
    }
    if (c == '[') {
        std::size_t i = at + 1;
        while (true) {
            i = skipBlanks(s, i);
            if (i >= s.size())
                return View::npos;
            if (s[i] == ']')
                return i + 1;
            i = valueEnd(s, i);
            if (i == View::npos)
                return View::npos;
        }
    }
    // A number, and with a second number and "R" after it, a reference.
    std::size_t end = at;
    if (!readNumber(s, end)) {
        // true, false, null and numbers with a point.
        while (end < s.size() && !isDelimiter(s[end]))
            ++end;
        return end > at ? end : View::npos;
    }
    if (end < s.size() && s[end] == '.') {
        while (end < s.size() && !isDelimiter(s[end]))
            ++end;
        return end;
    }
    std::size_t second = end;
    if (readNumber(s, second)) {
        const std::size_t r = skipBlanks(s, second);
        if (r < s.size() && s[r] == 'R')
            return r + 1;
    }
    return end;
}

// The entries of a dictionary "<< /Key value ... >>", keys without their
// slash, values as written; none when it cannot be read.
std::optional<std::vector<std::pair<QByteArray, QByteArray>>> entriesOf(View dictionary)
{
    if (dictionary.size() < 4 || dictionary.compare(0, 2, "<<") != 0)
        return std::nullopt;
    const View inner = dictionary.substr(2, dictionary.size() - 4);
    std::vector<std::pair<QByteArray, QByteArray>> entries;
    std::size_t at = 0;
    while ((at = skipBlanks(inner, at)) < inner.size()) {
        if (inner[at] != '/')
            return std::nullopt;
        const std::size_t keyEnd = valueEnd(inner, at);
        const std::size_t end = keyEnd == View::npos ? View::npos : valueEnd(inner, keyEnd);
        if (end == View::npos)
            return std::nullopt;
        const std::size_t valueAt = skipBlanks(inner, keyEnd);
        entries.emplace_back(bytesOf(inner.substr(at + 1, keyEnd - at - 1)), bytesOf(inner.substr(valueAt, end - valueAt)));
        at = end;
    }
    return entries;
}

QByteArray dictionaryText(const std::vector<std::pair<QByteArray, QByteArray>>& entries)
{
    QByteArray out = "<<";
    for (const auto& [key, value] : entries)
        out += "\n/" + key + ' ' + value;
    return out + "\n>>";
}

// The dictionary with the value of `key` set to `value` (added when absent).
QByteArray withEntry(View dictionary, const QByteArray& key, const QByteArray& value)
{
    auto entries = entriesOf(dictionary);
    if (!entries)
        malformed("unreadable dictionary");
    bool found = false;
    for (auto& entry : *entries) {
        if (entry.first == key) {
            entry.second = value;
            found = true;
        }
    }
    if (!found)
        entries->emplace_back(key, value);
    return dictionaryText(*entries);
}

QByteArray entryValue(const std::vector<std::pair<QByteArray, QByteArray>>& entries, const QByteArray& key)
{
    for (const auto& entry : entries) {
        if (entry.first == key)
            return entry.second;
    }
    return {};
}

std::optional<int> referenceIn(const QByteArray& value)
{
    std::size_t at = 0;
    const View v = viewOf(value);
    const auto number = readNumber(v, at);
    const auto generation = number ? readNumber(v, at) : std::nullopt;
    at = skipBlanks(v, at);
    if (!generation || *generation != 0 || at >= v.size() || v[at] != 'R' || *number < 0 ||
        *number > std::numeric_limits<int>::max())
        return std::nullopt;
    return int(*number);
}

QByteArray ref(int number)
{
    return QByteArray::number(number) + " 0 R";
}

QByteArray indirect(int number, const QByteArray& body)
{
    return QByteArray::number(number) + " 0 obj\n" + body + "\nendobj\n";
}

// The names a content stream uses ("F7" of "/F7 9 Tf", "GSa" of "/GSa gs",
// ...), as views into it.
std::set<View> namesUsedBy(View content)
{
    std::set<View> names;
    for (std::size_t at = content.find('/'); at != View::npos; at = content.find('/', at + 1)) {
        std::size_t end = at + 1;
        while (end < content.size() && std::isalnum(static_cast<unsigned char>(content[end])))
            ++end;
        if (end > at + 1)
            names.insert(content.substr(at + 1, end - at - 1));
    }
    return names;
}

// A page's resources: the writer's dictionary of named resources by kind
// (fonts, pictures, graphics states, colour spaces, patterns), of which a
// page names only those its content uses.
struct Resources {
    // Kind ("Font", "XObject", ...) and its entries; a kind whose value is
    // not a dictionary (a list of procedure sets) has none and is kept whole.
    struct Kind {
        QByteArray name;
        std::optional<std::vector<std::pair<QByteArray, QByteArray>>> entries;
        QByteArray value;
    };
    std::vector<Kind> kinds;

    static Resources of(View dictionary)
    {
        const auto top = entriesOf(dictionary);
        if (!top)
            malformed("unreadable resources");
        Resources r;
        for (const auto& [key, value] : *top) {
            Kind kind{key, std::nullopt, value};
            if (value.startsWith("<<")) {
                kind.entries = entriesOf(viewOf(value));
                if (!kind.entries)
                    malformed("unreadable resources");
            }
            r.kinds.push_back(std::move(kind));
        }
        return r;
    }

    void add(const QByteArray& kindName, const QByteArray& key, const QByteArray& value)
    {
        for (Kind& kind : kinds) {
            if (kind.name == kindName && kind.entries) {
                kind.entries->emplace_back(key, value);
                return;
            }
        }
        kinds.push_back(Kind{kindName, std::vector<std::pair<QByteArray, QByteArray>>{{key, value}}, {}});
    }

    // The fonts: resource name and object number.
    std::vector<std::pair<QByteArray, int>> fonts() const
    {
        std::vector<std::pair<QByteArray, int>> out;
        for (const Kind& kind : kinds) {
            if (kind.name != "Font" || !kind.entries)
                continue;
            for (const auto& [key, value] : *kind.entries) {
                if (const auto number = referenceIn(value))
                    out.emplace_back(key, *number);
            }
        }
        return out;
    }

    // The dictionary of only the named resources in `used`; kinds of which
    // nothing is used are left out.
    QByteArray text(const std::set<View>& used) const
    {
        std::vector<std::pair<QByteArray, QByteArray>> top;
        for (const Kind& kind : kinds) {
            if (!kind.entries) {
                top.emplace_back(kind.name, kind.value);
                continue;
            }
            std::vector<std::pair<QByteArray, QByteArray>> kept;
            for (const auto& entry : *kind.entries) {
                if (used.count(viewOf(entry.first)))
                    kept.push_back(entry);
            }
            if (!kept.empty())
                top.emplace_back(kind.name, dictionaryText(kept));
        }
        return dictionaryText(top);
    }

    QByteArray text() const
    {
        std::vector<std::pair<QByteArray, QByteArray>> top;
        for (const Kind& kind : kinds)
            top.emplace_back(kind.name, kind.entries ? dictionaryText(*kind.entries) : kind.value);
        return dictionaryText(top);
    }
};

quint16 get16(const QByteArray& data, qsizetype at)
{
    return qFromBigEndian<quint16>(data.constData() + at);
}

quint32 get32(const QByteArray& data, qsizetype at)
{
    return qFromBigEndian<quint32>(data.constData() + at);
}

quint32 fontChecksum(const QByteArray& data, qsizetype from, qsizetype length)
{
    quint32 sum = 0;
    for (qsizetype i = 0; i < length; i += 4) {
        quint32 word = 0;
        for (qsizetype k = 0; k < 4; ++k)
            word = (word << 8) | (from + i + k < data.size() && i + k < length ? quint8(data[from + i + k]) : 0);
        sum += word;
    }
    return sum;
}

// How much wider than its glyphs a letter-spaced run's font makes every
// advance, in thousandths of the font size (see TextFonts::tracked).
constexpr int kTrackedWidening = 100;

// The TrueType program with every advance widened by `units` (of its em),
// its checksums made good again; none when it is not a program to change so.
std::optional<QByteArray> widenedAdvances(QByteArray font, int& units)
{
    if (font.size() < 12)
        return std::nullopt;
    const quint16 count = get16(font, 4);
    if (12 + qsizetype(count) * 16 > font.size())
        return std::nullopt;
    struct Table {
        qsizetype record = -1;
        quint32 offset = 0;
        quint32 length = 0;
    };
    Table head, hhea, hmtx;
    for (quint16 i = 0; i < count; ++i) {
        const qsizetype at = 12 + qsizetype(i) * 16;
        const Table t{at, get32(font, at + 8), get32(font, at + 12)};
        if (qsizetype(t.offset) + qsizetype(t.length) > font.size())
            return std::nullopt;
        const View tag(font.constData() + at, 4);
        if (tag == "head")
            head = t;
        else if (tag == "hhea")
            hhea = t;
        else if (tag == "hmtx")
            hmtx = t;
    }
    if (head.record < 0 || hhea.record < 0 || hmtx.record < 0 || head.length < 54 || hhea.length < 36)
        return std::nullopt;
    const quint16 unitsPerEm = get16(font, head.offset + 18);
    const quint16 metrics = get16(font, hhea.offset + 34);
    if (unitsPerEm == 0 || qsizetype(metrics) * 4 > qsizetype(hmtx.length))
        return std::nullopt;
    units = int(std::lround(unitsPerEm * kTrackedWidening / 1000.0));
    char* data = font.data();
    quint16 widest = 0;
    for (quint16 g = 0; g < metrics; ++g) {
        const qsizetype at = hmtx.offset + qsizetype(g) * 4;
        const quint16 advance = quint16(std::min(0xffff, get16(font, at) + units));
        qToBigEndian(advance, data + at);
        widest = std::max(widest, advance);
    }
    qToBigEndian(widest, data + hhea.offset + 10);
    for (const Table& t : {hhea, hmtx})
        qToBigEndian(fontChecksum(font, t.offset, t.length), data + t.record + 4);
    qToBigEndian(quint32(0), data + head.offset + 8);
    qToBigEndian(quint32(0xB1B0AFBA - fontChecksum(font, 0, font.size())), data + head.offset + 8);
    return font;
}

// The writer's fonts as the finishing pass needs them: each font's widths,
// the subset tag of its name carried to its /BaseFont, and for letter-spaced
// runs a tracked copy.
class TextFonts {
public:
    TextFonts(const WriterFile& file, int& nextNumber, std::map<int, QByteArray>& replaced,
              std::vector<QByteArray>& added)
        : file_(file), nextNumber_(nextNumber), replaced_(replaced), added_(added)
    {
    }

    // Reads the fonts of `resources`, once each, and gives both dictionaries
    // of each the tagged name of its descriptor, as a subset's name must be.
    void take(const Resources& resources)
    {
        for (const auto& [key, number] : resources.fonts()) {
            if (byKey_.count(key))
                continue;
            Font font;
            font.type0 = number;
            const auto type0 = entriesOf(dictionaryOf(file_.object(number)));
            if (!type0 || entryValue(*type0, "Subtype") != "/Type0") {
                byKey_.emplace(key, std::move(font));
                continue;
            }
            // A font not of the writer's usual make is left as it is.
            const QByteArray descendants = entryValue(*type0, "DescendantFonts");
            const auto cid = descendants.size() > 1 ? referenceIn(descendants.mid(1)) : std::nullopt;
            const auto cidEntries = cid ? entriesOf(dictionaryOf(file_.object(*cid))) : std::nullopt;
            const auto descriptor = cidEntries ? referenceIn(entryValue(*cidEntries, "FontDescriptor")) : std::nullopt;
            const auto descriptorEntries =
                descriptor ? entriesOf(dictionaryOf(file_.object(*descriptor))) : std::nullopt;
            const QByteArray name = descriptorEntries ? entryValue(*descriptorEntries, "FontName") : QByteArray();
            if (!name.startsWith('/')) {
                byKey_.emplace(key, std::move(font));
                continue;
            }
            font.cid = *cid;
            font.descriptor = *descriptor;
            font.name = name;
            font.widths = widthsOf(entryValue(*cidEntries, "W"));
            const QByteArray dw = entryValue(*cidEntries, "DW");
            font.defaultWidth = dw.isEmpty() ? 1000 : dw.toDouble();
            replaced_[number] = indirect(number, withEntry(dictionaryOf(file_.object(number)), "BaseFont", font.name));
            replaced_[*cid] = indirect(*cid, withEntry(dictionaryOf(file_.object(*cid)), "BaseFont", font.name));
            byKey_.emplace(key, std::move(font));
        }
    }

    struct Spaced {
        QByteArray key;        // the resource name to draw with
        const std::vector<double>* widths;
        double defaultWidth;
        int widening;          // in thousandths of the size, over the widths the text was drawn with
    };

    // What a letter-spaced run drawn with the font `key` is written with: a
    // copy of the font whose every advance is widened, so that readers that
    // measure the gap between glyphs by the font program's own advances (and
    // not by the text's character spacing) find none between the letters of
    // a word. The glyphs, and where they stand, stay as drawn. Falls back to
    // the font itself where no copy can be made.
    std::optional<Spaced> spaced(const QByteArray& key)
    {
        const auto it = byKey_.find(key);
        if (it == byKey_.end() || it->second.cid == 0)
            return std::nullopt;
        Font& font = it->second;
        if (font.trackedKey.isEmpty() && !font.trackingFailed)
            makeTracked(key, font);
        if (font.trackingFailed)
            return Spaced{key, &font.widths, font.defaultWidth, 0};
        return Spaced{font.trackedKey, &font.trackedWidths, font.defaultWidth + kTrackedWidening, kTrackedWidening};
    }

    // The tracked copies made: resource name and object number.
    const std::vector<std::pair<QByteArray, int>>& tracked() const { return tracked_; }

private:
    struct Font {
        int type0 = 0;
        int cid = 0;
        int descriptor = 0;
        QByteArray name;
        std::vector<double> widths; // by glyph; negative: not given
        double defaultWidth = 1000;
        QByteArray trackedKey;
        std::vector<double> trackedWidths;
        bool trackingFailed = false;
    };

    static std::vector<double> widthsOf(const QByteArray& array)
    {
        // [first [w w ...] first last w ...]
        std::vector<double> widths;
        const View s = viewOf(array);
        if (s.empty() || s[0] != '[')
            return widths;
        std::vector<double> numbers;
        std::size_t at = 1;
        auto number = [&](double& value) {
            at = skipBlanks(s, at);
            const auto parsed = std::from_chars(s.data() + at, s.data() + s.size(), value);
            if (parsed.ec != std::errc())
                return false;
            at = std::size_t(parsed.ptr - s.data());
            return true;
        };
        auto set = [&](double glyph, double width) {
            if (glyph < 0 || glyph > 65535)
                return;
            const auto g = std::size_t(glyph);
            if (g >= widths.size())
                widths.resize(g + 1, -1);
            widths[g] = width;
        };
        while (true) {
            double first = 0;
            if (!number(first))
                break;
            at = skipBlanks(s, at);
            if (at < s.size() && s[at] == '[') {
                ++at;
                double width = 0;
                for (double g = first; number(width); ++g)
                    set(g, width);
                at = skipBlanks(s, at);
                if (at >= s.size() || s[at] != ']')
                    return {};
                ++at;
            } else {
                double last = 0, width = 0;
                if (!number(last) || !number(width))
                    return {};
                for (double g = first; g <= last; ++g)
                    set(g, width);
            }
        }
        return widths;
    }

    static QByteArray widthsText(const std::vector<double>& widths)
    {
        QByteArray out = "[";
        std::size_t g = 0;
        while (g < widths.size()) {
            if (widths[g] < 0) {
                ++g;
                continue;
            }
            out += QByteArray::number(qsizetype(g)) + " [";
            for (; g < widths.size() && widths[g] >= 0; ++g)
                out += decimal(widths[g]) + ' ';
            out += "] ";
        }
        return out + ']';
    }

    // A tag of six capitals of its own for the copy, made from the font's.
    static QByteArray trackedName(const QByteArray& name)
    {
        QByteArray out = name;
        const qsizetype plus = out.indexOf('+');
        for (qsizetype i = 1; i < plus; ++i) {
            if (out[i] >= 'A' && out[i] <= 'Z')
                out[i] = char('A' + (out[i] - 'A' + 13) % 26);
        }
        return plus == 7 ? out : "/QTRACK+" + out.mid(1);
    }

    void makeTracked(const QByteArray& key, Font& font)
    {
        const auto descriptor = entriesOf(dictionaryOf(file_.object(font.descriptor)));
        const auto program = descriptor ? referenceIn(entryValue(*descriptor, "FontFile2")) : std::nullopt;
        const auto stream = program ? streamOf(file_, file_.object(*program)) : std::nullopt;
        int units = 0;
        const auto widened = stream ? widenedAdvances(decoded(*stream), units) : std::nullopt;
        if (!widened) {
            font.trackingFailed = true;
            return;
        }
        const QByteArray name = trackedName(font.name);
        const int programNumber = nextNumber_++;
        const int descriptorNumber = nextNumber_++;
        const int cidNumber = nextNumber_++;
        const int type0Number = nextNumber_++;
        const QByteArray packed = deflate(*widened);
        added_.push_back(QByteArray::number(programNumber) + " 0 obj\n<<\n/Length1 " +
                         QByteArray::number(widened->size()) + "\n/Length " + QByteArray::number(packed.size()) +
                         "\n/Filter /FlateDecode\n>>\nstream\n" + packed + "\nendstream\nendobj\n");
        QByteArray d = withEntry(dictionaryOf(file_.object(font.descriptor)), "FontFile2", ref(programNumber));
        added_.push_back(indirect(descriptorNumber, withEntry(viewOf(d), "FontName", name)));

        font.trackedWidths = font.widths;
        for (double& w : font.trackedWidths) {
            if (w >= 0)
                w += kTrackedWidening;
        }
        QByteArray cid = withEntry(dictionaryOf(file_.object(font.cid)), "BaseFont", name);
        cid = withEntry(viewOf(cid), "FontDescriptor", ref(descriptorNumber));
        cid = withEntry(viewOf(cid), "W", widthsText(font.trackedWidths));
        cid = withEntry(viewOf(cid), "DW", decimal(font.defaultWidth + kTrackedWidening));
        added_.push_back(indirect(cidNumber, cid));
        QByteArray type0 = withEntry(dictionaryOf(file_.object(font.type0)), "BaseFont", name);
        type0 = withEntry(viewOf(type0), "DescendantFonts", "[" + ref(cidNumber) + ']');
        added_.push_back(indirect(type0Number, type0));

        font.trackedKey = key + "t";
        while (byKey_.count(font.trackedKey))
            font.trackedKey += 't';
        tracked_.emplace_back(font.trackedKey, type0Number);
    }

    const WriterFile& file_;
    int& nextNumber_;
    std::map<int, QByteArray>& replaced_;
    std::vector<QByteArray>& added_;
    std::map<QByteArray, Font> byKey_;
    std::vector<std::pair<QByteArray, int>> tracked_;
};

// A letter-spaced text object as one string: the writer places every glyph
// with a move of its own ("dx dy Td <glyph> Tj"), which readers take for
// letters standing apart. Written again as the first move, the character
// spacing, and one array of the glyphs with the small adjustments that
// kerning and rounding leave between them, each glyph stands where it
// stood. None when the object is not of that form (it is then kept).
// The head line of a text object: "/F7 17 Tf 1 0 0 -1 0 0 Tm".
struct TextHead {
    View line;
    std::size_t nameEnd = 0;
    QByteArray key;
    double size = 0;
};

std::optional<TextHead> textHead(View object, std::size_t lineEnd)
{
    TextHead head;
    head.line = object.substr(3, lineEnd - 3);
    const std::size_t tf = head.line.find(" Tf ");
    head.nameEnd = head.line.find(' ');
    if (tf == View::npos || head.nameEnd == View::npos || head.nameEnd >= tf)
        return std::nullopt;
    head.key = bytesOf(head.line.substr(1, head.nameEnd - 1));
    const auto parsed = std::from_chars(head.line.data() + head.nameEnd + 1, head.line.data() + tf, head.size);
    if (parsed.ec != std::errc() || head.size <= 0)
        return std::nullopt;
    return head;
}

struct PlacedGlyph {
    double dx, dy;
    unsigned id;
};

// One "dx dy Td <hhhh> Tj" line.
std::optional<PlacedGlyph> placedGlyph(View line)
{
    PlacedGlyph g{};
    const char* p = line.data();
    const char* last = line.data() + line.size();
    auto parsed = std::from_chars(p, last, g.dx);
    if (parsed.ec != std::errc() || parsed.ptr == last || *parsed.ptr != ' ')
        return std::nullopt;
    parsed = std::from_chars(parsed.ptr + 1, last, g.dy);
    if (parsed.ec != std::errc())
        return std::nullopt;
    const View rest(parsed.ptr, std::size_t(last - parsed.ptr));
    if (rest.size() != 13 || rest.compare(0, 5, " Td <") != 0 || rest.compare(9, 4, "> Tj") != 0)
        return std::nullopt;
    if (std::from_chars(rest.data() + 5, rest.data() + 9, g.id, 16).ec != std::errc())
        return std::nullopt;
    return g;
}

// The glyph lines from `at` up to "ET", all on one line; none when any is
// not a glyph line or the object ends first.
std::optional<std::vector<PlacedGlyph>> glyphsOnOneLine(View object, std::size_t at)
{
    std::vector<PlacedGlyph> glyphs;
    while (at < object.size() && object.compare(at, 3, "ET\n") != 0) {
        const std::size_t end = object.find('\n', at);
        if (end == View::npos)
            return std::nullopt;
        const std::optional<PlacedGlyph> g = placedGlyph(object.substr(at, end - at));
        if (!g)
            return std::nullopt;
        if (!glyphs.empty() && std::abs(g->dy) > 1e-9)
            return std::nullopt; // not one line
        glyphs.push_back(*g);
        at = end + 1;
    }
    if (glyphs.empty() || at >= object.size())
        return std::nullopt;
    return glyphs;
}

// The run as one string whose gaps are adjustments, drawn with the widened font.
QByteArray oneStringObject(const TextHead& head, const TextFonts::Spaced& font, const std::vector<PlacedGlyph>& glyphs,
                           qreal spacing)
{
    const double size = head.size;
    const double widening = font.widening * size / 1000;
    const double characterSpacing = spacing - widening;
    QByteArray out;
    out.reserve(qsizetype(64 + head.line.size() + glyphs.size() * 16));
    out += "BT\n/";
    out += font.key;
    out.append(head.line.data() + head.nameEnd, qsizetype(head.line.size() - head.nameEnd));
    out += '\n';
    appendDecimal(out, glyphs[0].dx, 6);
    out += ' ';
    appendDecimal(out, glyphs[0].dy, 6);
    out += " Td\n";
    appendDecimal(out, characterSpacing, 6);
    out += " Tc\n[<";
    static constexpr char hexDigits[] = "0123456789abcdef";
    const std::vector<double>& widths = *font.widths;
    for (std::size_t i = 0; i < glyphs.size(); ++i) {
        const unsigned id = glyphs[i].id & 0xffff;
        const char hex[4] = {hexDigits[id >> 12], hexDigits[(id >> 8) & 15], hexDigits[(id >> 4) & 15], hexDigits[id & 15]};
        out.append(hex, 4);
        if (i + 1 == glyphs.size())
            break;
        const double width = id < widths.size() && widths[id] >= 0 ? widths[id] : font.defaultWidth;
        const double advance = width * size / 1000 + characterSpacing;
        // What the array moves back by, in thousandths of the size.
        const double adjustment = -(glyphs[i + 1].dx - advance) * 1000 / size;
        if (std::abs(adjustment) >= 0.0005) {
            out += "> ";
            appendDecimal(out, adjustment, 3);
            out += " <";
        }
    }
    out += ">] TJ\n0 Tc\nET\n";
    return out;
}

std::optional<QByteArray> asOneString(View object, qreal spacing, TextFonts& fonts)
{
    // "BT\n/F7 17 Tf 1 0 0 -1 0 0 Tm\n" then the glyphs, then "ET\n".
    const std::size_t lineEnd = object.find('\n', 3);
    if (lineEnd == View::npos || object.compare(0, 4, "BT\n/") != 0)
        return std::nullopt;
    const std::optional<TextHead> head = textHead(object, lineEnd);
    if (!head)
        return std::nullopt;
    const auto font = fonts.spaced(head->key);
    if (!font)
        return std::nullopt;
    const std::optional<std::vector<PlacedGlyph>> glyphs = glyphsOnOneLine(object, lineEnd + 1);
    if (!glyphs)
        return std::nullopt;
    return oneStringObject(*head, *font, *glyphs, spacing);
}

// The content with its marked text objects (by their position from 0 among
// the content's text objects) made spans with their actual text and, when
// letter-spaced, written as one string; none when the content does not have
// `count` text objects, as the page that drew it logged. The writer starts
// every text object with a line "BT" and ends it with a line "ET".
std::optional<QByteArray> withMarkedTexts(const QByteArray& content, int count, const std::vector<TextMark>& marks,
                                          TextFonts& fonts)
{
    const View data = viewOf(content);
    QByteArray out;
    out.reserve(content.size() + qsizetype(marks.size()) * 96);
    std::size_t copied = 0;
    std::size_t from = 0;
    int index = 0;
    auto mark = marks.begin();
    while (true) {
        std::size_t bt = data.find("BT\n", from);
        while (bt != View::npos && bt > 0 && data[bt - 1] != '\n')
            bt = data.find("BT\n", bt + 1);
        if (bt == View::npos)
            break;
        std::size_t et = data.find("\nET\n", bt);
        if (et == View::npos)
            return std::nullopt;
        et += 4; // just past "ET\n"
        from = et;
        if (mark != marks.end() && mark->index == index) {
            out.append(data.data() + copied, qsizetype(bt - copied));
            if (mark->actualText)
                out += "/Span <</ActualText " + pdfTextString(*mark->actualText) + ">> BDC\n";
            const View object = data.substr(bt, et - bt);
            const auto spaced =
                mark->characterSpacing > 0 ? asOneString(object, mark->characterSpacing, fonts) : std::nullopt;
            if (spaced)
                out += *spaced;
            else
                out.append(object.data(), qsizetype(object.size()));
            if (mark->actualText)
                out += "EMC\n";
            copied = et;
            ++mark;
        }
        ++index;
    }
    if (index != count || mark != marks.end())
        return std::nullopt;
    out.append(data.data() + copied, qsizetype(data.size() - copied));
    return out;
}

// The document information with the author added to the writer's entries.
QByteArray infoWithAuthor(const WriterFile& file, const QString& author)
{
    const View info = file.object(file.infoNumber);
    const std::size_t open = info.find("<<");
    const std::size_t close = info.rfind(">>");
    if (open == View::npos || close == View::npos || close < open)
        malformed("no information object");
    return QByteArray::number(file.infoNumber) + " 0 obj\n<<" + bytesOf(info.substr(open + 2, close - open - 2)) +
           "/Author " + pdfTextString(author) + "\n>>\nendobj\n";
}

struct PageList {
    int number = 0;
    View dictionary;
    std::vector<int> kids;
};

PageList pageListOf(const WriterFile& file)
{
    PageList list;
    const auto pagesNumber = reference(dictionaryOf(file.object(file.rootNumber)), "Pages");
    if (!pagesNumber)
        malformed("no page list");
    list.number = *pagesNumber;
    list.dictionary = dictionaryOf(file.object(*pagesNumber));
    std::size_t at = findKey(list.dictionary, "Kids");
    if (at == View::npos || (at = list.dictionary.find('[', at)) == View::npos)
        malformed("no page list");
    const std::size_t close = list.dictionary.find(']', at);
    if (close == View::npos)
        malformed("no page list");
    const View items = list.dictionary.substr(at + 1, close - at - 1);
    std::size_t p = 0;
    while (skipBlanks(items, p) < items.size()) {
        const auto number = readNumber(items, p);
        const auto generation = number ? readNumber(items, p) : std::nullopt;
        p = skipBlanks(items, p);
        if (!generation || p >= items.size() || items[p] != 'R')
            malformed("bad page list");
        list.kids.push_back(int(*number));
        ++p;
    }
    return list;
}

// What the writer made of a page's exact height: it flips the y axis over
// its whole-point height, so the exact box is lower or higher by the
// rounding and the content moves with it.
QByteArray contentShift(const PageFinish& finish, const PageObject& page)
{
    const qreal shift = finish.size.height() - page.height;
    return std::abs(shift) > 1e-6 ? "1 0 0 1 0 " + decimal(shift) + " cm\n" : QByteArray();
}

QByteArray mediaBox(const PageFinish& finish)
{
    return "[0 0 " + decimal(finish.size.width()) + ' ' + decimal(finish.size.height()) + ']';
}

// The new file: the writer's objects in their order, each replaced one
// instead, without the dropped ones, then the added ones (numbered from the
// writer's size on), and a fresh cross-reference table.
QByteArray assembled(const WriterFile& file, const QByteArray& writerOutput, const std::map<int, QByteArray>& replaced,
                     const std::set<int>& dropped, const std::vector<QByteArray>& added)
{
    QByteArray out = bytesOf(file.header);
    qsizetype addedSize = 0;
    for (const QByteArray& a : added)
        addedSize += a.size();
    out.reserve(writerOutput.size() + writerOutput.size() / 8 + addedSize + 4096);
    std::vector<qsizetype> offsets(std::size_t(file.size) + added.size(), -1);
    for (const Object& object : file.objects) {
        if (dropped.count(object.number))
            continue;
        if (object.number >= 0 && std::size_t(object.number) < offsets.size())
            offsets[std::size_t(object.number)] = out.size();
        const auto it = replaced.find(object.number);
        if (it != replaced.end()) {
            out += it->second;
        } else {
            const View bytes = file.bytes(object);
            out.append(bytes.data(), qsizetype(bytes.size()));
        }
        if (!out.endsWith('\n'))
            out += '\n';
    }
    for (std::size_t i = 0; i < added.size(); ++i) {
        offsets[std::size_t(file.size) + i] = out.size();
        out += added[i];
    }
    const qsizetype xrefAt = out.size();
    out += "xref\n0 " + QByteArray::number(qsizetype(offsets.size())) + "\n";
    for (std::size_t n = 0; n < offsets.size(); ++n) {
        if (offsets[n] < 0)
            out += "0000000000 65535 f \n";
        else
            out += QByteArray::number(offsets[n]).rightJustified(10, '0') + " 00000 n \n";
    }
    out += "trailer\n<<\n/Size " + QByteArray::number(qsizetype(offsets.size())) + "\n/Info " +
           QByteArray::number(file.infoNumber) + " 0 R\n/Root " + QByteArray::number(file.rootNumber) +
           " 0 R\n>>\nstartxref\n" + QByteArray::number(xrefAt) + "\n%%EOF\n";
    return out;
}

// A rewrite under way: the writer's file with the author added to its
// information, and the objects replaced, dropped and added so far (added
// ones are numbered from the file's size on).
struct Rewrite {
    Rewrite(const QByteArray& writerOutput, const QString& author)
        : output(writerOutput), file(writerOutput), list(pageListOf(file)), nextNumber(file.size)
    {
        replaced[file.infoNumber] = infoWithAuthor(file, author);
        findSamePictures();
    }

    // The resources as the file names them: a picture the writer embedded
    // more than once is named by its first copy.
    Resources named(Resources resources) const
    {
        for (Resources::Kind& kind : resources.kinds) {
            if (kind.name != "XObject" || !kind.entries)
                continue;
            for (auto& entry : *kind.entries) {
                const auto number = referenceIn(entry.second);
                const auto same = number ? samePicture.find(*number) : samePicture.end();
                if (same != samePicture.end())
                    entry.second = ref(same->second);
            }
        }
        return resources;
    }

    QByteArray result() const { return assembled(file, output, replaced, dropped, added); }

    const QByteArray& output;
    WriterFile file;
    PageList list;
    int nextNumber;
    std::map<int, QByteArray> replaced;
    std::set<int> dropped;
    std::vector<QByteArray> added;
    TextFonts fonts{file, nextNumber, replaced, added};
    // Pictures embedded again, by the number of the copy kept.
    std::map<int, int> samePicture;

private:
    // The writer embeds a picture once for each time it is drawn from an
    // image of its own, so a picture shown on several pages (or twice on
    // one) comes as equal objects; all but the first are dropped. A
    // picture's mask is a picture too, and goes first, since two pictures
    // are the same only with the same mask.
    void findSamePictures()
    {
        struct Seen {
            QByteArray dictionary;
            View data;
            int number;
        };
        std::unordered_multimap<std::size_t, Seen> seen;
        for (const bool masked : {false, true}) {
            for (const Object& object : file.objects) {
                const View bytes = file.bytes(object);
                const View dictionary = dictionaryOf(bytes);
                if (findKey(dictionary, "Subtype") == View::npos || dictionary.find("/Image") == View::npos ||
                    (findKey(dictionary, "SMask") != View::npos) != masked)
                    continue;
                const auto stream = streamOf(file, bytes);
                auto entries = stream ? entriesOf(stream->dictionary) : std::nullopt;
                if (!entries || entryValue(*entries, "Subtype") != "/Image")
                    continue;
                for (auto& [key, value] : *entries) {
                    if (key == "Length") {
                        value = QByteArray::number(qsizetype(stream->data.size()));
                    } else if (key == "SMask") {
                        const auto mask = referenceIn(value);
                        const auto same = mask ? samePicture.find(*mask) : samePicture.end();
                        if (same != samePicture.end())
                            value = ref(same->second);
                    }
                }
                Seen s{dictionaryText(*entries), stream->data, object.number};
                const std::size_t hash = qHashMulti(0, QByteArrayView(s.dictionary), QByteArrayView(s.data.data(), qsizetype(s.data.size())));
                bool found = false;
                for (auto [it, end] = seen.equal_range(hash); it != end; ++it) {
                    if (it->second.dictionary == s.dictionary && it->second.data == s.data) {
                        samePicture[object.number] = it->second.number;
                        dropped.insert(object.number);
                        if (stream->lengthObject)
                            dropped.insert(*stream->lengthObject);
                        found = true;
                        break;
                    }
                }
                if (!found)
                    seen.emplace(hash, std::move(s));
            }
        }
    }
};

// The resources of a page as the writer wrote them, with their number.
std::pair<int, Resources> resourcesOf(const WriterFile& file, const PageObject& page)
{
    const auto number = reference(page.dictionary, "Resources");
    if (!number)
        malformed("page without resources");
    return {*number, Resources::of(dictionaryOf(file.object(*number)))};
}

// The colour of the boundary mark between two pages drawn on one writer
// page: sixteen bits a channel that no colour of eight bits a channel (every
// colour a document can give) comes out as.
QColor boundaryColour()
{
    return QColor::fromRgba64(0x1235, 0x5679, 0x9abd);
}

// The mark as the writer fills it: its colour, its state, a rectangle
// outside the page.
const QRectF kBoundaryRect(-4, -4, 1, 1);

QByteArray boundaryFill()
{
    const QColor c = boundaryColour();
    QByteArray text = "/CSp cs ";
    for (const float channel : {c.redF(), c.greenF(), c.blueF()}) {
        // As the writer writes a fraction: nine digits after the point, cut.
        const int digits = int(double(channel) * 1e9);
        text += "0." + QByteArray::number(digits).rightJustified(9, '0') + ' ';
    }
    return text + "scn\n";
}

// The content of the writer's one page cut at the boundary marks into the
// content of each page. Between pages the writer is left with every clip and
// transform taken back (it closes both of its nested saves of the graphics
// state and opens them anew, at the same depth as after its page start), so
// each piece, put after the writer's page start and closed as the writer
// closes a page, stands as a page of its own; the mark itself is left out.
std::vector<QByteArray> cutAtBoundaries(const QByteArray& content, std::size_t pageCount)
{
    const View data = viewOf(content);
    const QByteArray fillBytes = boundaryFill();
    const View fill = viewOf(fillBytes);
    // The writer's page start: its fixed state, the flip of the y axis and
    // its two nested saves.
    const std::size_t startEnd = data.find("q q\n");
    if (startEnd == View::npos || startEnd > 200)
        malformed("no page start");
    const View start = data.substr(0, startEnd + 4);
    static constexpr View close = "Q Q\n";

    std::vector<QByteArray> pieces;
    pieces.reserve(pageCount);
    std::size_t from = 0;
    for (std::size_t at = data.find(fill); at != View::npos; at = data.find(fill, from)) {
        // The mark: its fill colour, the writer's opaque state, the rectangle.
        static constexpr View state = "/GSa gs\n";
        std::size_t end = at + fill.size();
        if (data.compare(end, state.size(), state) != 0)
            malformed("unexpected boundary mark");
        end += state.size();
        const std::size_t rect = data.find(" re\nf\n", end);
        if (rect == View::npos || data.substr(end, rect - end).find('\n') != View::npos)
            malformed("unexpected boundary mark");
        QByteArray piece = pieces.empty() ? QByteArray() : bytesOf(start);
        piece.append(data.data() + from, qsizetype(at - from));
        piece.append(close.data(), qsizetype(close.size()));
        pieces.push_back(std::move(piece));
        from = rect + 6;
        // A page's first drawing takes the writer's state back to its page
        // start before anything else; a page that draws nothing is empty.
        if (from < data.size() && data.compare(from, 2, "Q\n") != 0 && data.compare(from, close.size(), close) != 0 &&
            data.compare(from, fill.size(), fill) != 0)
            malformed("page without a fresh state");
    }
    QByteArray last = pieces.empty() ? QByteArray() : bytesOf(start);
    last.append(data.data() + from, qsizetype(data.size() - from));
    pieces.push_back(std::move(last));
    if (pieces.size() != pageCount)
        malformed("pages other than the document's");
    return pieces;
}

} // namespace

void PdfFileRewriter::beginPage(QPainter& painter)
{
    painter.save();
    // Marks the transform as changed, so that the page's first drawing
    // takes the writer's state back to its page start.
    painter.setWorldTransform(QTransform());
}

void PdfFileRewriter::markPageEnd(QPainter& painter)
{
    painter.fillRect(kBoundaryRect, boundaryColour());
}

QByteArray PdfFileRewriter::finish(const QByteArray& writerOutput, const QString& author,
                                   const std::vector<PageFinish>& pages)
{
    Rewrite rewrite(writerOutput, author);
    const WriterFile& file = rewrite.file;
    if (rewrite.list.kids.size() != pages.size())
        malformed("pages other than the document's");

    // Each writer page has resources of its own; they gain the tracked
    // fonts their content comes to use.
    std::map<int, std::pair<Resources, std::set<QByteArray>>> resources;
    std::vector<PageObject> objects;
    for (const int kid : rewrite.list.kids) {
        objects.push_back(pageObject(file, kid));
        auto [number, writers] = resourcesOf(file, objects.back());
        Resources r = rewrite.named(std::move(writers));
        rewrite.fonts.take(r);
        resources.emplace(number, std::make_pair(std::move(r), std::set<QByteArray>()));
    }

    QHash<QByteArray, int> prefixes; // content put before a page's own, by its text
    for (std::size_t i = 0; i < pages.size(); ++i) {
        const PageFinish& finish = pages[i];
        const PageObject& page = objects[i];
        const QByteArray move = contentShift(finish, page);

        bool rewritten = false;
        if (!finish.marks.empty()) {
            const auto stream = streamOf(file, file.object(page.contents));
            const QByteArray content = stream ? decoded(*stream) : QByteArray();
            const auto marked = content.isEmpty()
                                    ? std::nullopt
                                    : withMarkedTexts(content, finish.textObjects, finish.marks, rewrite.fonts);
            if (marked) {
                const QByteArray data = move + *marked;
                rewrite.replaced[page.contents] =
                    streamObject(page.contents, stream->compressed ? deflate(data) : data, stream->compressed);
                if (stream->lengthObject)
                    rewrite.dropped.insert(*stream->lengthObject);
                rewritten = true;
                const std::set<View> used = namesUsedBy(viewOf(*marked));
                auto& own = resources.at(*reference(page.dictionary, "Resources")).second;
                for (const auto& [key, number] : rewrite.fonts.tracked()) {
                    if (used.count(viewOf(key)))
                        own.insert(key);
                }
            } else {
                qDebug("Quillory: PDF page %d left without actual text (unexpected content)", int(i + 1));
            }
        }

        QByteArray dictionary = withValue(page.dictionary, "MediaBox", mediaBox(finish));
        if (!rewritten && !move.isEmpty()) {
            auto known = prefixes.constFind(move);
            if (known == prefixes.constEnd()) {
                known = prefixes.insert(move, rewrite.nextNumber);
                rewrite.added.push_back(streamObject(rewrite.nextNumber++, move, false));
            }
            dictionary = withValue(viewOf(dictionary), "Contents", "[" + ref(*known) + ' ' + ref(page.contents) + ']');
        }
        rewrite.replaced[page.number] = indirect(page.number, dictionary);
    }
    for (auto& [number, entry] : resources) {
        if (entry.second.empty() && rewrite.samePicture.empty())
            continue;
        for (const auto& [key, font] : rewrite.fonts.tracked()) {
            if (entry.second.count(key))
                entry.first.add("Font", key, ref(font));
        }
        rewrite.replaced[number] = indirect(number, entry.first.text());
    }
    return rewrite.result();
}

QByteArray PdfFileRewriter::finishOnePage(const QByteArray& writerOutput, const QString& author,
                                          const std::vector<PageFinish>& pages)
{
    Rewrite rewrite(writerOutput, author);
    const WriterFile& file = rewrite.file;
    const PageList& list = rewrite.list;
    if (list.kids.size() != 1 || pages.empty())
        malformed("not one writer page");
    const PageObject page = pageObject(file, list.kids.front());
    const auto stream = streamOf(file, file.object(page.contents));
    if (!stream)
        malformed("page without content");
    const QByteArray content = decoded(*stream);
    if (content.isEmpty())
        malformed("page without content");
    if (stream->lengthObject)
        rewrite.dropped.insert(*stream->lengthObject);
    const std::vector<QByteArray> pieces = cutAtBoundaries(content, pages.size());
    // The writer page's resources hold every page's fonts and pictures; each
    // page gets only those its own content names, and the whole is dropped.
    auto [resourcesNumber, writers] = resourcesOf(file, page);
    Resources resources = rewrite.named(std::move(writers));
    rewrite.fonts.take(resources);
    rewrite.dropped.insert(resourcesNumber);
    std::size_t trackedAdded = 0;

    QByteArray kids = "[";
    for (std::size_t i = 0; i < pages.size(); ++i) {
        const PageFinish& finish = pages[i];
        QByteArray data = contentShift(finish, page);
        if (finish.marks.empty()) {
            data += pieces[i];
        } else {
            const auto marked = withMarkedTexts(pieces[i], finish.textObjects, finish.marks, rewrite.fonts);
            if (!marked)
                malformed("page text other than drawn");
            data += *marked;
        }
        for (; trackedAdded < rewrite.fonts.tracked().size(); ++trackedAdded) {
            const auto& [key, font] = rewrite.fonts.tracked()[trackedAdded];
            resources.add("Font", key, ref(font));
        }
        const QByteArray own = resources.text(namesUsedBy(viewOf(data)));
        const int contentNumber = i == 0 ? page.contents : rewrite.nextNumber++;
        QByteArray contentObject = streamObject(contentNumber, deflate(data), true);
        const int pageNumber = i == 0 ? page.number : rewrite.nextNumber++;
        QByteArray dictionary = withValue(page.dictionary, "MediaBox", mediaBox(finish));
        dictionary = withValue(viewOf(dictionary), "Contents", ref(contentNumber));
        dictionary = indirect(pageNumber, withValue(viewOf(dictionary), "Resources", own));
        if (i == 0) {
            rewrite.replaced[contentNumber] = std::move(contentObject);
            rewrite.replaced[pageNumber] = std::move(dictionary);
        } else {
            rewrite.added.push_back(std::move(contentObject));
            rewrite.added.push_back(std::move(dictionary));
        }
        kids += (i ? " " : "") + ref(pageNumber);
    }
    kids += ']';
    const QByteArray pageList =
        withValue(viewOf(withValue(list.dictionary, "Kids", kids)), "Count", QByteArray::number(qsizetype(pages.size())));
    rewrite.replaced[list.number] = indirect(list.number, pageList);
    return rewrite.result();
}

} // namespace quillory::pdf

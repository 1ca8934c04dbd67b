#include "features/document/render/pdf_layout/pdf_file_rewriter.h"

#include <QDebug>
#include <QHash>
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
#include <stdexcept>
#include <string_view>
#include <utility>
#include <vector>

namespace quillory::pdf {

namespace {

using View = std::string_view;

[[noreturn]] void malformed(const char* what)
{
    throw std::logic_error(std::string("unexpected structure of the PDF writer's output: ") + what);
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
    QByteArray framed(4, '\0');
    qToBigEndian<quint32>(quint32(std::max<std::size_t>(1024, data.size() * 8)), framed.data());
    framed.append(data.data(), qsizetype(data.size()));
    return qUncompress(framed);
}

QByteArray deflate(const QByteArray& data)
{
    // A fast level: every page's content passes through here again after
    // the writer compressed it once. (Level 3 is hardly slower than 1 and
    // keeps the file about a twentieth smaller.)
    return qCompress(data, 3).mid(4);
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

// The content with the text objects at the given positions (counting from
// 0 among the content's text objects) each made a span with its actual
// text; none when the content does not have `count` text objects, as the
// page that drew it logged. The writer starts every text object with a
// line "BT" and ends it with a line "ET".
std::optional<QByteArray> withActualTexts(const QByteArray& content, int count,
                                          const std::vector<std::pair<int, QString>>& marks)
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
        if (mark != marks.end() && mark->first == index) {
            out.append(data.data() + copied, qsizetype(bt - copied));
            out += "/Span <</ActualText " + pdfTextString(mark->second) + ">> BDC\n";
            out.append(data.data() + bt, qsizetype(et - bt));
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

QByteArray indirect(int number, const QByteArray& body)
{
    return QByteArray::number(number) + " 0 obj\n" + body + "\nendobj\n";
}

QByteArray ref(int number)
{
    return QByteArray::number(number) + " 0 R";
}

} // namespace

QByteArray PdfFileRewriter::finish(const QByteArray& writerOutput, const QString& author,
                                   const std::vector<PageFinish>& pages)
{
    WriterFile file(writerOutput);
    std::map<int, QByteArray> replaced;
    std::set<int> dropped;
    std::vector<QByteArray> added; // new objects, numbered from file.size on
    int nextNumber = file.size;

    // Document information: every entry of the writer's, and the author.
    {
        const View info = file.object(file.infoNumber);
        const std::size_t open = info.find("<<");
        const std::size_t close = info.rfind(">>");
        if (open == View::npos || close == View::npos || close < open)
            malformed("no information object");
        replaced[file.infoNumber] = QByteArray::number(file.infoNumber) + " 0 obj\n<<" +
                                    bytesOf(info.substr(open + 2, close - open - 2)) + "/Author " +
                                    pdfTextString(author) + "\n>>\nendobj\n";
    }

    const auto pagesNumber = reference(dictionaryOf(file.object(file.rootNumber)), "Pages");
    if (!pagesNumber)
        malformed("no page list");
    const View pageList = dictionaryOf(file.object(*pagesNumber));
    std::vector<int> kids;
    {
        std::size_t at = findKey(pageList, "Kids");
        if (at == View::npos || (at = pageList.find('[', at)) == View::npos)
            malformed("no page list");
        const std::size_t close = pageList.find(']', at);
        if (close == View::npos)
            malformed("no page list");
        const View items = pageList.substr(at + 1, close - at - 1);
        std::size_t p = 0;
        while (skipBlanks(items, p) < items.size()) {
            const auto number = readNumber(items, p);
            const auto generation = number ? readNumber(items, p) : std::nullopt;
            p = skipBlanks(items, p);
            if (!generation || p >= items.size() || items[p] != 'R')
                malformed("bad page list");
            kids.push_back(int(*number));
            ++p;
        }
    }
    if (kids.size() != pages.size())
        malformed("pages other than the document's");

    QHash<QByteArray, int> prefixes; // content put before a page's own, by its text
    for (std::size_t i = 0; i < pages.size(); ++i) {
        const PageFinish& finish = pages[i];
        const PageObject page = pageObject(file, kids[i]);

        // The writer flips the y axis over its whole-point height; the exact
        // box is lower or higher by the rounding, and the content moves with it.
        const qreal shift = finish.size.height() - page.height;
        const QByteArray move = std::abs(shift) > 1e-6 ? "1 0 0 1 0 " + decimal(shift) + " cm\n" : QByteArray();

        bool rewritten = false;
        if (!finish.actualTexts.empty()) {
            const auto stream = streamOf(file, file.object(page.contents));
            const QByteArray content = stream ? decoded(*stream) : QByteArray();
            const auto marked = content.isEmpty() ? std::nullopt
                                                  : withActualTexts(content, finish.textObjects, finish.actualTexts);
            if (marked) {
                const QByteArray data = move + *marked;
                replaced[page.contents] =
                    streamObject(page.contents, stream->compressed ? deflate(data) : data, stream->compressed);
                if (stream->lengthObject)
                    dropped.insert(*stream->lengthObject);
                rewritten = true;
            } else {
                qDebug("Quillory: PDF page %d left without actual text (unexpected content)", int(i + 1));
            }
        }

        QByteArray dictionary = withValue(page.dictionary, "MediaBox",
                                          "[0 0 " + decimal(finish.size.width()) + ' ' +
                                              decimal(finish.size.height()) + ']');
        if (!rewritten && !move.isEmpty()) {
            auto known = prefixes.constFind(move);
            if (known == prefixes.constEnd()) {
                known = prefixes.insert(move, nextNumber);
                added.push_back(streamObject(nextNumber++, move, false));
            }
            dictionary = withValue(viewOf(dictionary), "Contents", "[" + ref(*known) + ' ' + ref(page.contents) + ']');
        }
        replaced[page.number] = indirect(page.number, dictionary);
    }

    QByteArray out = bytesOf(file.header);
    out.reserve(writerOutput.size() + writerOutput.size() / 8 + 4096);
    std::vector<qsizetype> offsets(std::size_t(std::max(nextNumber, 1)), -1);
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

} // namespace quillory::pdf

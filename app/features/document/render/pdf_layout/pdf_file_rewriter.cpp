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
    // from the start, until the data fits: the writer's page content comes
    // to about a seventh of its size, and less where it repeats itself.
    QByteArray framed(4, '\0');
    qToBigEndian<quint32>(quint32(std::max<std::size_t>(4096, data.size() * 16)), framed.data());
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
    }

    QByteArray result() const { return assembled(file, output, replaced, dropped, added); }

    const QByteArray& output;
    WriterFile file;
    PageList list;
    int nextNumber;
    std::map<int, QByteArray> replaced;
    std::set<int> dropped;
    std::vector<QByteArray> added;
};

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

    QHash<QByteArray, int> prefixes; // content put before a page's own, by its text
    for (std::size_t i = 0; i < pages.size(); ++i) {
        const PageFinish& finish = pages[i];
        const PageObject page = pageObject(file, rewrite.list.kids[i]);
        const QByteArray move = contentShift(finish, page);

        bool rewritten = false;
        if (!finish.actualTexts.empty()) {
            const auto stream = streamOf(file, file.object(page.contents));
            const QByteArray content = stream ? decoded(*stream) : QByteArray();
            const auto marked = content.isEmpty() ? std::nullopt
                                                  : withActualTexts(content, finish.textObjects, finish.actualTexts);
            if (marked) {
                const QByteArray data = move + *marked;
                rewrite.replaced[page.contents] =
                    streamObject(page.contents, stream->compressed ? deflate(data) : data, stream->compressed);
                if (stream->lengthObject)
                    rewrite.dropped.insert(*stream->lengthObject);
                rewritten = true;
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

    // Every page keeps the writer page's resources (all pages' fonts and
    // pictures) and its empty list of annotations.
    QByteArray kids = "[";
    for (std::size_t i = 0; i < pages.size(); ++i) {
        const PageFinish& finish = pages[i];
        QByteArray data = contentShift(finish, page);
        if (finish.actualTexts.empty()) {
            data += pieces[i];
        } else {
            const auto marked = withActualTexts(pieces[i], finish.textObjects, finish.actualTexts);
            if (!marked)
                malformed("page text other than drawn");
            data += *marked;
        }
        const int contentNumber = i == 0 ? page.contents : rewrite.nextNumber++;
        QByteArray contentObject = streamObject(contentNumber, deflate(data), true);
        const int pageNumber = i == 0 ? page.number : rewrite.nextNumber++;
        QByteArray dictionary = withValue(page.dictionary, "MediaBox", mediaBox(finish));
        dictionary = indirect(pageNumber, withValue(viewOf(dictionary), "Contents", ref(contentNumber)));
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

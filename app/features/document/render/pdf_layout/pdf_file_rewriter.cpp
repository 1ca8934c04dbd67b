#include "features/document/render/pdf_layout/pdf_file_rewriter.h"

#include <QDebug>
#include <QHash>
#include <QList>
#include <QRegularExpression>
#include <QtEndian>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <string_view>
#include <map>
#include <optional>
#include <stdexcept>
#include <vector>

namespace quillory::pdf {

namespace {

[[noreturn]] void malformed(const char* what)
{
    throw std::logic_error(std::string("unexpected structure of the PDF writer's output: ") + what);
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

struct Object {
    int number = 0;
    qsizetype offset = 0;
    QByteArray bytes; // "N 0 obj ... endobj\n"
};

class WriterFile {
public:
    explicit WriterFile(const QByteArray& pdf) : pdf_(pdf) { parse(); }

    QByteArray header;
    std::vector<Object> objects; // in file order
    QHash<int, std::size_t> byNumber;
    int size = 0;
    int infoNumber = 0;
    int rootNumber = 0;

    const QByteArray* object(int number) const
    {
        const auto it = byNumber.constFind(number);
        return it == byNumber.constEnd() ? nullptr : &objects[*it].bytes;
    }

private:
    void parse()
    {
        static const QRegularExpression startXref(QStringLiteral("startxref\\s+(\\d+)\\s+%%EOF\\s*$"));
        const auto xm = startXref.match(QString::fromLatin1(pdf_.right(64)));
        if (!xm.hasMatch())
            malformed("no startxref");
        const qsizetype xrefAt = xm.captured(1).toLongLong();
        if (xrefAt <= 0 || xrefAt >= pdf_.size() || !pdf_.mid(xrefAt, 4).startsWith("xref"))
            malformed("no cross-reference table");
        const qsizetype trailerAt = pdf_.indexOf("trailer", xrefAt);
        if (trailerAt < 0)
            malformed("no trailer");

        static const QRegularExpression entry(QStringLiteral("(\\d{10}) (\\d{5}) ([nf])"));
        static const QRegularExpression section(QStringLiteral("^(\\d+) (\\d+)$"));
        const QList<QByteArray> lines = pdf_.mid(xrefAt, trailerAt - xrefAt).split('\n');
        int next = 0;
        std::vector<std::pair<qsizetype, int>> offsets;
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const QString line = QString::fromLatin1(lines[i]).trimmed();
            if (line.isEmpty())
                continue;
            if (const auto s = section.match(line); s.hasMatch()) {
                next = s.captured(1).toInt();
                continue;
            }
            const auto e = entry.match(line);
            if (!e.hasMatch())
                malformed("bad cross-reference entry");
            if (e.captured(3) == QLatin1String("n"))
                offsets.emplace_back(e.captured(1).toLongLong(), next);
            ++next;
        }
        std::sort(offsets.begin(), offsets.end());
        if (offsets.empty())
            malformed("no objects");
        header = pdf_.left(offsets.front().first);
        for (std::size_t i = 0; i < offsets.size(); ++i) {
            const qsizetype from = offsets[i].first;
            const qsizetype to = i + 1 < offsets.size() ? offsets[i + 1].first : xrefAt;
            if (from < 0 || to > pdf_.size() || to <= from)
                malformed("bad object offset");
            byNumber.insert(offsets[i].second, objects.size());
            objects.push_back(Object{offsets[i].second, from, pdf_.mid(from, to - from)});
        }

        const QString trailer = QString::fromLatin1(pdf_.mid(trailerAt, pdf_.size() - trailerAt));
        static const QRegularExpression sizeRe(QStringLiteral("/Size\\s+(\\d+)"));
        static const QRegularExpression infoRe(QStringLiteral("/Info\\s+(\\d+)\\s+0\\s+R"));
        static const QRegularExpression rootRe(QStringLiteral("/Root\\s+(\\d+)\\s+0\\s+R"));
        const auto s = sizeRe.match(trailer), in = infoRe.match(trailer), r = rootRe.match(trailer);
        if (!s.hasMatch() || !in.hasMatch() || !r.hasMatch())
            malformed("incomplete trailer");
        size = s.captured(1).toInt();
        infoNumber = in.captured(1).toInt();
        rootNumber = r.captured(1).toInt();
    }

    const QByteArray& pdf_;
};

// The dictionary text of an object (between "obj" and "stream"/"endobj").
QByteArray dictionaryOf(const QByteArray& object)
{
    const qsizetype start = object.indexOf("obj");
    qsizetype end = object.indexOf("stream");
    if (end < 0)
        end = object.lastIndexOf("endobj");
    if (start < 0 || end < start)
        return {};
    return object.mid(start + 3, end - start - 3);
}

std::optional<int> reference(const QByteArray& dictionary, const char* key)
{
    // "/Key N 0 R"
    const QByteArray name = QByteArray("/") + key;
    for (qsizetype at = dictionary.indexOf(name); at >= 0; at = dictionary.indexOf(name, at + 1)) {
        const char* p = dictionary.constData() + at + name.size();
        const char* end = dictionary.constData() + dictionary.size();
        if (p < end && std::isalnum(static_cast<unsigned char>(*p)))
            continue; // a longer key with the same start
        while (p < end && *p == ' ')
            ++p;
        int number = 0;
        const auto parsed = std::from_chars(p, end, number);
        if (parsed.ec != std::errc() || parsed.ptr == p)
            continue;
        p = parsed.ptr;
        if (end - p >= 4 && std::string_view(p, 4) == " 0 R")
            return number;
    }
    return std::nullopt;
}

// CID → width in thousandths of the font size, from a /W array.
QHash<int, double> widthsOf(const QByteArray& dictionary)
{
    QHash<int, double> widths;
    const qsizetype at = dictionary.indexOf("/W");
    if (at < 0)
        return widths;
    const qsizetype open = dictionary.indexOf('[', at);
    if (open < 0)
        return widths;
    // Tokenise up to the bracket that closes the array.
    std::vector<QByteArray> tokens;
    int depth = 0;
    QByteArray current;
    auto flush = [&] {
        if (!current.isEmpty())
            tokens.push_back(current);
        current.clear();
    };
    for (qsizetype i = open; i < dictionary.size(); ++i) {
        const char c = dictionary[i];
        if (c == '[' || c == ']') {
            flush();
            tokens.push_back(QByteArray(1, c));
            depth += c == '[' ? 1 : -1;
            if (depth == 0)
                break;
        } else if (c == ' ' || c == '\n' || c == '\r' || c == '\t') {
            flush();
        } else {
            current += c;
        }
    }
    std::size_t i = 1; // past the outer "["
    while (i < tokens.size() && tokens[i] != "]") {
        const int first = tokens[i].toInt();
        if (i + 1 < tokens.size() && tokens[i + 1] == "[") {
            int cid = first;
            i += 2;
            while (i < tokens.size() && tokens[i] != "]")
                widths.insert(cid++, tokens[i++].toDouble());
            ++i;
        } else if (i + 2 < tokens.size()) {
            const int last = tokens[i + 1].toInt();
            const double w = tokens[i + 2].toDouble();
            for (int cid = first; cid <= last; ++cid)
                widths.insert(cid, w);
            i += 3;
        } else {
            break;
        }
    }
    return widths;
}

QByteArray inflate(const QByteArray& data)
{
    QByteArray framed(4, '\0');
    qToBigEndian<quint32>(quint32(std::max<qsizetype>(1024, data.size() * 8)), framed.data());
    framed += data;
    return qUncompress(framed);
}

QByteArray deflate(const QByteArray& data)
{
    // A fast level: the streams are small and written once.
    return qCompress(data, 3).mid(4);
}

// CID → the UTF-16 text it stands for, from a ToUnicode CMap.
QHash<int, QString> unicodeMapOf(const QByteArray& cmap)
{
    QHash<int, QString> map;
    auto hexText = [](const QString& hex) {
        QString text;
        for (qsizetype i = 0; i + 4 <= hex.size(); i += 4)
            text.append(QChar(char16_t(hex.mid(i, 4).toUShort(nullptr, 16))));
        return text;
    };
    static const QRegularExpression section(QStringLiteral("begin(bfchar|bfrange)(.*?)end\\1"),
                                            QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression charEntry(QStringLiteral("<([0-9A-Fa-f]+)>\\s*<([0-9A-Fa-f]+)>"));
    static const QRegularExpression rangeEntry(
        QStringLiteral("<([0-9A-Fa-f]+)>\\s*<([0-9A-Fa-f]+)>\\s*(?:<([0-9A-Fa-f]+)>|\\[([^\\]]*)\\])"));
    static const QRegularExpression hexItem(QStringLiteral("<([0-9A-Fa-f]+)>"));
    for (auto it = section.globalMatch(QString::fromLatin1(cmap)); it.hasNext();) {
        const auto m = it.next();
        const QString body = m.captured(2);
        if (m.captured(1) == QLatin1String("bfchar")) {
            for (auto e = charEntry.globalMatch(body); e.hasNext();) {
                const auto c = e.next();
                map.insert(c.captured(1).toInt(nullptr, 16), hexText(c.captured(2)));
            }
            continue;
        }
        for (auto e = rangeEntry.globalMatch(body); e.hasNext();) {
            const auto r = e.next();
            const int first = r.captured(1).toInt(nullptr, 16);
            const int last = r.captured(2).toInt(nullptr, 16);
            if (last < first || last - first > 0xFFFF)
                continue;
            if (!r.captured(3).isEmpty()) {
                QString start = hexText(r.captured(3));
                for (int cid = first; cid <= last && !start.isEmpty(); ++cid) {
                    map.insert(cid, start);
                    start.back() = QChar(char16_t(start.back().unicode() + 1));
                }
            } else {
                int cid = first;
                for (auto h = hexItem.globalMatch(r.captured(4)); h.hasNext() && cid <= last; ++cid)
                    map.insert(cid, hexText(h.next().captured(1)));
            }
        }
    }
    return map;
}

struct FontInfo {
    QHash<int, double> widths;   // thousandths of the font size
    QHash<int, QString> unicode; // the text each glyph stands for
};
using Fonts = QHash<QByteArray, FontInfo>; // by resource name

// Marks each text object whose glyphs stand apart by letter spacing as a
// span with its actual text; returns nothing when no object needs it.
// The writer puts one operation on a line: "/F8 9 Tf 1 0 0 -1 0 0 Tm", then
// "dx dy Td <glyph> Tj" for every glyph.
std::optional<QByteArray> withActualText(const QByteArray& content, const Fonts& fonts)
{
    struct Span {
        qsizetype begin; // at "BT"
        qsizetype end;   // just after "ET\n"
        QString text;
    };
    std::vector<Span> spans;
    std::vector<double> gaps;
    const char* const data = content.constData();
    qsizetype from = 0;
    while (true) {
        const qsizetype bt = content.indexOf("BT\n", from);
        if (bt < 0)
            break;
        const qsizetype et = content.indexOf("ET\n", bt);
        if (et < 0)
            break;
        from = et + 3;

        const FontInfo* font = nullptr;
        double size = 0;
        int fontOps = 0;
        bool usable = true;
        int glyphs = 0;
        double previousWidth = 0;
        QString actual;
        gaps.clear();
        for (qsizetype line = bt + 3; line < et && usable;) {
            qsizetype stop = content.indexOf('\n', line);
            if (stop < 0 || stop > et)
                stop = et;
            const std::string_view op(data + line, std::size_t(stop - line));
            line = stop + 1;
            if (op.empty())
                continue;
            if (op.front() == '/') {
                // "/Name size Tf ..."
                const std::size_t space = op.find(' ');
                const auto it = space == std::string_view::npos
                                    ? fonts.constEnd()
                                    : fonts.constFind(QByteArray(op.data() + 1, qsizetype(space - 1)));
                const char* p = op.data() + (space == std::string_view::npos ? op.size() : space + 1);
                const auto parsed = std::from_chars(p, op.data() + op.size(), size);
                ++fontOps;
                usable = it != fonts.constEnd() && parsed.ec == std::errc() && op.find(" Tf") != std::string_view::npos &&
                         fontOps == 1;
                font = usable ? &*it : nullptr;
                continue;
            }
            if (op.find("Tj") == std::string_view::npos && op.find("TJ") == std::string_view::npos)
                continue;
            // "dx dy Td <XXXX> Tj"
            double dx = 0, dy = 0;
            const char* p = op.data();
            const char* end = op.data() + op.size();
            auto r1 = std::from_chars(p, end, dx);
            auto r2 = r1.ec == std::errc() && r1.ptr < end ? std::from_chars(r1.ptr + 1, end, dy) : r1;
            const std::string_view rest = r2.ec == std::errc() ? std::string_view(r2.ptr, std::size_t(end - r2.ptr))
                                                                : std::string_view();
            if (!font || r1.ec != std::errc() || r2.ec != std::errc() || rest.size() != 13 ||
                rest.substr(0, 5) != " Td <" || rest.substr(9) != "> Tj") {
                usable = false;
                break;
            }
            int cid = 0;
            if (std::from_chars(rest.data() + 5, rest.data() + 9, cid, 16).ec != std::errc()) {
                usable = false;
                break;
            }
            const auto text = font->unicode.constFind(cid);
            // One glyph per show, all on one line, each with its text.
            if (text == font->unicode.constEnd() || (glyphs > 0 && (dy != 0 || dx <= 0))) {
                usable = false;
                break;
            }
            if (glyphs > 0)
                gaps.push_back(dx - previousWidth);
            previousWidth = font->widths.value(cid, 0) * size / 1000.0;
            actual += *text;
            ++glyphs;
        }
        if (!usable || !font || gaps.empty())
            continue;
        std::nth_element(gaps.begin(), gaps.begin() + std::ptrdiff_t(gaps.size() / 2), gaps.end());
        if (gaps[gaps.size() / 2] <= 0.03 * size)
            continue; // ordinary text: its glyphs touch
        actual.replace(QLatin1Char('\t'), QLatin1Char(' ')); // the space glyph also maps the tab
        spans.push_back(Span{bt, et + 3, actual});
    }
    if (spans.empty())
        return std::nullopt;
    QByteArray out;
    out.reserve(content.size() + qsizetype(spans.size()) * 64);
    qsizetype copied = 0;
    for (const Span& span : spans) {
        out += content.mid(copied, span.begin - copied);
        out += "/Span <</ActualText " + pdfTextString(span.text) + ">> BDC\n";
        out += content.mid(span.begin, span.end - span.begin);
        out += "EMC\n";
        copied = span.end;
    }
    out += content.mid(copied);
    return out;
}

} // namespace

QByteArray PdfFileRewriter::finish(const QByteArray& writerOutput, const QString& author)
{
    WriterFile file(writerOutput);
    std::map<int, QByteArray> replaced;

    // Document information: every entry of the writer's, and the author.
    {
        const QByteArray* info = file.object(file.infoNumber);
        if (!info)
            malformed("no information object");
        const qsizetype open = info->indexOf("<<");
        const qsizetype close = info->lastIndexOf(">>");
        if (open < 0 || close < open)
            malformed("bad information object");
        replaced[file.infoNumber] = QByteArray::number(file.infoNumber) + " 0 obj\n<<" +
                                    info->mid(open + 2, close - open - 2) + "/Author " + pdfTextString(author) +
                                    "\n>>\nendobj\n";
    }

    // Actual text for the letter-spaced lines of the pages' content streams.
    QHash<int, FontInfo> fontCache; // by font object: the pages share their fonts
    for (const Object& object : file.objects) {
        const QByteArray dict = dictionaryOf(object.bytes);
        const qsizetype typeAt = dict.indexOf("/Type /Page");
        if (typeAt < 0 || dict.mid(typeAt + 11, 1) == "s")
            continue;
        const auto contents = reference(dict, "Contents");
        const auto resources = reference(dict, "Resources");
        if (!contents || !resources || !file.object(*contents) || !file.object(*resources))
            continue;

        Fonts fonts;
        const QByteArray resourceDict = dictionaryOf(*file.object(*resources));
        const qsizetype fontAt = resourceDict.indexOf("/Font");
        if (fontAt >= 0) {
            const qsizetype open = resourceDict.indexOf("<<", fontAt);
            const qsizetype close = resourceDict.indexOf(">>", open);
            static const QRegularExpression fontRef(QStringLiteral("/(\\S+)\\s+(\\d+)\\s+0\\s+R"));
            for (auto it = fontRef.globalMatch(QString::fromLatin1(resourceDict.mid(open, close - open)));
                 it.hasNext();) {
                const auto m = it.next();
                const int fontObject = m.captured(2).toInt();
                if (const auto known = fontCache.constFind(fontObject); known != fontCache.constEnd()) {
                    fonts.insert(m.captured(1).toLatin1(), *known);
                    continue;
                }
                const QByteArray* type0 = file.object(fontObject);
                if (!type0)
                    continue;
                static const QRegularExpression descendant(QStringLiteral("/DescendantFonts\\s*\\[\\s*(\\d+)\\s+0\\s+R"));
                const auto d = descendant.match(QString::fromLatin1(dictionaryOf(*type0)));
                const QByteArray* cidFont = d.hasMatch() ? file.object(d.captured(1).toInt()) : nullptr;
                const auto toUnicode = reference(dictionaryOf(*type0), "ToUnicode");
                const QByteArray* cmap = toUnicode ? file.object(*toUnicode) : nullptr;
                if (cidFont && cmap) {
                    const FontInfo info{widthsOf(dictionaryOf(*cidFont)), unicodeMapOf(*cmap)};
                    fontCache.insert(fontObject, info);
                    fonts.insert(m.captured(1).toLatin1(), info);
                }
            }
        }

        const QByteArray& stream = *file.object(*contents);
        const QByteArray streamDict = dictionaryOf(stream);
        const qsizetype keyword = stream.indexOf("stream", stream.indexOf("obj"));
        qsizetype dataAt = keyword + 6;
        if (stream.mid(dataAt, 2) == "\r\n")
            dataAt += 2;
        else if (stream.mid(dataAt, 1) == "\n")
            dataAt += 1;
        qsizetype length = -1;
        std::optional<int> lengthObject = reference(streamDict, "Length");
        if (lengthObject) {
            const QByteArray* lengthBytes = file.object(*lengthObject);
            if (lengthBytes) {
                const QByteArray body = lengthBytes->mid(lengthBytes->indexOf("obj") + 3);
                length = body.left(body.indexOf("endobj")).trimmed().toLongLong();
            }
        } else {
            static const QRegularExpression direct(QStringLiteral("/Length\\s+(\\d+)"));
            const auto m = direct.match(QString::fromLatin1(streamDict));
            if (m.hasMatch())
                length = m.captured(1).toLongLong();
        }
        if (length < 0 || dataAt + length > stream.size()) {
            qDebug() << "Quillory: PDF page content left without actual text (unexpected stream)";
            continue;
        }
        const bool compressed = streamDict.contains("/FlateDecode");
        const QByteArray raw = stream.mid(dataAt, length);
        const QByteArray content = compressed ? inflate(raw) : raw;
        if (content.isEmpty())
            continue;
        const auto spaced = withActualText(content, fonts);
        if (!spaced)
            continue;
        const QByteArray data = compressed ? deflate(*spaced) : *spaced;
        QByteArray newDict = streamDict;
        if (!lengthObject) {
            static const QRegularExpression direct(QStringLiteral("/Length\\s+\\d+"));
            newDict = QString::fromLatin1(newDict)
                          .replace(direct, QStringLiteral("/Length %1").arg(data.size()))
                          .toLatin1();
        } else {
            replaced[*lengthObject] =
                QByteArray::number(*lengthObject) + " 0 obj\n" + QByteArray::number(data.size()) + "\nendobj\n";
        }
        replaced[*contents] = QByteArray::number(*contents) + " 0 obj" + newDict + "stream\n" + data +
                              "\nendstream\nendobj\n";
    }

    QByteArray out = file.header;
    out.reserve(writerOutput.size() + writerOutput.size() / 8 + 4096);
    std::vector<qsizetype> offsets(std::size_t(std::max(file.size, 1)), -1);
    for (const Object& object : file.objects) {
        if (object.number >= 0 && std::size_t(object.number) < offsets.size())
            offsets[std::size_t(object.number)] = out.size();
        const auto it = replaced.find(object.number);
        out += it != replaced.end() ? it->second : object.bytes;
        if (!out.endsWith('\n'))
            out += '\n';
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

#include "features/document/render/pdf_layout/pdf_font.h"

#include <QCoreApplication>
#include <QFontDatabase>
#include <QRawFont>
#include <QThread>
#include <QtEndian>

#ifdef QUILLORY_FONTCONFIG
#include <fontconfig/fontconfig.h>
#endif

#include <algorithm>
#include <mutex>
#include <optional>
#include <vector>

// The resolution that fonts made without a device are laid out at.
Q_GUI_EXPORT int qt_defaultDpiY();

namespace quillory::pdf {

struct PdfFont::Face {
    QByteArray bytes;
    QString family;
    QString postScriptName;
    int weight = 400;
};

namespace {

quint16 read16(const QByteArray& data, qsizetype at)
{
    return qFromBigEndian<quint16>(data.constData() + at);
}

quint32 read32(const QByteArray& data, qsizetype at)
{
    return qFromBigEndian<quint32>(data.constData() + at);
}

void put16(QByteArray& out, quint16 value)
{
    char b[2];
    qToBigEndian(value, b);
    out.append(b, 2);
}

quint32 tableChecksum(const QByteArray& table)
{
    QByteArray padded = table;
    while (padded.size() % 4 != 0)
        padded.append('\0');
    quint32 sum = 0;
    for (qsizetype i = 0; i < padded.size(); i += 4)
        sum += read32(padded, i);
    return sum;
}

struct TableRecord {
    qsizetype recordAt = 0; // where the record stands in the table directory
    quint32 offset = 0;
    quint32 length = 0;
};

std::optional<TableRecord> findTable(const QByteArray& font, const char tag[4])
{
    if (font.size() < 12)
        return std::nullopt;
    const quint16 count = read16(font, 4);
    for (quint16 i = 0; i < count; ++i) {
        const qsizetype at = 12 + qsizetype(i) * 16;
        if (at + 16 > font.size())
            return std::nullopt;
        if (std::equal(tag, tag + 4, font.constData() + at)) {
            TableRecord record{at, read32(font, at + 8), read32(font, at + 12)};
            if (qsizetype(record.offset) + qsizetype(record.length) > font.size())
                return std::nullopt;
            return record;
        }
    }
    return std::nullopt;
}

QString postScriptNameOf(const QByteArray& font, const TableRecord& name)
{
    const QByteArray table = font.mid(name.offset, name.length);
    if (table.size() < 6)
        return {};
    const quint16 count = read16(table, 2);
    const quint16 storage = read16(table, 4);
    for (quint16 i = 0; i < count; ++i) {
        const qsizetype at = 6 + qsizetype(i) * 12;
        if (at + 12 > table.size())
            break;
        const quint16 platform = read16(table, at);
        const quint16 nameId = read16(table, at + 6);
        const quint16 length = read16(table, at + 8);
        const quint16 offset = read16(table, at + 10);
        if (nameId != 6 || qsizetype(storage) + offset + length > table.size())
            continue;
        const QByteArray raw = table.mid(storage + offset, length);
        if (platform == 1)
            return QString::fromLatin1(raw);
        QString text;
        for (qsizetype k = 0; k + 1 < raw.size(); k += 2)
            text.append(QChar(read16(raw, k)));
        return text;
    }
    return {};
}

// A copy of the font whose family names (ids 1, 16 and 21) read `family`.
// The new name table is appended and the directory entry points at it; the
// old table stays in place, unreferenced.
QByteArray withFamilyName(const QByteArray& font, const TableRecord& name, const QString& family)
{
    const QByteArray table = font.mid(name.offset, name.length);
    if (table.size() < 6)
        throw FontLoadError("the font's name table is damaged");
    const quint16 count = read16(table, 2);
    const quint16 storage = read16(table, 4);

    struct Record {
        quint16 platform, encoding, language, nameId;
        QByteArray text;
    };
    std::vector<Record> records;
    for (quint16 i = 0; i < count; ++i) {
        const qsizetype at = 6 + qsizetype(i) * 12;
        if (at + 12 > table.size())
            throw FontLoadError("the font's name table is damaged");
        Record r{read16(table, at), read16(table, at + 2), read16(table, at + 4), read16(table, at + 6), {}};
        const quint16 length = read16(table, at + 8);
        const quint16 offset = read16(table, at + 10);
        if (qsizetype(storage) + offset + length > table.size())
            throw FontLoadError("the font's name table is damaged");
        if (r.language >= 0x8000)
            continue; // language-tag records of format 1; format 0 is written
        r.text = table.mid(storage + offset, length);
        if (r.nameId == 1 || r.nameId == 16 || r.nameId == 21) {
            if (r.platform == 1) {
                r.text = family.toLatin1();
            } else if (r.platform == 0 || r.platform == 3) {
                r.text.clear();
                for (QChar c : family)
                    put16(r.text, c.unicode());
            }
        }
        records.push_back(std::move(r));
    }

    QByteArray out;
    put16(out, 0);
    put16(out, quint16(records.size()));
    put16(out, quint16(6 + records.size() * 12));
    QByteArray strings;
    for (const Record& r : records) {
        put16(out, r.platform);
        put16(out, r.encoding);
        put16(out, r.language);
        put16(out, r.nameId);
        put16(out, quint16(r.text.size()));
        put16(out, quint16(strings.size()));
        strings.append(r.text);
    }
    out.append(strings);

    QByteArray patched = font;
    while (patched.size() % 4 != 0)
        patched.append('\0');
    const quint32 newOffset = quint32(patched.size());
    patched.append(out);
    qToBigEndian(tableChecksum(out), patched.data() + name.recordAt + 4);
    qToBigEndian(newOffset, patched.data() + name.recordAt + 8);
    qToBigEndian(quint32(out.size()), patched.data() + name.recordAt + 12);
    return patched;
}

// Past this many characters from the first to the last mapped one, a map of
// one entry per character costs more memory than its look-ups save.
constexpr quint32 kMostDirectlyMapped = 0x30000;

// A copy of the font whose Unicode map, as the platform's font engine reads
// it, is a table with one entry per character instead of groups searched in
// halves. The PDF writer looks every character of the basic plane up in it
// for each font it embeds (to tell readers which character each glyph is),
// 65,536 look-ups a font and a save, where groups made that a third of the
// save. Every character maps to the glyph it mapped to.
//
// The engine reads the last Unicode map of the font's list, the map of full
// range (platform 3, encoding 10) of these fonts; FreeType itself, which
// walks the map character after character for its own purposes (where the
// gaps of a table of one entry per character would cost more than the
// look-ups save), reads the last map of full range. So the table of one
// entry per character takes the place of the basic plane's map (platform 3,
// encoding 1), the list's last entry, and the full-range map stays under its
// other name (platform 0, encoding 4), which FreeType then finds. A font of
// another shape is returned as it is.
QByteArray withDirectCharacterMap(const QByteArray& font)
{
    const auto cmap = findTable(font, "cmap");
    if (!cmap || cmap->length < 4)
        return font;
    const QByteArray table = font.mid(cmap->offset, cmap->length);
    const qsizetype count = read16(table, 2);
    if (count == 0 || 4 + count * 8 > table.size())
        return font;
    const qsizetype lastRecord = 4 + (count - 1) * 8;
    if (read16(table, lastRecord) != 3 || read16(table, lastRecord + 2) != 10)
        return font;
    const qsizetype at = read32(table, lastRecord + 4);
    if (at + 16 > table.size() || read16(table, at) != 12)
        return font;
    const qsizetype basicRecord = lastRecord - 8;
    if (count < 3 || read16(table, basicRecord) != 3 || read16(table, basicRecord + 2) != 1)
        return font;
    bool fullRangeAgain = false; // the same map as platform 0, encoding 4
    for (qsizetype r = 4; r <= lastRecord; r += 8) {
        if (read32(table, r + 4) < quint32(4 + count * 8))
            return font; // a table inside the list: not a list to shorten
        fullRangeAgain = fullRangeAgain || (read16(table, r) == 0 && read16(table, r + 2) == 4 && read32(table, r + 4) == quint32(at));
    }
    if (!fullRangeAgain)
        return font;
    const qsizetype groups = read32(table, at + 12);
    if (groups == 0 || at + 16 + groups * 12 > table.size())
        return font;
    const quint32 first = read32(table, at + 16);
    const quint32 last = read32(table, at + 16 + (groups - 1) * 12 + 4);
    if (last < first || last - first >= kMostDirectlyMapped)
        return font;
    std::vector<quint16> glyphs(std::size_t(last - first) + 1, 0);
    quint32 after = first; // groups must ascend without overlapping
    for (qsizetype g = 0; g < groups; ++g) {
        const qsizetype p = at + 16 + g * 12;
        const quint32 start = read32(table, p), end = read32(table, p + 4), glyph = read32(table, p + 8);
        if (start < after || end < start || end > last || quint64(glyph) + (end - start) > 0xFFFF)
            return font;
        for (quint32 c = start; c <= end; ++c)
            glyphs[c - first] = quint16(glyph + (c - start));
        after = end + 1;
    }

    // The list without its last entry (every table moves 8 bytes up), the
    // tables as they were, then the new one.
    QByteArray direct = table.left(4 + (count - 1) * 8);
    qToBigEndian(quint16(count - 1), direct.data() + 2);
    for (qsizetype r = 4; r < direct.size(); r += 8)
        qToBigEndian(quint32(read32(direct, r + 4) - 8), direct.data() + r + 4);
    direct.append(table.mid(4 + count * 8));
    while (direct.size() % 4 != 0)
        direct.append('\0');
    const quint32 directAt = quint32(direct.size());
    put16(direct, 10);
    put16(direct, 0);
    char word[4];
    for (const quint32 value : {quint32(20 + glyphs.size() * 2), quint32(0), first, quint32(glyphs.size())}) {
        qToBigEndian(value, word);
        direct.append(word, 4);
    }
    for (const quint16 glyph : glyphs)
        put16(direct, glyph);
    qToBigEndian(directAt, direct.data() + basicRecord + 4);

    QByteArray patched = font;
    while (patched.size() % 4 != 0)
        patched.append('\0');
    const quint32 newOffset = quint32(patched.size());
    patched.append(direct);
    qToBigEndian(tableChecksum(direct), patched.data() + cmap->recordAt + 4);
    qToBigEndian(newOffset, patched.data() + cmap->recordAt + 8);
    qToBigEndian(quint32(direct.size()), patched.data() + cmap->recordAt + 12);
    return patched;
}

std::mutex& registryMutex()
{
    static std::mutex mutex;
    return mutex;
}

std::vector<std::shared_ptr<const PdfFont::Face>>& registry()
{
    static std::vector<std::shared_ptr<const PdfFont::Face>> faces;
    return faces;
}

#ifdef QUILLORY_FONTCONFIG
// Takes the face's pattern out of fontconfig's set of application fonts; the
// pattern itself is kept (never freed), as a sort running elsewhere may still
// be reading the set. The caller holds the registry's lock, under which faces
// are added to the set.
void withdrawFromFontconfig(const QByteArray& family)
{
    static std::vector<FcPattern*> withdrawn;
    FcFontSet* set = FcConfigGetFonts(nullptr, FcSetApplication);
    if (!set)
        return;
    int kept = 0;
    for (int i = 0; i < set->nfont; ++i) {
        FcChar8* name = nullptr;
        if (FcPatternGetString(set->fonts[i], FC_FAMILY, 0, &name) == FcResultMatch &&
            family == reinterpret_cast<const char*>(name)) {
            withdrawn.push_back(set->fonts[i]);
            continue;
        }
        set->fonts[kept++] = set->fonts[i];
    }
    set->nfont = kept;
}
#endif

// Qt hands every application font to the platform's font configuration as
// well, whose sorted list of all fonts is what the interface's text falls
// back on for a character or a script its own faces lack. These faces are
// for the pages only: a page's text names them and merges no other font, so
// Qt's own database, which keeps them, is all it needs. Taken out of the
// platform's list, they are never offered to the interface. The set is
// changed on the interface's thread, where Qt adds the interface's fonts and
// sorts the fallbacks of its text, never beside either. Called with the
// registry's lock held.
void keepOutOfFallbacks(const QString& family)
{
#ifdef QUILLORY_FONTCONFIG
    const QByteArray name = family.toUtf8();
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || QThread::currentThread() == app->thread())
        withdrawFromFontconfig(name);
    else
        QMetaObject::invokeMethod(
            app,
            [name] {
                std::lock_guard lock(registryMutex());
                withdrawFromFontconfig(name);
            },
            Qt::QueuedConnection);
#else
    Q_UNUSED(family);
#endif
}

} // namespace

PdfFont PdfFont::fromTrueType(const QByteArray& bytes)
{
    std::lock_guard lock(registryMutex());
    for (const auto& face : registry()) {
        if (face->bytes.constData() == bytes.constData() || face->bytes == bytes)
            return PdfFont(face);
    }

    if (bytes.size() < 12 || read32(bytes, 0) == 0x74746366 /* ttcf */)
        throw FontLoadError("the data is not a TrueType font");
    const auto name = findTable(bytes, "name");
    if (!name)
        throw FontLoadError("the font has no name table");
    if (!QRawFont(bytes, 12).isValid())
        throw FontLoadError("the data is not a TrueType font");

    auto face = std::make_shared<Face>();
    face->bytes = bytes;
    face->postScriptName = postScriptNameOf(bytes, *name);
    if (const auto os2 = findTable(bytes, "OS/2"); os2 && os2->length >= 6)
        face->weight = std::clamp<int>(read16(bytes, os2->offset + 4), 1, 1000);
    face->family = QStringLiteral("Quillory PDF face %1").arg(registry().size() + 1);

    const QByteArray quick = withDirectCharacterMap(bytes);
    const int id = QFontDatabase::addApplicationFontFromData(withFamilyName(quick, *findTable(quick, "name"), face->family));
    if (id < 0)
        throw FontLoadError("the font could not be registered");
    const QStringList families = QFontDatabase::applicationFontFamilies(id);
    if (!families.isEmpty())
        face->family = families.first();
    registry().push_back(face);
    keepOutOfFallbacks(face->family);
    return PdfFont(std::move(face));
}

QString PdfFont::postScriptName() const
{
    return face_ ? face_->postScriptName : QString();
}

int PdfFont::weight() const
{
    return face_ ? face_->weight : 400;
}

QFont PdfFont::font(qreal size) const
{
    // Text is laid out without a device, at the platform's default
    // resolution, with a point size chosen so that one pixel of the layout is
    // one point. Laid out against a 72-dpi device instead, Qt would drop
    // absolute letter spacing (it scales it by an integer ratio of
    // resolutions, which is 0 below the default).
    const qreal pointSize = size * 72.0 / qreal(std::max(1, qt_defaultDpiY()));
    QFont f;
    if (face_) {
        f.setFamilies({face_->family});
        f.setWeight(QFont::Weight(face_->weight));
    }
    f.setStyle(QFont::StyleNormal);
    f.setPointSizeF(pointSize);
    f.setHintingPreference(QFont::PreferNoHinting);
    // Glyphs the face lacks are not taken from another font: every page uses
    // only the document's own faces.
    f.setStyleStrategy(QFont::StyleStrategy(QFont::NoFontMerging | QFont::PreferOutline));
    f.setKerning(true);
    return f;
}

} // namespace quillory::pdf

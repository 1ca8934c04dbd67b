/*
 * Loads the KaTeX faces and hands them out at the pixel sizes asked for. The first query looks for
 * a folder with the fonts, once; load() takes a folder's faces all together or not at all. Lookups
 * then go from a face, or for characters it lacks from the fallback fonts, to a cache of sized
 * copies. References and pointers handed out point into that cache and last until the next
 * successful load().
 */
#include "ui/chat/markdown/tex/math_fonts.h"

#include "core/platform/debug_output.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFont>
#include <QFontInfo>

#include <cmath>

namespace quillory {

namespace {

struct FaceFile {
    TexFace face;
    const char* file;
};

const FaceFile kFaces[] = {
    {TexFace::main, "KaTeX_Main-Regular.ttf"},
    {TexFace::mainBold, "KaTeX_Main-Bold.ttf"},
    {TexFace::mainItalic, "KaTeX_Main-Italic.ttf"},
    {TexFace::mathItalic, "KaTeX_Math-Italic.ttf"},
    {TexFace::mathBoldItalic, "KaTeX_Math-BoldItalic.ttf"},
    {TexFace::ams, "KaTeX_AMS-Regular.ttf"},
    {TexFace::caligraphic, "KaTeX_Caligraphic-Regular.ttf"},
    {TexFace::fraktur, "KaTeX_Fraktur-Regular.ttf"},
    {TexFace::script, "KaTeX_Script-Regular.ttf"},
    {TexFace::sansSerif, "KaTeX_SansSerif-Regular.ttf"},
    {TexFace::typewriter, "KaTeX_Typewriter-Regular.ttf"},
    {TexFace::size1, "KaTeX_Size1-Regular.ttf"},
    {TexFace::size2, "KaTeX_Size2-Regular.ttf"},
    {TexFace::size3, "KaTeX_Size3-Regular.ttf"},
    {TexFace::size4, "KaTeX_Size4-Regular.ttf"},
};

// Serif fonts with wide coverage, for characters the KaTeX faces lack
// (accented letters in \text, a few relations); the first that exists wins.
const char* const kFallbackFiles[] = {
    "/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf",
    "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
};
// Tried before the files above, in this order, as far as they are installed.
const char* const kFallbackFamilies[] = {"Cambria Math", "Cambria", "Times New Roman", "DejaVu Serif", "Segoe UI Symbol"};

constexpr int kSizeSteps = 64; // sizes are cached in 1/64 px

} // namespace

MathFonts& MathFonts::instance()
{
    static MathFonts fonts;
    return fonts;
}

// Faces are gathered aside and replace the current ones only when every file was read, so a failed
// load leaves an earlier set in use. It counts as the one attempt either way: ensureLoaded() does
// nothing afterwards.
bool MathFonts::load(const QString& folder)
{
    tried_ = true;
    std::map<TexFace, QRawFont> faces;
    QStringList missing;
    for (const FaceFile& f : kFaces) {
        QFile file(QDir(folder).filePath(QString::fromLatin1(f.file)));
        QRawFont raw;
        if (file.open(QIODevice::ReadOnly))
            raw.loadFromData(file.readAll(), 16, QFont::PreferDefaultHinting);
        if (!raw.isValid())
            missing << QString::fromLatin1(f.file);
        else
            faces[f.face] = raw;
    }
    if (!missing.isEmpty()) {
        debugLine(QStringLiteral("Formulas are shown as their source: the KaTeX fonts %1 are missing in %2")
                        .arg(missing.join(QStringLiteral(", ")), folder));
        return false;
    }
    faces_ = std::move(faces);
    // The sized copies were made from the old faces, and their keys would match the new ones.
    sized_.clear();
    fallbacks_.clear();
    for (const char* family : kFallbackFamilies) {
        QFont font(QString::fromLatin1(family));
        font.setPixelSize(16);
        // Qt quietly puts another font in place of a family that is not installed; comparing the
        // names keeps such substitutes out.
        if (QFontInfo(font).family().compare(QString::fromLatin1(family), Qt::CaseInsensitive) != 0)
            continue;
        const QRawFont raw = QRawFont::fromFont(font);
        if (raw.isValid())
            fallbacks_.push_back(raw);
    }
    for (const char* path : kFallbackFiles) {
        const QRawFont raw(QString::fromLatin1(path), 16);
        if (raw.isValid())
            fallbacks_.push_back(raw);
    }
    available_ = true;
    return true;
}

void MathFonts::ensureLoaded()
{
    if (tried_)
        return;
    // Set before the search, so that a machine without the fonts is not searched again at each
    // query.
    tried_ = true;
    const QString beside = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("data/assets/fonts/katex"));
    for (const QString& folder : {beside, QStringLiteral("/usr/share/fonts/truetype/katex")}) {
        // Looking for one face first spares a folder that does not exist the long message about
        // every missing file. When load() fails for the first folder, the second still gets its
        // turn.
        if (QFile::exists(QDir(folder).filePath(QStringLiteral("KaTeX_Main-Regular.ttf"))) && load(folder))
            return;
    }
    debugLine(QStringLiteral("Formulas are shown as their source: no KaTeX fonts in %1").arg(beside));
}

bool MathFonts::available()
{
    ensureLoaded();
    return available_;
}

const QRawFont& MathFonts::cached(int key, const QRawFont& base, double pixelSize)
{
    // Sizes are rounded to whole steps, so nearly equal ones share a font: 12.3 px becomes 787
    // steps, which is 12.296875 px. At least one step keeps the size above zero.
    const int steps = std::max(1, int(std::lround(pixelSize * kSizeSteps)));
    auto& slot = sized_[{key, steps}];
    if (!slot) {
        // Held by pointer, so the font stays where it is while the cache grows and earlier
        // references remain good.
        slot = std::make_unique<QRawFont>(base);
        slot->setPixelSize(double(steps) / kSizeSteps);
    }
    return *slot;
}

// Gives an invalid QRawFont when the face is not loaded and never turns to the fallbacks;
// fontFor() does that, character by character.
const QRawFont& MathFonts::font(TexFace face, double pixelSize)
{
    ensureLoaded();
    static const QRawFont none;
    auto it = faces_.find(face);
    if (it == faces_.end())
        return none;
    return cached(int(face), it->second, pixelSize);
}

const QRawFont* MathFonts::fontFor(TexFace face, char32_t code, double pixelSize)
{
    ensureLoaded();
    auto it = faces_.find(face);
    if (it != faces_.end() && it->second.supportsCharacter(uint(code)))
        return &cached(int(face), it->second, pixelSize);
    for (std::size_t i = 0; i < fallbacks_.size(); ++i) {
        if (fallbacks_[i].supportsCharacter(uint(code)))
            return &cached(1000 + int(i), fallbacks_[i], pixelSize);
    }
    // No loaded font has the character, which is also the answer for every character when nothing
    // could be loaded.
    return nullptr;
}

} // namespace quillory

/*
 * Checks the bundled font files both through Qt's font classes and through the raw bytes of their
 * tables. Two small parsers support this: one lists the tags of a file's table directory, the
 * other turns a post table into glyph names by index. The Inter tests use them to confirm weights
 * and one glyph per character, the icon tests to tie code points to named, drawable glyphs. Paths
 * all start from one directory constant, and each test loads what it needs itself, so no test
 * relies on another having run.
 */
#include <QFile>
#include <QFontDatabase>
#include <QGlyphRun>
#include <QPainterPath>
#include <QRawFont>
#include <QTextLayout>

#include <gtest/gtest.h>

namespace {

// The macro must expand to a string literal, since it is joined to the suffix at compile time. The
// trailing slash lets callers append a bare file name.
const QString fontDir = QStringLiteral(QUILLORY_TEST_DATA_DIR "/assets/fonts/");

// The table tags of a TrueType file, from its table directory.
QStringList tableTags(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QByteArray head = f.read(12);
    if (head.size() < 12)
        return {};
    // The table count is big-endian at bytes 4 and 5. The unsigned casts stop a byte of 0x80 or
    // more from being sign-extended: 0x00 0x0F gives 15.
    const int count = (static_cast<unsigned char>(head[4]) << 8) | static_cast<unsigned char>(head[5]);
    QStringList tags;
    // Directory records are 16 bytes each, straight after the 12-byte header, and start with their
    // tag. A truncated directory gives short or empty tags, not an error.
    for (int i = 0; i < count; ++i)
        tags << QString::fromLatin1(f.read(16).left(4));
    return tags;
}

struct Face {
    const char* file;
    const char* style;
    int weight;
};

} // namespace

TEST(Fonts, TheFourInterFacesLoadWithTheirWeights)
{
    const Face faces[] = {
        {"Inter-Regular.ttf", "Regular", 400},
        {"Inter-Medium.ttf", "Medium", 500},
        {"Inter-SemiBold.ttf", "SemiBold", 600},
        {"Inter-Bold.ttf", "Bold", 700},
    };
    for (const Face& face : faces) {
        const QString path = fontDir + face.file;
        // A negative id means the font was not loaded. The faces stay registered, so the style
        // check after the loop sees all four together.
        const int id = QFontDatabase::addApplicationFont(path);
        ASSERT_GE(id, 0) << face.file;
        EXPECT_EQ(QFontDatabase::applicationFontFamilies(id), QStringList{"Inter"}) << face.file;
        // Reading the file directly keeps these checks on its own contents, whatever other Inter
        // the font database knows.
        QRawFont raw(path, 12);
        ASSERT_TRUE(raw.isValid()) << face.file;
        EXPECT_EQ(raw.familyName(), "Inter") << face.file;
        EXPECT_EQ(raw.styleName(), face.style) << face.file;
        // The weight class in the OS/2 table (Qt's own guess from FreeType
        // knows only regular and bold).
        const QByteArray os2 = raw.fontTable("OS/2");
        // Guards the reads of bytes 4 and 5 below. SemiBold, for example, stores 0x02 0x58, which
        // is 2 * 256 + 88 = 600.
        ASSERT_GE(os2.size(), 6) << face.file;
        EXPECT_EQ((static_cast<unsigned char>(os2[4]) << 8) | static_cast<unsigned char>(os2[5]), face.weight)
            << face.file;
        EXPECT_FALSE(raw.fontTable("fvar").size()) << face.file << " is still a variable font";
    }
    const QStringList styles = QFontDatabase::styles("Inter");
    for (const char* s : {"Regular", "Medium", "SemiBold", "Bold"})
        EXPECT_TRUE(styles.contains(s)) << s << " in " << styles.join(", ").toStdString();
}

TEST(Fonts, InterHasNoSubstitutionsSoTextMapsBackCharacterForCharacter)
{
    for (const char* file : {"Inter-Regular.ttf", "Inter-Medium.ttf", "Inter-SemiBold.ttf", "Inter-Bold.ttf"}) {
        const QString path = fontDir + file;
        const QStringList tags = tableTags(path);
        // An unreadable file yields an empty list, which would otherwise pass the GSUB check.
        ASSERT_FALSE(tags.isEmpty()) << file;
        EXPECT_FALSE(tags.contains("GSUB")) << file;
        EXPECT_TRUE(tags.contains("cmap")) << file;

        // Text shaped with this very file keeps one glyph per character (no
        // ligatures such as "fi" or "->"). A QFont of family "Inter" may
        // match the machine's variable Inter instead, so the file is used.
        QRawFont raw(path, 14);
        const QString text = QStringLiteral("office fi ffl -> != 1/2 affine");
        QTextLayout layout(text);
        layout.setRawFont(raw);
        // Glyph runs exist only once a line has been laid out. The single line has no width set,
        // so it takes the whole text.
        layout.beginLayout();
        layout.createLine();
        layout.endLayout();
        qsizetype glyphs = 0;
        for (const QGlyphRun& run : layout.glyphRuns())
            glyphs += run.glyphIndexes().size();
        // The text has 30 characters, spaces included; drawing "ffl" as one glyph would leave 28.
        EXPECT_EQ(glyphs, text.size()) << file;
    }
}

// The glyph names of a TrueType file's post table (format 2), by glyph index;
// names of the standard Macintosh set read as "#<index>".
static QStringList postGlyphNames(const QByteArray& post)
{
    // Returns -1 past the end, a value no real 16-bit field can have.
    auto u16 = [&post](qsizetype at) {
        return at + 1 < post.size() ? (static_cast<unsigned char>(post[at]) << 8) | static_cast<unsigned char>(post[at + 1]) : -1;
    };
    // Version 2.0 is stored as the two halves 2 and 0; the glyph count at offset 32 ends the
    // 34-byte fixed part.
    if (post.size() < 34 || u16(0) != 2 || u16(2) != 0)
        return {};
    const int glyphs = u16(32);
    QList<int> nameIndex;
    for (int g = 0; g < glyphs; ++g)
        nameIndex << u16(34 + 2 * g);
    QStringList custom;
    // Custom names follow the index array, each a length byte and then its characters. Even a zero
    // length advances by one, so the loop ends.
    for (qsizetype at = 34 + 2 * qsizetype(glyphs); at < post.size();) {
        const int length = static_cast<unsigned char>(post[at]);
        custom << QString::fromLatin1(post.mid(at + 1, length));
        at += 1 + length;
    }
    QStringList names;
    // Indexes below 258 are standard names; 258 is custom[0] and 260 is custom[2]. An index past
    // the custom names also falls back to the "#" form.
    for (int index : nameIndex)
        names << (index >= 258 && index - 258 < custom.size() ? custom[index - 258] : QStringLiteral("#%1").arg(index));
    return names;
}

TEST(Fonts, IconFontIsLucideWithItsLicence)
{
    const int id = QFontDatabase::addApplicationFont(fontDir + "lucide.ttf");
    ASSERT_GE(id, 0);
    EXPECT_EQ(QFontDatabase::applicationFontFamilies(id), QStringList{"lucide"});
    QFile licence(fontDir + "lucide-LICENSE.txt");
    ASSERT_TRUE(licence.open(QIODevice::ReadOnly));
    EXPECT_TRUE(licence.readAll().startsWith("ISC License"));
    EXPECT_FALSE(QFile::exists(fontDir + "MaterialIcons-Regular.ttf")) << "the old icon font is still shipped";
}

// Every code point the screens name draws the glyph the screens mean: the
// font maps it to a glyph of that name, and the glyph has an outline.
TEST(Fonts, EveryIconCodePointOfTheScreensHasItsGlyph)
{
    struct Icon {
        char32_t codePoint;
        const char* glyph;
    };
    // The code points lie in Unicode's private use area, which starts at 57344, so only the font
    // gives them a meaning.
    const Icon icons[] = {
        {57400, "activity"}, {57410, "arrow-down"}, {57417, "arrow-right"},
        {57418, "arrow-up"}, {57425, "ban"}, {57439, "book-open"},
        {57452, "check"}, {57453, "chevron-down"}, {57454, "chevron-left"},
        {57455, "chevron-right"}, {57456, "chevron-up"}, {57462, "circle"},
        {57463, "alert-circle"}, {57464, "arrow-down-circle"}, {57479, "clock-4"},
        {57502, "copy"}, {57522, "download"}, {57529, "external-link"},
        {57530, "eye"}, {57542, "file-minus"}, {57545, "file-plus"},
        {57547, "file-search"}, {57548, "file-text"}, {57551, "files"},
        {57559, "folder"}, {57590, "image"}, {57593, "info"},
        {57600, "library"}, {57602, "link"}, {57606, "list"},
        {57610, "loader-2"}, {57623, "message-square"}, {57630, "moon"},
        {57637, "network"}, {57644, "layout"}, {57661, "plus"},
        {57673, "rotate-cw"}, {57688, "shield"}, {57703, "square"},
        {57714, "edit"}, {57725, "table"}, {57729, "terminal"},
        {57742, "trash-2"}, {57747, "alert-triangle"}, {57752, "type"},
        {57778, "x"}, {57782, "zoom-in"}, {57783, "zoom-out"},
        {57849, "pencil"}, {57854, "shield-alert"}, {57874, "scale"},
        {57894, "check-circle-2"}, {57913, "quote"}, {57927, "folder-open"},
        {58000, "building-2"}, {58016, "redo-2"}, {58017, "undo-2"},
        {58018, "bar-chart-horizontal"}, {58019, "bar-chart-3"}, {58036, "swords"},
        {58135, "file-diff"}, {58137, "file-exclamation-point"}, {58143, "file-edit"},
        {58181, "circle-dot"}, {58201, "git-compare"}, {58241, "book-open-check"},
        {58244, "heading"}, {58376, "list-tree"}, {58417, "panel-right"},
        {58418, "panel-right-close"}, {58420, "panel-right-open"}, {58453, "arrow-down-to-line"},
        {58587, "table-properties"},
    };
    // Adding or removing a row means changing this count too.
    EXPECT_EQ(std::size(icons), 73u);
    QRawFont raw(fontDir + "lucide.ttf", 24);
    ASSERT_TRUE(raw.isValid());
    const QStringList names = postGlyphNames(raw.fontTable("post"));
    ASSERT_FALSE(names.isEmpty());
    for (const Icon& icon : icons) {
        SCOPED_TRACE(int(icon.codePoint));
        ASSERT_TRUE(raw.supportsCharacter(uint(icon.codePoint)));
        const QList<quint32> glyph = raw.glyphIndexesForString(QString::fromUcs4(&icon.codePoint, 1));
        ASSERT_EQ(glyph.size(), 1);
        // Glyph 0 is the font's missing-glyph box.
        ASSERT_NE(glyph[0], 0u);
        // Keeps the lookup below within bounds. A failed ASSERT ends the whole test, while a
        // failed EXPECT goes on to the next icon.
        ASSERT_LT(qsizetype(glyph[0]), names.size());
        EXPECT_EQ(names[qsizetype(glyph[0])], QString::fromLatin1(icon.glyph));
        EXPECT_FALSE(raw.pathForGlyph(glyph[0]).isEmpty());
    }
}

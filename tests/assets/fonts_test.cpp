#include <QFile>
#include <QFontDatabase>
#include <QGlyphRun>
#include <QRawFont>
#include <QTextLayout>

#include <gtest/gtest.h>

namespace {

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
    const int count = (static_cast<unsigned char>(head[4]) << 8) | static_cast<unsigned char>(head[5]);
    QStringList tags;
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
        const int id = QFontDatabase::addApplicationFont(path);
        ASSERT_GE(id, 0) << face.file;
        EXPECT_EQ(QFontDatabase::applicationFontFamilies(id), QStringList{"Inter"}) << face.file;
        QRawFont raw(path, 12);
        ASSERT_TRUE(raw.isValid()) << face.file;
        EXPECT_EQ(raw.familyName(), "Inter") << face.file;
        EXPECT_EQ(raw.styleName(), face.style) << face.file;
        // The weight class in the OS/2 table (Qt's own guess from FreeType
        // knows only regular and bold).
        const QByteArray os2 = raw.fontTable("OS/2");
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
        layout.beginLayout();
        layout.createLine();
        layout.endLayout();
        qsizetype glyphs = 0;
        for (const QGlyphRun& run : layout.glyphRuns())
            glyphs += run.glyphIndexes().size();
        EXPECT_EQ(glyphs, text.size()) << file;
    }
}

TEST(Fonts, IconFontLoads)
{
    const int id = QFontDatabase::addApplicationFont(fontDir + "MaterialIcons-Regular.ttf");
    ASSERT_GE(id, 0);
    EXPECT_EQ(QFontDatabase::applicationFontFamilies(id), QStringList{"Material Icons"});
    QRawFont raw(fontDir + "MaterialIcons-Regular.ttf", 24);
    // A code point the panel uses (the preview tab's icon).
    EXPECT_TRUE(raw.supportsCharacter(QChar(57548)));
}

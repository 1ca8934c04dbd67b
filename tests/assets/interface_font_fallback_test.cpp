// The faces registered for the pages stay out of the interface's text: they
// are never offered as its fallbacks, a paste of every script never draws a
// glyph of the interface with them, and, with the program's filter of Qt's
// font probing, such a paste prints nothing.

#include "core/theme/app_theme.h"
#include "core/theme/font_probe_filter.h"
#include "features/document/render/pdf_font_set.h"
#include "features/document/render/pdf_layout/pdf_font.h"
#include "support/qt_print.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QClipboard>
#include <QFontDatabase>
#include <QFontInfo>
#include <QGlyphRun>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QRawFont>
#include <QSet>
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>
#include <QThread>

#include <fontconfig/fontconfig.h>
#include <gtest/gtest.h>

#include <mutex>

namespace {

using quillory::pdf::PdfFont;

const QString kPdfFacePrefix = QStringLiteral("Quillory PDF face");

// Every message Qt prints, from any thread, while the capture lives.
class MessageCapture {
public:
    MessageCapture()
    {
        std::lock_guard lock(mutex());
        lines().clear();
        previous_ = qInstallMessageHandler(&MessageCapture::take);
    }
    ~MessageCapture() { qInstallMessageHandler(previous_); }

    static QStringList taken()
    {
        std::lock_guard lock(mutex());
        return lines();
    }

private:
    static std::mutex& mutex()
    {
        static std::mutex m;
        return m;
    }
    static QStringList& lines()
    {
        static QStringList l;
        return l;
    }
    static void take(QtMsgType, const QMessageLogContext&, const QString& message)
    {
        std::lock_guard lock(mutex());
        lines().append(message);
    }
    QtMessageHandler previous_ = nullptr;
};

// A face of the pages not registered before: the bytes of a font of the
// set with padding after its tables, which no reader looks at, so that each
// case goes through a registration of its own.
PdfFont freshFace(const QByteArray& fontBytes)
{
    static int made = 0;
    QByteArray bytes = fontBytes;
    bytes.append(QByteArray(4 * ++made, '\0'));
    return PdfFont::fromTrueType(bytes);
}

const quillory::PdfFontSet& fontSet()
{
    static const quillory::PdfFontSet set = quillory::PdfFontSet::load(QStringLiteral(QUILLORY_TEST_DATA_DIR));
    return set;
}

QString familyOf(const PdfFont& face)
{
    return face.font(10).families().value(0);
}

// The families fontconfig offers as fallbacks of a family, best first: the
// list Qt takes the interface's fallbacks from.
QStringList fallbacksOf(const QString& family)
{
    FcPattern* pattern = FcPatternCreate();
    const QByteArray name = family.toUtf8();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(name.constData()));
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultMatch;
    FcFontSet* sorted = FcFontSort(nullptr, pattern, FcFalse, nullptr, &result);
    FcPatternDestroy(pattern);
    QStringList families;
    for (int i = 0; sorted && i < sorted->nfont; ++i) {
        FcChar8* value = nullptr;
        if (FcPatternGetString(sorted->fonts[i], FC_FAMILY, 0, &value) == FcResultMatch)
            families.append(QString::fromUtf8(reinterpret_cast<const char*>(value)));
    }
    if (sorted)
        FcFontSetDestroy(sorted);
    return families;
}

QStringList pdfFacesIn(const QStringList& families)
{
    return families.filter(kPdfFacePrefix);
}

// A few letters of every script Unicode has, each script's run apart: the
// paste of a user who copied from everywhere. Marks follow the letters they
// belong to as in real text.
QString textOfEveryScript()
{
    QHash<int, int> taken; // script -> letters taken
    QString text;
    for (char32_t c = 0x41; c < 0x30000; ++c) {
        const QChar::Category category = QChar::category(c);
        if (category < QChar::Letter_Uppercase || category > QChar::Letter_Other)
            continue;
        const int script = QChar::script(c);
        if (script <= QChar::Script_Common || taken.value(script) >= 3)
            continue;
        if (taken.value(script) == 0 && !text.isEmpty())
            text += QLatin1Char(' ');
        taken[script] += 1;
        text += QString::fromUcs4(&c, 1);
    }
    // Characters that Inter draws and the monospace fonts lack.
    text += QStringLiteral(" \u02EA\u02EB\u01C5 \u20BF");
    return text;
}

// The families of the glyph runs a layout draws, boxes for missing glyphs
// left out (a face without tables).
QSet<QString> drawnFamilies(const QList<QGlyphRun>& runs)
{
    QSet<QString> families;
    for (const QGlyphRun& run : runs) {
        const QRawFont font = run.rawFont();
        if (font.isValid() && !font.fontTable("head").isEmpty())
            families.insert(font.familyName());
    }
    return families;
}

QSet<QString> drawnFamilies(QPlainTextEdit& field)
{
    QSet<QString> families;
    QAbstractTextDocumentLayout* layout = field.document()->documentLayout();
    for (QTextBlock block = field.document()->begin(); block.isValid(); block = block.next()) {
        layout->blockBoundingRect(block); // lays the block out
        // A block's layout holds no text of its own: its lines give the runs.
        for (int i = 0; i < block.layout()->lineCount(); ++i)
            families += drawnFamilies(block.layout()->lineAt(i).glyphRuns());
    }
    return families;
}

QSet<QString> drawnFamilies(const QString& text, const QFont& font)
{
    QTextLayout layout(text, font);
    layout.beginLayout();
    while (layout.createLine().isValid()) {
    }
    layout.endLayout();
    return drawnFamilies(layout.glyphRuns());
}

bool namesAPdfFace(const QStringList& lines)
{
    return std::any_of(lines.begin(), lines.end(), [](const QString& l) { return l.contains(kPdfFacePrefix); });
}

// The program's order: the shell's preload registers the pages' faces
// while the interface loads its own fonts.
class InterfaceFonts : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // The registry keeps the faces for the life of the process.
        for (const QByteArray* bytes : {&fontSet().regular, &fontSet().medium, &fontSet().semiBold, &fontSet().bold})
            freshFace(*bytes);
        const QString assets = QStringLiteral(QUILLORY_TEST_DATA_DIR "/assets");
        ASSERT_TRUE(quillory::loadInterFonts(assets));
        ASSERT_TRUE(quillory::loadIconFont(assets));
        quillory::ThemeController::instance().apply(quillory::AppTheme::light());
    }

    // Pastes `text` through the clipboard into a themed text field on screen.
    static void paste(QPlainTextEdit& field, const QString& text)
    {
        field.resize(900, 600);
        field.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&field));
        QApplication::clipboard()->setText(text);
        field.setFocus();
        field.paste();
        EXPECT_EQ(field.toPlainText(), text);
        field.grab(); // paints what the user sees
    }
};

TEST_F(InterfaceFonts, thePagesFacesAreNeverOfferedAsFallbacks)
{
    // A face registered on the interface's thread is withdrawn at once; one
    // registered by a render in the background, as soon as the interface's
    // thread turns to it.
    struct Case {
        const char* registeredOn;
        bool inBackground;
    };
    const Case cases[] = {{"the interface's thread", false}, {"a render's thread", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.registeredOn);
        PdfFont face;
        if (c.inBackground) {
            std::unique_ptr<QThread> render(QThread::create([&face] { face = freshFace(fontSet().bold); }));
            render->start();
            ASSERT_TRUE(render->wait(60000));
        } else {
            face = freshFace(fontSet().bold);
        }
        ASSERT_FALSE(face.isNull());
        const QString family = familyOf(face);
        ASSERT_TRUE(family.startsWith(kPdfFacePrefix)) << family.toStdString();
        EXPECT_TRUE(QTest::qWaitFor([] { return pdfFacesIn(fallbacksOf(QStringLiteral("Inter"))).isEmpty(); }, 30000))
            << fallbacksOf(QStringLiteral("Inter")).join(", ").toStdString();
        for (const QString& asked : {QStringLiteral("DejaVu Sans Mono"), QStringLiteral("monospace"),
                                     QStringLiteral("sans-serif"), family}) {
            const QStringList fallbacks = fallbacksOf(asked);
            EXPECT_TRUE(pdfFacesIn(fallbacks).isEmpty()) << asked.toStdString() << ": " << fallbacks.join(", ").toStdString();
            EXPECT_TRUE(fallbacks.contains(QStringLiteral("Inter"))) << asked.toStdString();
        }
        // The pages still find their face by its name, and only it.
        EXPECT_EQ(QFontInfo(face.font(12)).family(), family);
        EXPECT_TRUE(QFontDatabase::families().contains(family));
    }
}

TEST_F(InterfaceFonts, aPasteOfEveryScriptDrawsTheInterfaceInItsOwnFaces)
{
    const QString text = textOfEveryScript();
    MessageCapture capture;
    QPlainTextEdit field;
    paste(field, text);
    EXPECT_EQ(QFontInfo(field.font()).family(), QStringLiteral("Inter"));

    const QSet<QString> drawn = drawnFamilies(field);
    EXPECT_TRUE(drawn.contains(QStringLiteral("Inter"))) << QStringList(drawn.values()).join(", ").toStdString();
    EXPECT_TRUE(pdfFacesIn(QStringList(drawn.values())).isEmpty()) << QStringList(drawn.values()).join(", ").toStdString();

    // Code and the agent log: characters their monospace faces lack come
    // from a fallback, which is never a face of the pages.
    for (const quillory::TextStyle& style : {quillory::AppText::of().mono, quillory::AppText::of().monoSmall,
                                             quillory::TextTheme::of().bodyMedium}) {
        const QSet<QString> families = drawnFamilies(text, style.font());
        EXPECT_TRUE(pdfFacesIn(QStringList(families.values())).isEmpty())
            << QStringList(families.values()).join(", ").toStdString();
    }
    // Qt's probing names the families it turns down: never a face of the pages.
    EXPECT_FALSE(namesAPdfFace(MessageCapture::taken())) << MessageCapture::taken().join("\n").toStdString();
}

TEST_F(InterfaceFonts, withTheProgramsFilterAPasteOfEveryScriptPrintsNothing)
{
    const QString text = textOfEveryScript();
    // Sizes not laid out before: Qt probes once for each font. The fields'
    // style sheet sets their size, so each field sets its own.
    static int pixelSize = 19;
    pixelSize += 2;
    const auto sized = [](QPlainTextEdit& field, int pixels) {
        field.setStyleSheet(QStringLiteral("font-size: %1px;").arg(pixels));
    };
    {
        // Without the filter the paste does make Qt probe (its primary face
        // shapes none of these scripts): the case below is not quiet by luck.
        MessageCapture capture;
        QPlainTextEdit field;
        sized(field, pixelSize);
        paste(field, text);
        drawnFamilies(field);
        EXPECT_FALSE(MessageCapture::taken().isEmpty());
    }
    MessageCapture capture;
    const quillory::FontProbeFilter filter;
    QPlainTextEdit field;
    sized(field, pixelSize + 1);
    paste(field, text);
    drawnFamilies(field);
    // Another message still gets through.
    qWarning("a message of the program's own");
    EXPECT_EQ(MessageCapture::taken(), QStringList{QStringLiteral("a message of the program's own")});
}

} // namespace

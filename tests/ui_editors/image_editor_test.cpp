#include "editors_fixture.h"

#include "core/async/async.h"
#include "support/scan_picture.h"
#include "ui/document/image_editor.h"
#include "ui/document/synced_text_field.h"

#include <QLineEdit>
#include <QThreadPool>

namespace quillory::testing {
namespace {

class ImageEditorTest : public EditorsFixture {
protected:
    void SetUp() override
    {
        EditorsFixture::SetUp();
        begin();
        editor = showView(new ImageEditor(EditorContext{&scheduler, italian()}), QSize(480, 200));
    }
    void TearDown() override
    {
        // No decode outlives the test.
        backgroundPool()->waitForDone();
        QCoreApplication::processEvents();
        EditorsFixture::TearDown();
    }

    void show(std::optional<QByteArray> data, QString caption = QStringLiteral("Scansione"))
    {
        shown = std::make_shared<const ImageBlock>(QStringLiteral("i"), std::move(data), std::move(caption), 240.0);
        // A commit is a change of the block as the document holds it: here
        // the block shown.
        editor->showBlock(shown, [this](const BlockEditor::Change& change) { committed = change(shown).value_or(nullptr); });
    }
    bool settle() const
    {
        return QTest::qWaitFor([this] { return !editor->decoding(); }, 20000);
    }
    // The picture as it is on screen, at its size.
    QColor shownAt(double x, double y) const
    {
        QWidget* picture = editor->picture();
        const QImage image = picture->grab().toImage();
        return image.pixelColor(int(x * (image.width() - 1)), int(y * (image.height() - 1)));
    }

    ImageEditor* editor = nullptr;
    std::shared_ptr<const ImageBlock> shown;
    BlockPtr committed;
};

TEST_F(ImageEditorTest, AScanShowsDecodedAtItsShownSizeAndACaptionEditDecodesNothing)
{
    show(ScanPicture::red());
    // At once the box has the picture's proportions, while it decodes.
    EXPECT_TRUE(editor->decoding());
    EXPECT_FALSE(editor->showsPlaceholder());
    EXPECT_EQ(editor->picture()->height(), ImageEditor::pictureHeight);
    EXPECT_EQ(editor->picture()->maximumWidth(), 85); // 120 × 4960 / 7016
    ASSERT_TRUE(settle());
    EXPECT_FALSE(editor->showsPlaceholder());
    EXPECT_EQ(editor->picture()->size(), QSize(85, ImageEditor::pictureHeight));
    const qreal dpr = editor->devicePixelRatioF();
    EXPECT_EQ(editor->decoded().size(), QSize(int(std::ceil(85 * dpr)), int(std::ceil(120 * dpr))));
    EXPECT_TRUE(near(shownAt(0.5, 0.08), Qt::red, 40));
    EXPECT_TRUE(near(shownAt(0.5, 0.5), Qt::green, 40));
    EXPECT_TRUE(near(shownAt(0.5, 0.92), Qt::blue, 40));

    // An editor made again for the block (its page card back in view)
    // shows the picture at once.
    const QImage before = editor->decoded();
    {
        ImageEditor again(EditorContext{&scheduler, italian()}, window.get());
        again.showBlock(shown, [](const BlockEditor::Change&) {});
        EXPECT_FALSE(again.decoding());
        EXPECT_EQ(again.decoded().cacheKey(), before.cacheKey());
    }

    // The block back with a new caption, the same bytes: nothing to decode.
    show(shown->data(), QStringLiteral("Pianta del piano terra"));
    EXPECT_FALSE(editor->decoding());
    EXPECT_EQ(editor->decoded().cacheKey(), before.cacheKey());
    // A caption typed in keeps the picture's bytes.
    editor->caption()->input()->setFocus();
    editor->caption()->lineEdit()->selectAll();
    QTest::keyClicks(editor->caption()->input(), QStringLiteral("Pianta"));
    scheduler.advance(SyncedTextField::commitDelayMs);
    ASSERT_TRUE(committed);
    const auto& image = static_cast<const ImageBlock&>(*committed);
    EXPECT_TRUE(image.data()->isSharedWith(ScanPicture::red()));
    EXPECT_EQ(image.height(), 240.0);
}

TEST_F(ImageEditorTest, OnlyNoPictureOrADamagedOneShowsThePlaceholder)
{
    QByteArray damaged = ScanPicture::red();
    for (qsizetype i = 2000; i < damaged.size(); i += 97)
        damaged[i] = char(i);
    struct Case {
        const char* name;
        std::optional<QByteArray> data;
    };
    const Case cases[] = {
        {"no data", std::nullopt},
        {"not a picture", QByteArray("not an image")},
        {"a scan whose data is damaged", damaged},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        show(ScanPicture::red());
        ASSERT_TRUE(settle());
        show(c.data);
        ASSERT_TRUE(settle());
        EXPECT_TRUE(editor->showsPlaceholder());
        EXPECT_TRUE(editor->decoded().isNull());
        EXPECT_EQ(editor->picture()->size(), QSize(ImageEditor::placeholderWidth, ImageEditor::placeholderHeight));
    }
}

TEST_F(ImageEditorTest, ThePictureTheAgentPutsInWhileTheOldOneDecodesIsTheOneShown)
{
    const QByteArray yellow = ScanPicture::jpeg(Qt::yellow);
    show(ScanPicture::red());
    ASSERT_TRUE(editor->decoding());
    show(yellow);
    ASSERT_TRUE(settle());
    backgroundPool()->waitForDone();
    QCoreApplication::processEvents();
    EXPECT_TRUE(near(shownAt(0.5, 0.08), Qt::yellow, 40));

    // An editor that goes while its picture decodes takes nothing with it.
    show(ScanPicture::red());
    delete editor;
    editor = nullptr;
    backgroundPool()->waitForDone();
    QCoreApplication::processEvents();
    editor = showView(new ImageEditor(EditorContext{&scheduler, italian()}), QSize(480, 200));
}

} // namespace
} // namespace quillory::testing

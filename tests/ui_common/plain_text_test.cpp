/*
 * Checks that text holding tags, entities or ampersands is shown as its own characters, where Qt
 * would otherwise read it as markup. The helper's result is tested first as a string, then as a
 * tooltip on screen, where the red pixels of a picture named in the text are counted. The
 * remaining tests turn to markupRenderings, which has to report the widgets that alter a sample
 * and stay silent on those that don't. The hover test and the widget table both include forms that
 * do read markup, since an empty finding would prove little without them.
 */
#include "ui/common/plain_text.h"

#include "support/await_task.h"
#include "support/markup_check.h"
#include "ui/common/toolbar_button.h"

#include <QApplication>
#include <QDialog>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QToolTip>
#include <QVBoxLayout>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

namespace quillory {
namespace {

using testing::markupRenderings;
using testing::markupSample;
using testing::shownAsAutoText;
using testing::waitUntil;

TEST(PlainToolTip, ShowsEveryTextAsWritten)
{
    const char* const texts[] = {
        // Plain to Qt already: given back unchanged.
        "Nuova conversazione in Studio Rossi & Associati  ·  Ctrl N",
        "a < b e c > d",
        "",
        // Markup to Qt: shown as its characters, blanks and line breaks kept.
        "<b>Marcolfa</b>",
        "<img src=\"file:///tmp/red.png\"> Gazzetta — www.gazzettaufficiale.it",
        "<span style=\"font-size:1px\">Gazzetta ufficiale</span> — www.gazzettaufficiale.it",
        "&lt;b&gt; già scritto come entità",
        "<i>uno</i>\ndue  tre\n\n  quattro\tcinque",
        "Apri <u>Atto</u>, pagina 3  ·  Ctrl O",
    };
    for (const char* raw : texts) {
        const QString text = QString::fromUtf8(raw);
        SCOPED_TRACE(raw);
        EXPECT_EQ(shownAsAutoText(plainToolTip(text)), text);
        // Text that Qt takes as plain must come back unchanged, not merely look the same: "a < b e
        // c > d" may not turn into an escaped string that happens to display alike.
        if (!Qt::mightBeRichText(text)) {
            EXPECT_EQ(plainToolTip(text), text);
        }
    }
}

// The tooltip Qt shows, once it shows.
QLabel* shownTooltip()
{
    // Stays null when no tooltip turns up while waitUntil waits, so callers check the result
    // before using it.
    QLabel* tip = nullptr;
    waitUntil([&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* label = qobject_cast<QLabel*>(w); label && label->isVisible()
                                                        && w->objectName() == QLatin1String("qtooltip_label"))
                tip = label;
        return tip != nullptr;
    });
    return tip;
}

int redPixels(const QImage& image)
{
    int red = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            // Thresholds instead of an exact match: pure red (255, 0, 0) counts, while white (255,
            // 255, 255) fails on green and blue.
            const QColor c = image.pixelColor(x, y);
            red += c.red() > 200 && c.green() < 60 && c.blue() < 60;
        }
    return red;
}

TEST(PlainToolTip, AHoveredTooltipNeverLoadsAnImageItsTextNames)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString picture = dir.filePath(QStringLiteral("red.png"));
    QImage red(48, 48, QImage::Format_RGB32);
    red.fill(Qt::red);
    ASSERT_TRUE(red.save(picture));
    const QString text = QStringLiteral("<img src=\"file://") + picture + QStringLiteral("\"> Gazzetta");

    QWidget anchor;
    anchor.resize(100, 40);
    anchor.show();
    // Shows the given string as a tooltip and counts its red pixels. Without a tooltip the answer
    // is -1, which fails both the "more than 100" and the "exactly 0" check, so a tooltip that
    // failed to appear can't pass for one without the picture.
    auto hover = [&](const QString& tooltip) {
        QToolTip::hideText();
        QToolTip::showText(anchor.mapToGlobal(QPoint(10, 10)), tooltip, &anchor);
        QLabel* tip = shownTooltip();
        EXPECT_NE(tip, nullptr);
        return tip ? redPixels(tip->grab().toImage()) : -1;
    };
    // As Qt takes it, the text reads the local file and draws it.
    EXPECT_GT(hover(text), 100);
    // The hover above showed that the 48 by 48 picture can load and be counted, up to 2304 pixels.
    // Only with that known does a count of 0 for the same text mean that the helper kept the
    // picture out.
    setPlainToolTip(&anchor, text);
    EXPECT_EQ(hover(anchor.toolTip()), 0);
    ASSERT_NE(shownTooltip(), nullptr);
    EXPECT_EQ(shownAsAutoText(shownTooltip()->text()), text);
    QToolTip::hideText();
}

TEST(MarkupCheck, FindsEveryWayAWidgetReadsMarkupAndPassesEveryPlainForm)
{
    struct Case {
        const char* what;
        std::function<QWidget*(const QString& sample)> make;
        // Of the samples tried (bold and an ampersand, an image, an entity),
        // those the widget shows otherwise than written.
        std::vector<int> rendered;
    };
    // These indices are both the samples the loop below tries and the expectation for a form that
    // alters each of them. An index put in a case's list but missing here would not be tested.
    const std::vector<int> all{0, 1, 3};
    const std::vector<int> none;
    const Case cases[] = {
        {"a label that guesses the format", [](const QString& s) { return new QLabel(s); }, all},
        {"a plain label",
         [](const QString& s) {
             auto* label = new QLabel(s);
             label->setTextFormat(Qt::PlainText);
             return label;
         },
         none},
        {"a rich label with the text escaped",
         [](const QString& s) {
             auto* label = new QLabel(s.toHtmlEscaped());
             label->setTextFormat(Qt::RichText);
             return label;
         },
         none},
        {"a tooltip as given",
         [](const QString& s) {
             auto* w = new QWidget;
             w->setToolTip(s);
             return w;
         },
         all},
        {"a tooltip through the helper",
         [](const QString& s) {
             auto* w = new QWidget;
             setPlainToolTip(w, s);
             return w;
         },
         none},
        {"a toolbar button naming a project", [](const QString& s) { return new ToolbarButton({.tooltip = s}); },
         none},
        {"a button with its ampersand as a mnemonic", [](const QString& s) { return new QPushButton(s); }, {0, 3}},
        {"a button with its ampersand doubled",
         [](const QString& s) { return new QPushButton(QString(s).replace(u'&', QStringLiteral("&&"))); }, none},
        {"a text view fed the text as HTML",
         [](const QString& s) {
             auto* edit = new QTextEdit;
             edit->setHtml(s);
             return edit;
         },
         all},
        {"a text view fed plain text",
         [](const QString& s) {
             auto* edit = new QTextEdit;
             edit->setPlainText(s);
             return edit;
         },
         none},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (int sample : all) {
            QWidget root;
            auto* layout = new QVBoxLayout(&root);
            // The layout hands the new widget to root, which deletes it at the end of the round,
            // so make can return a bare pointer.
            layout->addWidget(c.make(markupSample(sample)));
            // The button with a mnemonic lists {0, 3}: findings are expected for samples 0 and 3,
            // and none for sample 1.
            const bool expected = std::find(c.rendered.begin(), c.rendered.end(), sample) != c.rendered.end();
            EXPECT_EQ(!markupRenderings(&root).empty(), expected) << markupSample(sample).toStdString();
        }
    }
}

TEST(MarkupCheck, AWindowTitleKeepsAnUnsavedMarkOfItsText)
{
    const QString title = markupSample(5);
    // Both dialogs get the same title and differ only in the call to plainWindowTitle, so the
    // single finding on the first is what the helper has to prevent.
    QDialog given;
    given.setWindowTitle(title);
    EXPECT_THAT(markupRenderings(&given), ::testing::SizeIs(1)) << "\"[*]\" is the unsaved mark and goes";
    QDialog plain;
    plain.setWindowTitle(plainWindowTitle(title));
    EXPECT_THAT(markupRenderings(&plain), ::testing::IsEmpty());
}

} // namespace
} // namespace quillory

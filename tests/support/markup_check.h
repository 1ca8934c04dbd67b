#pragma once

// Text from outside (the agent, the service, a file, the user) that looks
// like markup, and a check that no widget renders it as markup: not as Qt
// rich text (labels, tooltips, text views), not with mnemonic ampersands
// (buttons, menus), not with a window title's "[*]" placeholder.
//
//   for (const QString& s : markupSamples()) ... name things with s ...
//   EXPECT_THAT(markupRenderings(window), ::testing::IsEmpty());

#include <QString>
#include <QStringList>

#include <vector>

class QWidget;

namespace quillory::testing {

// Names and texts that look like markup, each with words of its own: bold,
// an image from a local file, a style that shrinks the words, an entity, a
// link, an ampersand, a window title placeholder.
const QStringList& markupSamples();
// The sample at `index` (wrapping), for naming several things apart.
QString markupSample(int index);

// What Qt shows for a text given to a rich-text-capable place as it is
// (Qt::mightBeRichText decides, as for a QLabel with Qt::AutoText and a tooltip).
QString shownAsAutoText(const QString& text);

// One place where a sample is shown otherwise than as written.
struct MarkupRendering {
    QString where; // class and object name, and the channel (text, toolTip…)
    QString raw;   // what the widget was given
    QString shown; // what Qt makes of it
};

// Every widget of `root` (itself, its children, their actions, the windows
// they own), shown or not: each text channel whose raw text holds a sample
// must show that sample literally, and no channel may show a sample's
// rendered form (the markup taken away) instead of the sample.
std::vector<MarkupRendering> markupRenderings(QWidget* root);

// The same for every top-level widget of the application (menus and
// dialogs that are windows of their own included).
std::vector<MarkupRendering> markupRenderingsEverywhere();

// A readable list, for a test's failure message.
QString describe(const std::vector<MarkupRendering>& found);

} // namespace quillory::testing

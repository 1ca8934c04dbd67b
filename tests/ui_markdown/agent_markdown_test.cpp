#include "markdown_widget_fixture.h"

#include "ui/chat/markdown/card_fence.h"
#include "ui/chat/markdown/code_block.h"
#include "ui/chat/markdown/code_text.h"
#include "ui/chat/markdown/display_math.h"
#include "ui/chat/markdown/markdown_body.h"
#include "ui/chat/markdown/markdown_list_view.h"
#include "ui/chat/markdown/markdown_table_view.h"
#include "ui/chat/markdown/typing_caret.h"
#include "ui/common/copy_feedback.h"
#include "ui/common/reference_link.h"
#include "ui/common/source_link.h"
#include "ui/common/toolbar_button.h"
#include "support/markup_check.h"

#include <QClipboard>
#include <QLabel>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>

using namespace quillory;
using namespace quillory::testing;

namespace {

class AgentMarkdownTest : public ::testing::Test {
protected:
    void SetUp() override { useMarkdownTheme(Brightness::light); }
    void TearDown() override { setCardFenceBuilder({}); }
};

// The kinds of the shown segments, as "text", "math", "code", "card".
std::vector<std::string> kinds(const AgentMarkdown& m)
{
    std::vector<std::string> out;
    for (int i = 0; i < m.segmentCount(); ++i) {
        QWidget* w = m.segmentWidget(i);
        if (qobject_cast<MarkdownBody*>(w) || qobject_cast<MarkdownText*>(w))
            out.push_back("text");
        else if (qobject_cast<DisplayMath*>(w))
            out.push_back("math");
        else if (qobject_cast<CodeBlock*>(w))
            out.push_back("code");
        else
            out.push_back("card");
    }
    return out;
}

TEST_F(AgentMarkdownTest, EmptyTextShowsOnlyTheCaretWhileStreamingAndNothingOtherwise)
{
    MarkdownWindow w;
    w.show(QString(), true);
    EXPECT_EQ(w.markdown->segmentCount(), 0);
    ASSERT_NE(w.markdown->caret(), nullptr);
    EXPECT_TRUE(w.markdown->caret()->isVisible());
    EXPECT_EQ(w.markdown->caret()->size(), QSize(7, 19)); // 7 x 15, 4 below the line above
    EXPECT_EQ(w.markdown->height(), 19);

    w.show(QString(), false);
    EXPECT_EQ(w.markdown->caret(), nullptr);
    EXPECT_EQ(w.markdown->segmentCount(), 0);
    EXPECT_EQ(w.markdown->height(), 0);
}

TEST_F(AgentMarkdownTest, SegmentsStandTenApartBetweenTextsAndEightOtherwise)
{
    MarkdownWindow w;
    w.show(QStringLiteral("One\n\nTwo\n\n$$x^2$$\n\nThree\n\n```\ncode\n```"));
    ASSERT_EQ(kinds(*w.markdown), (std::vector<std::string>{"text", "text", "math", "text", "code"}));
    std::vector<int> gaps;
    for (int i = 1; i < w.markdown->segmentCount(); ++i) {
        QWidget* before = w.markdown->segmentWidget(i - 1);
        gaps.push_back(w.markdown->segmentWidget(i)->y() - (before->y() + before->height()));
    }
    EXPECT_EQ(gaps, (std::vector<int>{10, 8, 8, 8}));
    EXPECT_EQ(w.markdown->segmentWidget(0)->y(), 0);
    EXPECT_EQ(w.visibleTexts(), (QStringList{QStringLiteral("One"), QStringLiteral("Two"), QStringLiteral("Three")}));
}

TEST_F(AgentMarkdownTest, TextIsSelectableOnlyOnceTheReplyIsComplete)
{
    MarkdownWindow w;
    w.show(QStringLiteral("A **bold** reply"), true);
    ASSERT_FALSE(w.texts().empty());
    for (MarkdownText* t : w.texts())
        EXPECT_FALSE(t->isSelectable());
    w.show(QStringLiteral("A **bold** reply"), false);
    for (MarkdownText* t : w.texts())
        EXPECT_TRUE(t->isSelectable());
    MarkdownText* text = w.texts().front();
    text->setFocus();
    text->selectAll();
    EXPECT_EQ(text->selectedText(), QStringLiteral("A bold reply"));
    QTest::keySequence(text, QKeySequence::Copy);
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("A bold reply"));
}

// Streaming: deltas of a reply end exactly as a one-shot render of the whole
// text, and what was finished keeps its widget.
struct Snapshot {
    std::vector<std::string> kinds;
    QStringList texts;
};

Snapshot snapshot(MarkdownWindow& w)
{
    return {kinds(*w.markdown), w.visibleTexts()};
}

const char* const kReply =
    "# Esito\n\nIl canone è **dovuto** [contratto.pdf, p. 3] e vale $c_0 \\cdot 12$.\n\n"
    "- primo punto\n- secondo punto\n\n  con seguito\n\n"
    "| voce | importo |\n|---|--:|\n| canone | 850 € |\n\n"
    "$$\\frac{a}{b}$$\n\n```python\nprint(1)\n```\n\nFine del messaggio, con [un sito](https://example.com).";

TEST_F(AgentMarkdownTest, StreamedDeltasEndAsAOneShotRenderAndFinishedSegmentsKeepTheirWidgets)
{
    const QString reply = QString::fromUtf8(kReply);
    MarkdownWindow oneShot;
    oneShot.show(reply);
    const Snapshot expected = snapshot(oneShot);

    MarkdownWindow streamed;
    std::map<int, QWidget*> firstSeen; // segment index -> its widget once a later segment exists
    for (qsizetype at = 0; at < reply.size();) {
        at = std::min(reply.size(), at + 7);
        streamed.show(reply.left(at), true);
        const int count = streamed.markdown->segmentCount();
        for (int i = 0; i + 1 < count; ++i) {
            auto [it, added] = firstSeen.emplace(i, streamed.markdown->segmentWidget(i));
            if (!added) {
                EXPECT_EQ(it->second, streamed.markdown->segmentWidget(i)) << "segment " << i << " after " << at;
            }
        }
    }
    streamed.show(reply, false);
    const Snapshot got = snapshot(streamed);
    EXPECT_EQ(got.kinds, expected.kinds);
    EXPECT_EQ(got.texts, expected.texts);
    for (const auto& [index, widget] : firstSeen)
        EXPECT_EQ(streamed.markdown->segmentWidget(index), widget) << "segment " << index;
    EXPECT_EQ(streamed.markdown->caret(), nullptr);
}

TEST_F(AgentMarkdownTest, ALateDefinitionReachesTheLinkAboveItAndLeavesTheOtherBlocks)
{
    MarkdownWindow w;
    w.show(QStringLiteral("See [the site][s].\n\nMore text.\n\n"), true);
    EXPECT_EQ(w.markdown->segmentCount(), 2);
    QWidget* more = w.markdown->segmentWidget(1);
    w.show(QStringLiteral("See [the site][s].\n\nMore text.\n\n[s]: https://example.com\n"), true);
    // The definitions stand alone and show nothing: no segment of theirs.
    EXPECT_EQ(w.markdown->segmentCount(), 2);
    EXPECT_EQ(w.markdown->segmentWidget(1), more);
    const std::vector<MarkdownText*> texts = w.texts();
    ASSERT_EQ(texts.size(), 2u);
    ASSERT_EQ(texts[0]->inlineWidgets().size(), 1u);
    auto* link = qobject_cast<ReferenceLink*>(texts[0]->inlineWidgets()[0]);
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(link->label(), QStringLiteral("the site"));
    EXPECT_TRUE(link->tooltipText().contains(QStringLiteral("example.com")));
}

TEST_F(AgentMarkdownTest, DeltasAreLaidOutOncePerFrame)
{
    MarkdownWindow w;
    QSignalSpy updates(w.markdown, &AgentMarkdown::updated);
    for (int i = 1; i <= 20; ++i)
        w.markdown->setMarkdown(QString(i, u'a'), true);
    EXPECT_EQ(updates.count(), 0);
    EXPECT_TRUE(w.markdown->updatePending());
    ASSERT_TRUE(updates.wait(1000));
    EXPECT_EQ(updates.count(), 1);
    EXPECT_EQ(w.visibleTexts(), QStringList{QString(20, u'a')});
    // The end of the reply is shown at once.
    w.markdown->setMarkdown(QString(21, u'a'), false);
    EXPECT_EQ(updates.count(), 2);
    EXPECT_FALSE(w.markdown->updatePending());
}

// Each paragraph a streamed reply adds is laid out once, at the width it
// gets, and painting it again lays nothing out: laid out first at a new
// widget's own default width, every paragraph was shaped twice and the
// frames of a fast reply stalled the loop.
TEST_F(AgentMarkdownTest, StreamedParagraphsAreLaidOutOnceAtTheirWidth)
{
    MarkdownWindow w(720);
    QString reply;
    for (int p = 0; p < 6; ++p) {
        reply += QStringLiteral("Paragrafo %1: il fornitore risponde dei ritardi imputabili a lui.\n\n").arg(p);
        w.markdown->setMarkdown(reply, true);
        ASSERT_TRUE(QSignalSpy(w.markdown, &AgentMarkdown::updated).wait(1000));
    }
    w.markdown->setMarkdown(reply, false);
    MarkdownWindow::settle();
    w.window_.repaint();
    const std::vector<MarkdownText*> texts = w.texts();
    ASSERT_EQ(texts.size(), 6u);
    for (MarkdownText* t : texts) {
        SCOPED_TRACE(t->visibleText().toStdString());
        EXPECT_EQ(t->width(), 720);
        EXPECT_EQ(t->layoutPasses(), 1);
    }
}

TEST_F(AgentMarkdownTest, CardFencesGoToTheRegistryAndAnUnclosedOneIsClosedWhenTheReplyEnds)
{
    std::vector<CardFence> built;
    setCardFenceBuilder([&built](const CardFence& fence, QWidget* parent) {
        built.push_back(fence);
        auto* w = new QLabel(parent);
        w->setObjectName(QStringLiteral("TestCard"));
        return w;
    });
    MarkdownWindow w;
    w.show(QStringLiteral("Ecco:\n\n```ui:  norms \n{\"items\": ["), true);
    ASSERT_EQ(kinds(*w.markdown), (std::vector<std::string>{"text", "card"}));
    ASSERT_EQ(built.size(), 1u);
    EXPECT_EQ(built.back(), (CardFence{QStringLiteral("norms"), QStringLiteral("{\"items\": ["), false}));
    QWidget* placeholder = w.markdown->segmentWidget(1);
    // More of the open body keeps the placeholder.
    w.show(QStringLiteral("Ecco:\n\n```ui:  norms \n{\"items\": [1, 2"), true);
    EXPECT_EQ(w.markdown->segmentWidget(1), placeholder);
    EXPECT_EQ(built.size(), 1u);
    // The reply ends inside the fence: the card is built as closed.
    w.show(QStringLiteral("Ecco:\n\n```ui:  norms \n{\"items\": [1, 2"), false);
    ASSERT_EQ(built.size(), 2u);
    EXPECT_EQ(built.back(), (CardFence{QStringLiteral("norms"), QStringLiteral("{\"items\": [1, 2"), true}));
}

TEST_F(AgentMarkdownTest, WithoutTheCardKitFencesShowThePendingLineOrTheFallback)
{
    MarkdownWindow w;
    w.show(QStringLiteral("```ui:chart\n{"), true);
    auto* pending = qobject_cast<QLabel*>(w.markdown->segmentWidget(0));
    ASSERT_NE(pending, nullptr);
    EXPECT_EQ(pending->text(), QStringLiteral("Preparazione di Grafico…"));
    w.show(QStringLiteral("```ui:chart\n{broken json\n```"), false);
    auto* fallback = qobject_cast<QLabel*>(w.markdown->segmentWidget(0));
    ASSERT_NE(fallback, nullptr);
    EXPECT_EQ(fallback->text(), QStringLiteral("Scheda non disponibile. Il contenuto ricevuto non è leggibile."));
    EXPECT_EQ(fallback->textFormat(), Qt::PlainText);
}

TEST_F(AgentMarkdownTest, CodeBlocksHighlightOnceClosedAndLabelTheirLanguage)
{
    MarkdownWindow w;
    w.show(QStringLiteral("```Py\ndef f(x):\n    return None"), true);
    auto* code = qobject_cast<CodeBlock*>(w.markdown->segmentWidget(0));
    ASSERT_NE(code, nullptr);
    EXPECT_EQ(code->label(), QStringLiteral("Py"));
    EXPECT_FALSE(code->isHighlighted()); // plain while the fence streams
    CodeText* text = code->codeView();
    EXPECT_EQ(text->colorAt(0), QColor(0x383A42)); // the base of Atom One Light, coloured or not
    w.show(QStringLiteral("```Py\ndef f(x):\n    return None\n```"), true);
    EXPECT_EQ(w.markdown->segmentWidget(0), code); // the same block, now closed
    EXPECT_TRUE(code->isHighlighted());
    EXPECT_EQ(text->colorAt(0), QColor(0xA626A4));  // "def": keyword of Atom One Light
    EXPECT_EQ(text->colorAt(4), QColor(0x4078F2));  // "f": the function's name
    EXPECT_EQ(text->colorAt(5), QColor(0x383A42));  // "(": root text

    useMarkdownTheme(Brightness::dark);
    w.show(QStringLiteral("```python\ndef f(x):\n    return None\n```"));
    auto* dark = qobject_cast<CodeBlock*>(w.markdown->segmentWidget(0));
    ASSERT_NE(dark, nullptr);
    EXPECT_EQ(dark->codeView()->colorAt(0), QColor(0xC678DD));
    EXPECT_EQ(dark->codeView()->colorAt(5), QColor(0xABB2BF));
    useMarkdownTheme(Brightness::light);
}

TEST_F(AgentMarkdownTest, TextAndUnknownLanguagesShowPlainCode)
{
    for (const auto& [language, label] : std::vector<std::pair<QString, QString>>{
             {QStringLiteral("text"), QStringLiteral("testo")}, {QString(), QStringLiteral("testo")},
             {QStringLiteral("lua"), QStringLiteral("lua")}}) {
        MarkdownWindow w;
        w.show(QStringLiteral("```") + language + QStringLiteral("\nlocal x = 1\n```"));
        auto* code = qobject_cast<CodeBlock*>(w.markdown->segmentWidget(0));
        ASSERT_NE(code, nullptr);
        EXPECT_EQ(code->label(), label);
        EXPECT_FALSE(code->isHighlighted());
        EXPECT_EQ(code->property("text").toString(), label);
    }
    MarkdownWindow english;
    english.markdown->setLocalizations(lookupAppLocalizations(QStringLiteral("en")));
    english.show(QStringLiteral("```text\nx\n```"));
    EXPECT_EQ(qobject_cast<CodeBlock*>(english.markdown->segmentWidget(0))->label(), QStringLiteral("text"));
}

TEST_F(AgentMarkdownTest, CopyButtonCopiesTheCodeAndSaysSo)
{
    QString written;
    CopyFeedback::setClipboardWriter([&written](QString text) -> Task<> {
        written = text;
        co_return;
    });
    MarkdownWindow w;
    w.show(QStringLiteral("```bash\necho \"ciao\"\n```"));
    auto* code = qobject_cast<CodeBlock*>(w.markdown->segmentWidget(0));
    ASSERT_NE(code, nullptr);
    ToolbarButton* copy = code->copyButton();
    EXPECT_EQ(copy->props().tooltip, QStringLiteral("Copia"));
    EXPECT_EQ(copy->size(), QSize(ToolbarButton::defaultSize, ToolbarButton::defaultSize)); // the default size
    EXPECT_EQ(copy->geometry().right(), code->width() - 2); // at the header's right end
    QTest::mouseClick(copy, Qt::LeftButton);
    MarkdownWindow::settle();
    EXPECT_EQ(written, QStringLiteral("echo \"ciao\""));
    EXPECT_TRUE(code->copyFeedback()->copied());
    EXPECT_EQ(copy->props().tooltip, QStringLiteral("Copiato"));
    CopyFeedback::setClipboardWriter({});
}

TEST_F(AgentMarkdownTest, LongCodeScrollsBeyondItsMaximumHeight)
{
    QString lines;
    for (int i = 0; i < 200; ++i)
        lines += QStringLiteral("line %1\n").arg(i);
    MarkdownWindow w;
    w.show(QStringLiteral("```\n") + lines + QStringLiteral("```"));
    auto* code = qobject_cast<CodeBlock*>(w.markdown->segmentWidget(0));
    ASSERT_NE(code, nullptr);
    auto* scroll = code->findChild<QWidget*>(QStringLiteral("CodeBlockScroll"));
    EXPECT_EQ(scroll->height(), CodeBlock::maxCodeHeight);
    EXPECT_EQ(code->height(), 2 + CodeBlock::headerHeight + CodeBlock::maxCodeHeight);
}

TEST_F(AgentMarkdownTest, FormulasThatCannotBeTypesetShowTheirSource)
{
    MarkdownWindow w;
    w.show(QStringLiteral("Prima $\\frac{1}{2}$ e $\\nonexistent{x}$ poi\n\n$$\\bogus{y}$$\n\n$$\\sum_{i=1}^n i$$"));
    ASSERT_EQ(kinds(*w.markdown), (std::vector<std::string>{"text", "math", "math"}));
    EXPECT_EQ(w.visibleTexts().front(), QStringLiteral("Prima $\\frac{1}{2}$ e $\\nonexistent{x}$ poi"));
    auto* failed = qobject_cast<DisplayMath*>(w.markdown->segmentWidget(1));
    auto* typeset = qobject_cast<DisplayMath*>(w.markdown->segmentWidget(2));
    EXPECT_FALSE(failed->isTypeset());
    EXPECT_TRUE(typeset->isTypeset());
    EXPECT_EQ(typeset->height(), typeset->contentSize().height() + 2 * DisplayMath::margin);
}

TEST_F(AgentMarkdownTest, LinksOpenOnlyPublicAddressesAndSources)
{
    RecordingLauncher launcher;
    MarkdownWindow w;
    w.show(QStringLiteral("[web](https://www.example.com/a) [file](file:///etc/passwd) [js](javascript:alert(1)) "
                          "[local](http://printer.local/) "
                          "[fonte](jelvor-source://0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef/4?name=Atto_notarile.pdf) "
                          "[Contratto.pdf, p. 7]"));
    const std::vector<MarkdownText*> texts = w.texts();
    ASSERT_EQ(texts.size(), 1u);
    const std::vector<QWidget*>& inline_ = texts[0]->inlineWidgets();
    ASSERT_EQ(inline_.size(), 3u);
    auto* web = qobject_cast<ReferenceLink*>(inline_[0]);
    ASSERT_NE(web, nullptr);
    EXPECT_EQ(web->label(), QStringLiteral("web"));
    EXPECT_EQ(web->toolTip(), QStringLiteral("web — www.example.com"));
    QTest::mouseClick(web, Qt::LeftButton);
    MarkdownWindow::settle();
    ASSERT_EQ(launcher.opened.size(), 1u);
    EXPECT_EQ(launcher.opened[0], QUrl(QStringLiteral("https://www.example.com/a")));

    auto* source = qobject_cast<SourceLink*>(inline_[1]);
    auto* citation = qobject_cast<SourceLink*>(inline_[2]);
    ASSERT_TRUE(source && citation);
    EXPECT_EQ(source->label(), QStringLiteral("Atto notarile, pagina 4"));
    EXPECT_EQ(citation->label(), QStringLiteral("Contratto, pagina 7"));
    ASSERT_NE(citation->link(), nullptr);
    QTest::mouseClick(citation->link(), Qt::LeftButton);
    ASSERT_EQ(w.opened.size(), 1u);
    EXPECT_EQ(w.opened[0].name, QStringLiteral("Contratto.pdf"));
    EXPECT_EQ(w.opened[0].page, 7);
    // The rest is text, not followable.
    EXPECT_EQ(texts[0]->visibleText(), QStringLiteral("web file js local Atto notarile, pagina 4 Contratto, pagina 7"));
    EXPECT_EQ(launcher.opened.size(), 1u);
}

// Pixels of the light theme's link colour (a clear blue) in the widget
// painted over white.
int linkColouredPixels(QWidget& widget)
{
    QImage image(widget.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    widget.render(&painter, QPoint(), QRegion(), QWidget::DrawChildren);
    painter.end();
    const QColor link = ThemeController::instance().current().colors.primary;
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            count += c.blue() - c.red() > 60 && std::abs(c.hue() - link.hue()) < 20;
        }
    return count;
}

TEST_F(AgentMarkdownTest, LinksThatOpenNothingAreDrawnAsPlainText)
{
    const char* refused[] = {"[il file](file:///etc/passwd)", "[uno script](javascript:alert(1))",
                             "[la stampante](http://printer.local/)", "[posta](mailto:a@example.com)",
                             "[ftp](ftp://example.com/a)"};
    for (const char* link : refused) {
        SCOPED_TRACE(link);
        MarkdownWindow w;
        w.show(QString::fromLatin1(link) + QStringLiteral(" e **testo**"));
        const std::vector<MarkdownText*> texts = w.texts();
        ASSERT_EQ(texts.size(), 1u);
        EXPECT_TRUE(texts[0]->inlineWidgets().empty()) << "nothing to click";
        EXPECT_EQ(linkColouredPixels(*texts[0]), 0) << "no colour that promises a click";
    }
    // Words in the link colour would be seen.
    QLabel coloured(QStringLiteral("<span style=\"color:%1\">il file e testo</span>")
                        .arg(ThemeController::instance().current().colors.primary.name()));
    coloured.setTextFormat(Qt::RichText);
    coloured.setFont(AppText::of().prose.font());
    coloured.adjustSize();
    EXPECT_GT(linkColouredPixels(coloured), 20);
}

TEST_F(AgentMarkdownTest, ALinkTextThatLooksLikeMarkupShowsAsWrittenInItsLabelAndTooltip)
{
    const QString picture = QStringLiteral("<img src=\"file:///tmp/quillory-red.png\">");
    const QString shrunk = QStringLiteral("<span style=\"font-size:1px\">Gazzetta ufficiale</span>");
    MarkdownWindow w;
    w.show(QStringLiteral("Vedi [") + picture + QStringLiteral(" Gazzetta](https://www.gazzettaufficiale.it/eli/1) e [")
           + shrunk + QStringLiteral("](https://www.gazzettaufficiale.it/eli/2)."));
    const std::vector<MarkdownText*> texts = w.texts();
    ASSERT_EQ(texts.size(), 1u);
    const std::vector<QWidget*>& links = texts[0]->inlineWidgets();
    ASSERT_EQ(links.size(), 2u);
    auto* first = qobject_cast<ReferenceLink*>(links[0]);
    auto* second = qobject_cast<ReferenceLink*>(links[1]);
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->label(), picture + QStringLiteral(" Gazzetta"));
    EXPECT_EQ(shownAsAutoText(first->toolTip()), picture + QStringLiteral(" Gazzetta — www.gazzettaufficiale.it"));
    EXPECT_EQ(second->label(), shrunk);
    EXPECT_EQ(shownAsAutoText(second->toolTip()), shrunk + QStringLiteral(" — www.gazzettaufficiale.it"));
}

TEST_F(AgentMarkdownTest, CitationsOutsideAScopeArePlainText)
{
    MarkdownWindow w(720, false);
    w.show(QStringLiteral("Vedi [Contratto_di_locazione.pdf, p. 3]."));
    const std::vector<MarkdownText*> texts = w.texts();
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_TRUE(texts[0]->inlineWidgets().empty());
    EXPECT_EQ(texts[0]->visibleText(), QStringLiteral("Vedi Contratto di locazione, pagina 3."));
}

TEST_F(AgentMarkdownTest, RawHtmlAndImagesAreText)
{
    MarkdownWindow w;
    w.show(QStringLiteral("<script>alert(1)</script>\n\nUn'immagine: ![la pianta](https://example.com/p.png) e "
                          "<img src=x onerror=alert(1)> qui."));
    EXPECT_EQ(w.visibleTexts(), (QStringList{QStringLiteral("<script>alert(1)</script>"),
                                             QStringLiteral("Un'immagine: la pianta e <img src=x onerror=alert(1)> qui.")}));
    EXPECT_TRUE(w.markdown->findChildren<ReferenceLink*>().isEmpty());
}

TEST_F(AgentMarkdownTest, ListsTablesAndQuotesShowTheirParts)
{
    MarkdownWindow w;
    w.show(QStringLiteral("3. tre\n4. quattro\n- [x] fatto\n\n> citato\n\n| a | b |\n|:-|-:|\n| 1 | 2 |"));
    auto* body = qobject_cast<MarkdownBody*>(w.markdown->segmentWidget(0));
    ASSERT_NE(body, nullptr);
    auto lists = w.markdown->findChildren<MarkdownListView*>();
    ASSERT_EQ(lists.size(), 2);
    QStringList markers;
    for (MarkdownListView* l : lists)
        markers += l->markers();
    markers.sort();
    EXPECT_EQ(markers, (QStringList{QStringLiteral("3."), QStringLiteral("4."), QStringLiteral("[x]")}));
    auto* table = w.markdown->findChild<MarkdownTableView*>();
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->rowCount(), 2);
    EXPECT_EQ(table->cell(1, 1)->content().align, Qt::AlignRight);
    EXPECT_EQ(table->cell(0, 1)->content().align, Qt::AlignLeft); // header cells go left
    EXPECT_EQ(table->cell(0, 0)->content().style.weight, 600);
}

TEST_F(AgentMarkdownTest, TheCaretAnimatesOnlyWhileShown)
{
    MarkdownWindow w;
    w.show(QStringLiteral("In corso"), true);
    TypingCaret* caret = w.markdown->caret();
    ASSERT_NE(caret, nullptr);
    EXPECT_TRUE(caret->isAnimating());
    w.window_.hide();
    EXPECT_FALSE(caret->isAnimating());
    w.window_.show();
    EXPECT_TRUE(caret->isAnimating());
    // It follows the last segment.
    QWidget* last = w.markdown->segmentWidget(w.markdown->segmentCount() - 1);
    EXPECT_EQ(caret->y(), last->y() + last->height());
}

// The parser reads a megabyte line (see MarkdownBadInput); laying out a
// fifth of one already shows that nothing grows faster than the text.
TEST_F(AgentMarkdownTest, AVeryLongLineAndDeepNestingRender)
{
    QString line;
    while (line.size() < 200'000)
        line += QStringLiteral("parola *enfasi* $x$ ");
    MarkdownWindow w;
    w.show(line);
    EXPECT_EQ(w.markdown->segmentCount(), 1);
    w.show(QString(10000, u'*') + u'x' + QString(10000, u'*') + QStringLiteral("\n\n") + QStringLiteral("> ").repeated(5000) + u'y');
    EXPECT_EQ(w.markdown->segmentCount(), 2);
    const QStringList texts = w.visibleTexts();
    ASSERT_FALSE(texts.isEmpty());
    EXPECT_EQ(texts.last(), QStringLiteral("y"));
}

} // namespace

namespace {

constexpr const char* kSourceUri =
    "jelvor-source://0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef/4?name=Atto_notarile.pdf";

// The columns of a picture that hold ink of a colour near `colour`, within
// the rows [top, bottom).
std::vector<int> inkColumns(const QImage& image, int top, int bottom, const QColor& colour, int tolerance)
{
    std::vector<int> out;
    for (int x = 0; x < image.width(); ++x) {
        for (int y = std::max(0, top); y < std::min(image.height(), bottom); ++y) {
            const QColor c = image.pixelColor(x, y);
            if (std::abs(c.red() - colour.red()) + std::abs(c.green() - colour.green())
                    + std::abs(c.blue() - colour.blue())
                < tolerance) {
                out.push_back(x);
                break;
            }
        }
    }
    return out;
}

} // namespace

// A chip holds its label where the text would hold it: its box of padding
// reaches into the text around it, and the line keeps the paragraph's pitch.
TEST_F(AgentMarkdownTest, LinkChipsKeepTheParagraphsLinePitchAndBaseline)
{
    RecordingLauncher launcher;
    const QString chips[] = {QStringLiteral("[Contratto.pdf, p. 3]"), QStringLiteral("[web](https://www.example.com/a)"),
                             QStringLiteral("[fonte](%1)").arg(QLatin1String(kSourceUri))};
    MarkdownWindow plainWindow;
    plainWindow.show(QStringLiteral("Primo Contratto, pagina 3 qui\\\nsecondo rigo\\\nterzo rigo"));
    ASSERT_EQ(plainWindow.texts().size(), 1u);
    const MarkdownText* plain = plainWindow.texts()[0];
    const double pitch = std::round(AppText::of().prose.size * 1.6);
    EXPECT_NEAR(plain->height(), 3 * pitch, 1.0);
    for (const QString& chip : chips) {
        SCOPED_TRACE(chip.toStdString());
        MarkdownWindow w;
        // On the first line, on the middle one, and on the last.
        w.show(QStringLiteral("Primo %1 qui\\\nsecondo %1 rigo\\\nterzo %1").arg(chip));
        ASSERT_EQ(w.texts().size(), 1u);
        MarkdownText* text = w.texts()[0];
        ASSERT_EQ(text->inlineWidgets().size(), 3u);
        EXPECT_NEAR(text->height(), plain->height(), 1.0);
        for (std::size_t i = 0; i < 3; ++i) {
            auto* link = qobject_cast<ReferenceLink*>(text->inlineWidgets()[i]);
            ASSERT_NE(link, nullptr);
            EXPECT_NEAR(link->y() + link->firstBaseline(), text->firstBaseline() + double(i) * pitch, 1.0) << i;
        }
    }
}

TEST_F(AgentMarkdownTest, PunctuationFollowsALinkChipWithoutAGap)
{
    RecordingLauncher launcher;
    struct Case {
        QString markdown;
        QString visible;
    };
    const Case cases[] = {
        {QStringLiteral("Vedi [Contratto.pdf, p. 3]."), QStringLiteral("Vedi Contratto, pagina 3.")},
        {QStringLiteral("Vedi [web](https://www.example.com/a),"), QStringLiteral("Vedi web,")},
        {QStringLiteral("Vedi [fonte](%1);").arg(QLatin1String(kSourceUri)), QStringLiteral("Vedi Atto notarile, pagina 4;")},
    };
    const AppTokens& tokens = AppTokens::of();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.markdown.toStdString());
        MarkdownWindow w;
        w.show(c.markdown);
        ASSERT_EQ(w.texts().size(), 1u);
        MarkdownText* text = w.texts()[0];
        EXPECT_EQ(text->visibleText(), c.visible) << "no blank of its own after the chip";
        ASSERT_EQ(text->inlineWidgets().size(), 1u);
        QWidget* chip = text->inlineWidgets()[0];
        const QImage image = text->grab().toImage();
        const int top = std::max(0, chip->y());
        const int bottom = chip->y() + chip->height();
        // The underline runs the label's whole width, in the links' colour.
        const std::vector<int> label = inkColumns(image, top, bottom, tokens.info, 60);
        ASSERT_FALSE(label.empty());
        const int labelEnd = label.back();
        // The punctuation's first column of ink, in the text's colour.
        std::vector<int> after = inkColumns(image, top, bottom, AppText::of().prose.color, 200);
        std::erase_if(after, [&](int x) { return x <= labelEnd; });
        ASSERT_FALSE(after.empty());
        EXPECT_LE(after.front() - labelEnd - 1, 2) << "label ends at " << labelEnd << ", the punctuation starts at "
                                                   << after.front();
        // Nor a gap before the chip wider than the blank itself.
        const std::vector<int> before = inkColumns(image, top, bottom, AppText::of().prose.color, 200);
        ASSERT_FALSE(before.empty());
        const int vediEnd = *std::find_if(before.rbegin(), before.rend(), [&](int x) { return x < label.front(); });
        const double blank = QFontMetricsF(AppText::of().prose.font()).horizontalAdvance(u' ');
        EXPECT_LE(label.front() - vediEnd - 1, blank + 2);
    }
}

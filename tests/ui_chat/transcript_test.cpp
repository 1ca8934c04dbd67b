/*
 * Drives the transcript widgets with real Qt widgets and checks geometry, text, focus, painting
 * and clipboard. The usual path is: fill a chat log, open a TranscriptView or ChatView on it,
 * change the log, the size or the scroll position, run the event loop and flushLayout(), then read
 * the rows back by message id. Layout and markdown building may be spread over later turns of the
 * event loop, so a reading taken before the flush may see the old state. The last tests work on
 * MessageActions alone, with a fake scheduler in place of real waiting.
 */
#include "chat_fixture.h"

#include "support/hidden_start.h"
#include "support/paint_log.h"
#include "ui_markdown/long_answers.h"

#include "features/agent/chat/attachments_line.h"
#include "features/agent/chat/chat_cards.h"
#include "features/workspace/ui_notifier.h"
#include "support/qt_print.h"
#include "ui/chat/transcript/agent_message.h"
#include "ui/chat/transcript/agent_text.h"
#include "ui/chat/transcript/bubble_texts.h"
#include "ui/chat/transcript/card_slot.h"
#include "ui/chat/chat_view.h"
#include "ui/chat/components/chrome/component_card.h"
#include "ui/chat/components/component_registry.h"
#include "ui/chat/markdown/agent_markdown.h"
#include "ui/chat/transcript/message_actions.h"
#include "ui/chat/transcript/transcript_row.h"
#include "ui/chat/transcript/transcript_view.h"
#include "ui/chat/transcript/user_message.h"
#include "ui/common/hover_builder.h"
#include "ui/common/reference_link.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QEnterEvent>
#include <QLabel>
#include <QScrollBar>
#include <QSignalSpy>

namespace quillory {
namespace {

using testing::ChatFixture;

// One fixed instant for the messages built here, so no row depends on the moment the test runs.
const DateTime kAt = DateTime::fromMicros(1741771800000000); // 12 March 2025, 10:30 in Rome

// The id is the handle the tests use later: userSays(0, ...) is found again with rowFor("u0").
// Building a message with the same author and number gives the same id, which is how replace()
// hits an existing row.
ChatMessage userSays(int i, const QString& text)
{
    return ChatCards::say(ChatAuthor::user(), text, kAt, QStringLiteral("u%1").arg(i));
}
ChatMessage agentSays(int i, const QString& text)
{
    return ChatCards::say(ChatAuthor::agent(), text, kAt, QStringLiteral("a%1").arg(i));
}

// Holds the log next to the view, so a test can go on changing the conversation after the view is
// open. A test that changes the log or the size must let the layout run before it reads positions.
class TranscriptTest : public ChatFixture {
protected:
    // Even numbers become prompts and odd ones replies, so 2000 messages run from u0 to a1999. A
    // reply carries 40 + (i % 7) * 30 letters: 70 for i = 1, 220 for i = 13 and 40 for i = 7. The
    // rows therefore differ in height, and a list that assumed one height for them would be
    // caught.
    TranscriptView* openTranscript(int messages, QSize size = {900, 700})
    {
        chatLog = chat(QStringLiteral("ta"));
        std::vector<ChatMessage> all;
        for (int i = 0; i < messages; ++i)
            all.push_back(i % 2 ? agentSays(i, QStringLiteral("Risposta %1: ").arg(i) + QString(40 + i % 7 * 30, u'x'))
                                : userSays(i, QStringLiteral("Domanda %1").arg(i)));
        // Filled before the view exists, so the view meets the whole thread at once, as when a
        // chat is opened, and not as a run of additions.
        chatLog->replaceAll(std::move(all));
        host->resize(size);
        auto* view = show(new TranscriptView(*container, chatLog, QStringLiteral("ta")));
        view->flushLayout();
        return view;
    }
    // Flushes after moving the bar, so the rows around the new position are built and placed when
    // this returns. Without it rowFor() could still answer for the old position.
    static void scrollTo(TranscriptView* view, int y)
    {
        view->verticalScrollBar()->setValue(y);
        view->flushLayout();
    }
    // How far the view is from the bottom.
    static int fromBottom(TranscriptView* view)
    {
        // Zero means the last pixel of the list is in view. The bar's maximum grows with the
        // content, so the result also shows whether the view kept up with an addition.
        return view->verticalScrollBar()->maximum() - view->scrollY();
    }
    std::shared_ptr<ChatTranscript> chatLog;
};

// Two ends of a 2000-message thread are compared: at the bottom a1999 has a widget and u0 has
// none, and after a jump to the top it is the other way round. The bound of 60 rows holds in both
// places, so the cost does not grow with the thread.
TEST_F(TranscriptTest, ALongThreadBuildsWidgetsOnlyAroundTheWindowAndOpensAtTheBottom)
{
    TranscriptView* view = openTranscript(2000);
    EXPECT_EQ(view->rowCount(), 2000);
    EXPECT_GT(view->liveRows(), 0);
    EXPECT_LT(view->liveRows(), 60) << "a screenful and the margin, not the whole thread";
    EXPECT_EQ(fromBottom(view), 0);
    EXPECT_TRUE(view->rowFor(QStringLiteral("a1999")));
    EXPECT_FALSE(view->rowFor(QStringLiteral("u0")));

    scrollTo(view, 0);
    EXPECT_FALSE(view->followsBottom());
    EXPECT_TRUE(view->rowFor(QStringLiteral("u0")));
    EXPECT_FALSE(view->rowFor(QStringLiteral("a1999"))) << "the widgets left behind are gone";
    EXPECT_LT(view->liveRows(), 60);
    // Widgets released with deleteLater() stay children of the viewport until this event is
    // delivered. Delivering it here lets the next line count the widgets that really remain,
    // independently of the view's own liveRows().
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_LT(view->viewport()->findChildren<TranscriptRow*>(QString(), Qt::FindDirectChildrenOnly).size(), 60);

    // Every row on screen sits where the list says, one under the other.
    TranscriptRow* first = view->rowFor(QStringLiteral("u0"));
    TranscriptRow* second = view->rowFor(QStringLiteral("a1"));
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->y(), TranscriptView::topInset);
    // QRect::bottom() is the last pixel inside the rectangle, hence the + 1: a row at y 10 with
    // height 50 has its bottom at 59, and the next row starts at 60. A gap or an overlap of one
    // pixel fails.
    EXPECT_EQ(second->y(), first->geometry().bottom() + 1);
    EXPECT_EQ(first->width(), view->columnWidth());
    EXPECT_EQ(view->columnWidth(), TranscriptView::maxWidth) << "centred, at most 760 wide";
    // The space left over is halved to centre the column. A viewport 900 wide with a column of 760
    // would put the row at x = 70.
    EXPECT_EQ(first->x(), (view->viewport()->width() - TranscriptView::maxWidth) / 2);
}

// A long thread shown anew builds the rows on show in that pass; the margin
// kept for scrolling may follow on the next turns, and the view stays at
// the bottom meanwhile with every row on show in place.
TEST_F(TranscriptTest, TheRowsOnShowComeAtOnceAndTheMarginFollows)
{
    TranscriptView* view = openTranscript(2000);
    // Collects the visible rows that touch the band from top up to, but not including, bottom, in
    // viewport coordinates. Rows cut by an edge count too: with a band of 0 to 700, a row whose
    // last pixel is at 0 is in, and one starting at 700 is out.
    const auto rowsBetween = [&](int top, int bottom) {
        QList<TranscriptRow*> rows;
        for (TranscriptRow* row : view->viewport()->findChildren<TranscriptRow*>(QString(), Qt::FindDirectChildrenOnly))
            if (row->isVisible() && row->geometry().bottom() >= top && row->geometry().top() < bottom)
                rows << row;
        return rows;
    };
    const int height = view->viewport()->height();
    // Starts from the inset because the strip below the last row belongs to no row. Rows cut by
    // the upper edge add their full height, so the sum may exceed the window but falls short if a
    // row on show is missing.
    int covered = TranscriptView::bottomInset;
    for (TranscriptRow* row : rowsBetween(0, height))
        covered += row->height();
    EXPECT_GE(covered, height) << "the window is full of built rows";
    EXPECT_EQ(fromBottom(view), 0);

    // The reach is how far above the viewport the highest built row starts: a top at -250 gives
    // 250. The row crossing the far edge of the margin starts at or beyond it, so once that row
    // exists the condition holds.
    ASSERT_TRUE(testing::waitUntil([&] {
        const QList<TranscriptRow*> above = rowsBetween(-TranscriptView::margin, 0);
        int reach = 0;
        for (TranscriptRow* row : above)
            reach = std::max(reach, -row->geometry().top());
        return reach >= TranscriptView::margin;
    })) << "the margin above is built in the end";
    EXPECT_EQ(fromBottom(view), 0) << "still at the bottom";
    EXPECT_TRUE(view->rowFor(QStringLiteral("a1999")));
    EXPECT_LT(view->liveRows(), 60);
}

// measuredRows() serves as the witness here: it rises when the jump to the top meets new rows, and
// contentHeight() must then come out the same after a round trip. If heights were estimated afresh
// on the way back, the list would shift under the reader.
TEST_F(TranscriptTest, HeightsAreKeptByMessageAndWidthSoScrollingBackDoesNotMoveTheList)
{
    TranscriptView* view = openTranscript(400);
    const int measuredAtBottom = view->measuredRows();
    scrollTo(view, 0);
    const int measured = view->measuredRows();
    EXPECT_GT(measured, measuredAtBottom);
    const int height = view->contentHeight();

    // Back to the bottom and up again: nothing is measured anew, nothing moves.
    scrollTo(view, view->verticalScrollBar()->maximum());
    scrollTo(view, 0);
    EXPECT_EQ(view->rowFor(QStringLiteral("u0"))->y(), TranscriptView::topInset);
    EXPECT_EQ(view->contentHeight(), height) << "rows measured once keep their height";

    // Another width measures again.
    host->resize(520, 700);
    // The resize has to reach the view through the event loop first; flushing straight away could
    // lay the rows out for the old width.
    QCoreApplication::processEvents();
    view->flushLayout();
    // At 520 there is no room for the full column, so its width is the viewport less an inset on
    // both sides, where the wide window had it capped at maxWidth.
    EXPECT_EQ(view->columnWidth(), view->viewport()->width() - 2 * TranscriptView::sideInset);
    EXPECT_LT(view->columnWidth(), TranscriptView::maxWidth);
    // The count goes down because heights found at the old width no longer serve, and so far just
    // the rows around the window have been measured at the new one.
    EXPECT_LT(view->measuredRows(), measured);
}

// Follows one reply through 40 growing versions at the bottom, then 10 more while scrolled up.
// What decides is where the user is: new content pulls the view down in the first part and must
// leave it alone in the second.
TEST_F(TranscriptTest, TheBottomStaysInViewWhileAReplyStreamsUnlessTheUserScrolledUp)
{
    TranscriptView* view = openTranscript(300);
    chatLog->add(ChatCards::reply(QStringLiteral("r"), kAt, QStringLiteral("Inizio"), true));
    view->flushLayout();
    TranscriptRow* row = view->rowFor(QStringLiteral("r"));
    ASSERT_TRUE(row);
    QString text = QStringLiteral("Inizio");
    for (int i = 0; i < 40; ++i) {
        text += QStringLiteral(" parola%1\n").arg(i);
        // Each step hands over the whole text so far under the same id, not the added piece. The
        // view has to recognise the message by its id, or the row would be rebuilt with every
        // delta and the pointer compared after the loop would differ.
        chatLog->replace(QStringLiteral("r"), ChatCards::reply(QStringLiteral("r"), kAt, text, true));
        QCoreApplication::processEvents();
        view->flushLayout();
        ASSERT_EQ(fromBottom(view), 0) << "delta " << i;
    }
    EXPECT_EQ(view->rowFor(QStringLiteral("r")), row) << "a replaced message keeps its widget";
    EXPECT_EQ(row->agentMessage()->text()->text(), text);
    EXPECT_TRUE(row->agentMessage()->text()->isStreaming());

    // Scrolled up, the rows under the pointer stay where they are.
    scrollTo(view, view->verticalScrollBar()->maximum() / 2);
    EXPECT_FALSE(view->followsBottom());
    const int y = view->scrollY();
    // Takes the first visible row found whose top is not above the viewport, so that its y can be
    // compared later. Any row on show would do, since none of them may move.
    TranscriptRow* under = nullptr;
    for (TranscriptRow* r : view->viewport()->findChildren<TranscriptRow*>())
        if (r->isVisible() && r->y() >= 0 && !under)
            under = r;
    ASSERT_TRUE(under);
    const int underY = under->y();
    for (int i = 0; i < 10; ++i) {
        text += QStringLiteral("ancora\n");
        chatLog->replace(QStringLiteral("r"), ChatCards::reply(QStringLiteral("r"), kAt, text, true));
        // The ids a1000 to a1009 lie beyond the 300 messages already there. These additions and
        // the growing reply lengthen the list below the reader, so neither scrollY() nor the y of
        // the chosen row may change.
        chatLog->add(agentSays(1000 + i, QStringLiteral("Altro")));
        QCoreApplication::processEvents();
        view->flushLayout();
    }
    EXPECT_EQ(view->scrollY(), y);
    EXPECT_EQ(under->y(), underY);

    // The user's next prompt brings the bottom back.
    chatLog->add(userSays(2000, QStringLiteral("Grazie")));
    view->flushLayout();
    EXPECT_TRUE(view->followsBottom());
    EXPECT_EQ(fromBottom(view), 0);
}

// The table runs bubbleTexts() without a widget. The second part needs a view, because it checks
// how two rows of one thread are drawn at the same time.
TEST_F(TranscriptTest, BubblesCopyThePromptWithoutAttachmentsAndOfferNothingWhileStreamingOrBlank)
{
    struct Case {
        const char* what;
        ChatMessage message;
        QString copy;
        bool copyable;
    };
    const Case cases[] = {
        {"a prompt with attachments copies the prompt only",
         userSays(1, QStringLiteral("Riassumi") + AttachmentsLine::separator() + QStringLiteral("`atto.pdf`")),
         QStringLiteral("Riassumi"), true},
        {"a citation becomes readable text", agentSays(2, QStringLiteral("Vedi [contratto.pdf, p. 3].")),
         QStringLiteral("Vedi Contratto, pagina 3."), true},
        {"a streaming reply", ChatCards::reply(QStringLiteral("r"), kAt, QStringLiteral("In arrivo"), true),
         QStringLiteral("In arrivo"), false},
        {"blank text", agentSays(3, QStringLiteral("  \n ")), QString(), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const BubbleTexts texts = bubbleTexts(*testing::italian(), c.message);
        EXPECT_EQ(texts.copyable, c.copyable);
        // The text is compared just for messages that can be copied. For the streaming and the
        // blank case the flag is the result, and the copy column of their rows is not checked.
        if (c.copyable) {
            EXPECT_EQ(texts.copyText, c.copy);
        }
    }

    // A failure is drawn in the danger box while another reply streams.
    chatLog = chat(QStringLiteral("ta"));
    chatLog->add(ChatCards::reply(QStringLiteral("r"), kAt, QStringLiteral("In arrivo"), true));
    ChatClock clock(1);
    chatLog->add(ChatCards(clock).failure(QStringLiteral("Il servizio non risponde.")));
    auto* view = show(new TranscriptView(*container, chatLog, QStringLiteral("ta")));
    view->flushLayout();
    // failure() is given no id here, so it is read back from the last message in the log to find
    // the row.
    const QString failureId = chatLog->messages().back().id();
    ASSERT_TRUE(view->rowFor(failureId));
    EXPECT_TRUE(view->rowFor(failureId)->agentMessage()->isFailure());
    EXPECT_FALSE(view->rowFor(QStringLiteral("r"))->agentMessage()->isFailure());
}

TEST_F(TranscriptTest, CopyUnderABubbleTakesTheReadableTextOfWhatTheRowShowsNow)
{
    chatLog = chat(QStringLiteral("ta"));
    chatLog->add(userSays(1, QStringLiteral("Riassumi") + AttachmentsLine::separator() + QStringLiteral("`atto.pdf`")));
    chatLog->add(agentSays(2, QStringLiteral("Vedi [contratto.pdf, p. 3].")));
    auto* view = show(new TranscriptView(*container, chatLog, QStringLiteral("ta")));
    view->flushLayout();
    // Copies through the row's own actions, after an enter event like that of a pointer over the
    // bubble. The clipboard is emptied first, so a copy that did nothing cannot pass on the text
    // of the call before. A missing row gives a text that matches no expectation, instead of a
    // null pointer.
    auto copied = [&](const QString& id) {
        TranscriptRow* row = view->rowFor(id);
        if (!row)
            return QStringLiteral("<no row>");
        QApplication::clipboard()->clear();
        QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
        QCoreApplication::sendEvent(row->actions()->hoverRegion(), &enter);
        row->actions()->copy();
        QCoreApplication::processEvents();
        return QApplication::clipboard()->text();
    };
    EXPECT_EQ(copied(QStringLiteral("u1")), QStringLiteral("Riassumi"));
    EXPECT_EQ(copied(QStringLiteral("a2")), QStringLiteral("Vedi Contratto, pagina 3."));

    // Replaced in place: the row copies its new text, not the one it was built with.
    chatLog->replace(QStringLiteral("a2"), agentSays(2, QStringLiteral("Ora [parere.pdf, pag. 7].")));
    view->flushLayout();
    // Written with pag. where the earlier citation had p., and it reads the same way: the file
    // name loses its ending and gains a capital, and the number follows the word pagina.
    EXPECT_EQ(copied(QStringLiteral("a2")), QStringLiteral("Ora Parere, pagina 7."));
}

TEST_F(TranscriptTest, AgentTextIsMarkdownWithACaretWhileItStreamsAndCardsComeFromTheRegistry)
{
    TranscriptView* view = openTranscript(0);
    chatLog->add(ChatCards::reply(QStringLiteral("r"), kAt, QStringLiteral("**Bozza** pronta"), true));
    chatLog->add(ChatCards::rich(kAt, Json{{"title", "Rischi"}}, QStringLiteral("c1"), QStringLiteral("matrix"),
                                 QStringLiteral("matrix")));
    chatLog->add(ChatCards::rich(kAt, Json{{"title", "Ologramma"}}, QStringLiteral("c2"), QStringLiteral("hologram"),
                                 QStringLiteral("hologram")));
    view->flushLayout();

    AgentMarkdown* markdown = view->rowFor(QStringLiteral("r"))->agentMessage()->text()->markdown();
    // Brings the markdown up to date without waiting for its next frame, so that the text and the
    // caret below belong to the message just added.
    markdown->flush();
    EXPECT_EQ(markdown->text(), QStringLiteral("**Bozza** pronta"));
    ASSERT_TRUE(markdown->caret()) << "a streaming reply shows the caret";
    // The same markdown object is read again after the replacement, which works because a replaced
    // message keeps its widget. The text also gains a full stop, so the end of streaming comes
    // together with a change of content.
    chatLog->replace(QStringLiteral("r"), ChatCards::reply(QStringLiteral("r"), kAt, QStringLiteral("**Bozza** pronta."), false));
    view->flushLayout();
    EXPECT_FALSE(markdown->caret()) << "finished: shown at once, no caret";
    EXPECT_FALSE(markdown->isStreaming());

    // A registry type is the registry's card, shown again in place; another type falls back.
    auto* matrix = static_cast<CardSlot*>(view->rowFor(QStringLiteral("c1"))->card());
    ASSERT_TRUE(matrix->rendered());
    EXPECT_EQ(matrix->rendered()->type(), QStringLiteral("matrix"));
    RenderedComponent* rendered = matrix->rendered();
    chatLog->replace(QStringLiteral("c1"), ChatCards::rich(kAt, Json{{"title", "Rischi e costi"}}, QStringLiteral("c1"),
                                                           QStringLiteral("matrix"), QStringLiteral("matrix")));
    view->flushLayout();
    // The same pointer means the card was given new props rather than built again, so whatever
    // state it holds survives the change. The next line makes sure the new title really reached
    // it.
    EXPECT_EQ(matrix->rendered(), rendered);
    // The default makes a missing title read as an empty string, which fails the comparison
    // plainly.
    EXPECT_EQ(rendered->card()->props().value("title", std::string()), "Rischi e costi");
    auto* unknown = static_cast<CardSlot*>(view->rowFor(QStringLiteral("c2"))->card());
    // No component is registered under this type, so rendered() is null and the slot must say that
    // it shows its fallback; a blank row would satisfy the first check but not the second.
    EXPECT_FALSE(unknown->rendered());
    EXPECT_TRUE(unknown->showsFallback());
}

TEST_F(TranscriptTest, AReplyThatStreamsFasterThanItsFramesIsCaughtUpOverLaterTurnsAndEndsWhole)
{
    // Two more than three full frames can hold, so the text needs at least four. If a frame took 4
    // segments, the total would be 14, built as 4 + 4 + 4 + 2 at best. Blank lines separate the
    // paragraphs, and each of them becomes one segment.
    const int total = 3 * AgentMarkdown::segmentsPerFrame + 2;
    QStringList paragraphs;
    for (int i = 0; i < total; ++i)
        paragraphs << QStringLiteral("Paragrafo %1 della risposta.").arg(i);
    const QString text = paragraphs.join(QStringLiteral("\n\n"));

    QWidget window;
    window.resize(600, 3000);
    auto* markdown = new AgentMarkdown(&window);
    markdown->setGeometry(0, 0, 600, 3000);
    window.show();
    QSignalSpy updates(markdown, &AgentMarkdown::updated);
    // Nothing has been built by a frame yet at this point; the first updated() signal marks the
    // end of one frame's work, and the counts below are read right after it.
    markdown->setMarkdown(text, true);
    ASSERT_TRUE(updates.wait(2000));
    // A few segments, as many as its time allows.
    EXPECT_GE(markdown->segmentCount(), 1) << "one frame builds a few segments";
    EXPECT_LE(markdown->segmentCount(), AgentMarkdown::segmentsPerFrame) << "one frame builds a few segments";
    EXPECT_TRUE(markdown->updatePending()) << "the rest follows";

    // The reply ends while the frames are behind: it stops streaming at once
    // and the rest still comes a few segments at a time.
    markdown->setMarkdown(text + QStringLiteral(" Fine."), false);
    EXPECT_FALSE(markdown->caret());
    EXPECT_LT(markdown->segmentCount(), total);
    // Bounded by the number of segments, because a frame that builds at least one needs no more
    // turns than that. A build that stalls ends the loop or the wait instead of hanging the test.
    for (int turns = 0; markdown->updatePending() && turns < total; ++turns)
        ASSERT_TRUE(updates.wait(2000));
    EXPECT_FALSE(markdown->updatePending());
    ASSERT_EQ(markdown->segmentCount(), total);
    EXPECT_TRUE(markdown->segments().back().content.contains(QStringLiteral("Fine.")));

    // Asked for at once, the whole text is there at once.
    auto* whole = new AgentMarkdown(&window);
    whole->setMarkdown(text, true);
    // No signal is awaited for this one: flush() itself has to build the segments beyond the first
    // frame's share.
    whole->flush();
    EXPECT_EQ(whole->segmentCount(), total);
}

TEST_F(TranscriptTest, ACitationInAReplyOpensItsSourceForTheThread)
{
    // The thread is made the open one before the click, because the result is read from that
    // thread's active tab.
    container->notifier(uiProvider)->openThread(QStringLiteral("ta"));
    chatLog = chat(QStringLiteral("ta"));
    chatLog->add(agentSays(1, QStringLiteral("Il termine è di trenta giorni [contratto.pdf, p. 3].")));
    // Uses the full ChatView and not a bare TranscriptView: the citation becomes a link under the
    // scope that the chat view sets up.
    auto* view = show(new ChatView(*container, thread(QStringLiteral("ta"))));
    view->transcript()->flushLayout();
    settle();
    // The reply holds a single citation, so the visible link found is the one to click. Hidden
    // ones are passed over, since a click there would not be what a user can do.
    ReferenceLink* link = nullptr;
    for (ReferenceLink* l : view->transcript()->findChildren<ReferenceLink*>())
        if (l->isVisible())
            link = l;
    ASSERT_TRUE(link) << "under the view's scope the citation is a link";
    QTest::mouseClick(link, Qt::LeftButton);
    settle();
    const std::optional<PanelTab>& tab = thread(QStringLiteral("ta"))->activeTab();
    ASSERT_TRUE(tab);
    EXPECT_EQ(tab->kind, PanelTabKind::source);
    // The document is named as the citation writes it, contratto.pdf, not in the readable form
    // used for copying, and the page arrives as the number 3.
    EXPECT_EQ(tab->documentId, QStringLiteral("contratto.pdf"));
    EXPECT_EQ(tab->sourcePage, 3);
}

// Tests both sides of the limit. A window of 480 plus the two side insets leaves a column of 480,
// which still keeps 72 pixels free; one pixel less leaves 479 and drops to 24.
TEST_F(TranscriptTest, UserBubblesKeepSeventyTwoPixelsFreeOnTheLeftOrTwentyFourWhenNarrow)
{
    for (const auto& [width, free] : {std::pair{900, 72}, std::pair{480 + 2 * TranscriptView::sideInset, 72},
                                      std::pair{479 + 2 * TranscriptView::sideInset, 24}}) {
        SCOPED_TRACE(width);
        TranscriptView* view = openTranscript(0, {width, 600});
        // A run of 400 letters is wider than the column at these sizes, so the bubble takes all
        // the width it may and its left edge shows the free space exactly.
        chatLog->add(userSays(0, QString(400, u'p')));
        view->flushLayout();
        UserMessage* user = view->rowFor(QStringLiteral("u0"))->userMessage();
        ASSERT_TRUE(user);
        EXPECT_EQ(user->bubbleRect(user->width()).left(), free) << "a long prompt fills the room it has";
        // Removed before the next case opens its own view in the same host, so two transcripts do
        // not share it.
        delete view;
    }
}

// The fixed part of the address has 39 characters and the repeated part 160, together 199, cut to
// 190. With no space in it, a layout that breaks just between words would run past the bubble at
// the narrow widths.
TEST_F(TranscriptTest, AUserBubbleWrapsALongUnbrokenWordAsAgentTextDoes)
{
    // A web address of 190 characters with nowhere to break it.
    const QString address = (QStringLiteral("https://www.example.com/download?token=") +
                             QStringLiteral("A1b2C3d4E5f6G7h8").repeated(10)).left(190);
    const QString prompt = QStringLiteral("Guarda qui: ") + address + QStringLiteral("\n<b>non grassetto</b>");
    for (const int width : {900, 480, 360}) {
        SCOPED_TRACE(width);
        TranscriptView* view = openTranscript(0, {width, 600});
        chatLog->add(userSays(0, prompt));
        view->flushLayout();
        UserMessage* user = view->rowFor(QStringLiteral("u0"))->userMessage();
        ASSERT_TRUE(user);
        auto* text = user->findChild<QWidget*>(QStringLiteral("UserMessageText"));
        ASSERT_TRUE(text);
        const QRect bubble = user->bubbleRect(user->width());
        EXPECT_TRUE(bubble.contains(text->geometry())) << "the text lies in its bubble";
        // A minimum width above the actual one would mean that some word cannot be broken to fit
        // and is cut off at the edge. The height check below covers the other direction, lines
        // lost at the bottom.
        EXPECT_LE(text->minimumSizeHint().width(), text->width()) << "no word of it needs more than it gets";
        EXPECT_GE(text->height(), text->heightForWidth(text->width())) << "every line of it is drawn";
        // The text widget is found by its object name and known here just as a QWidget, so its
        // text is read as a Qt property.
        EXPECT_EQ(text->property("text").toString(), prompt) << "as written: the markup is not read";
        delete view;
    }
    // Selected whole, it copies as typed, line break included.
    TranscriptView* view = openTranscript(0, {900, 600});
    chatLog->add(userSays(0, prompt));
    view->flushLayout();
    auto* text = view->rowFor(QStringLiteral("u0"))->userMessage()->findChild<QWidget*>(QStringLiteral("UserMessageText"));
    text->setFocus();
    QTest::keyClick(text, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(text, Qt::Key_C, Qt::ControlModifier);
    // The prompt contains a line break, so a copy that turned it into a space or a paragraph
    // separator would differ. Equality also shows that the breaks made by wrapping the address are
    // not copied.
    EXPECT_EQ(QGuiApplication::clipboard()->text(), prompt);
    delete view;
}

// The message at the top of the view and where its row starts in the viewport.
std::pair<QString, int> readAtTop(TranscriptView* view)
{
    // Goes through the ids in list order and returns the first built row with at least one pixel
    // in view. Ids without a widget give a null row and are skipped. A row that began 9 pixels
    // above the viewport comes back with y = -9.
    for (const QString& id : view->rowIds())
        if (TranscriptRow* row = view->rowFor(id); row && row->isVisible() && row->geometry().bottom() >= 0)
            return {id, row->y()};
    // With no row on show the id is empty and the position 0, so callers that need a row check the
    // id first.
    return {};
}

TEST_F(TranscriptTest, TheMessageBeingReadStaysWhereItWasWhenTheWidthChangesOrAMessageAboveIsReplaced)
{
    TranscriptView* view = openTranscript(400, {900, 700});
    scrollTo(view, view->verticalScrollBar()->maximum() / 2);
    // A row's top exactly at the top of the view, and one the view starts inside.
    const auto [startId, startY] = readAtTop(view);
    // Lines the row up with the top edge: at scroll position 5000 with its top at -23, moving to
    // 4977 brings it to 0. The row before it then ends at -1, which readAtTop() does not count, so
    // the same id must come back.
    scrollTo(view, view->scrollY() + startY);
    ASSERT_FALSE(view->followsBottom());
    const QString id = readAtTop(view).first;
    ASSERT_EQ(id, startId);
    ASSERT_EQ(readAtTop(view).second, 0);

    struct Step {
        const char* what;
        std::function<void()> change;
    };
    const Step steps[] = {
        {"the window narrows from 900 to 640 (the side panel opens)", [this] { host->resize(640, 700); }},
        {"it widens again", [this] { host->resize(900, 700); }},
        {"a message far above is replaced by a long one",
         [this] { chatLog->replace(QStringLiteral("a11"), agentSays(11, QString(4000, u'y'))); }},
        {"the message just above is replaced by a long one", [this, view, id] {
             // The position in the list equals the number in the id, since openTranscript() counts
             // both from 0. If the row being read is a201, the one above has index 200 and id
             // u200, and the first letter picks the builder that gives the same id again.
             const int index = int(view->rowIds().indexOf(id)) - 1;
             const QString above = view->rowIds().value(index);
             const QString longer(3000, u'z');
             chatLog->replace(above, above.startsWith(u'u') ? userSays(index, longer) : agentSays(index, longer));
         }},
    };
    // The steps build on one another: none is undone before the next, and after each of them the
    // same row must be at 0. An error of a few pixels in one step would therefore show at that
    // step, named by the trace.
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.change();
        QCoreApplication::processEvents();
        view->flushLayout();
        EXPECT_EQ(readAtTop(view), std::pair(id, 0));
        EXPECT_FALSE(view->followsBottom());
    }

    // Read from inside a message: it stays the one at the top of the view.
    scrollTo(view, view->scrollY() + 9);
    const auto inside = readAtTop(view);
    ASSERT_EQ(inside, std::pair(id, -9));
    host->resize(640, 700);
    QCoreApplication::processEvents();
    view->flushLayout();
    // Just the id is compared here. At 640 the text wraps differently, so 9 pixels into the row no
    // longer mean the same place in it.
    EXPECT_EQ(readAtTop(view).first, id);
}

// A long thread opens at its latest messages; the earlier ones arrive a
// moment later above them. Wherever the user was by then (at the bottom,
// scrolled up, at the very top of what had come, or in another view), what
// is on show stays where it was, and the list now reaches back to the first
// message.
TEST_F(TranscriptTest, EarlierMessagesArrivingAboveMoveNothingOnShow)
{
    constexpr int kAll = 400;
    constexpr int kLatest = 100;
    // The full conversation is built once, and each case splits it in two: the log opens with
    // messages 300 to 399, and 0 to 299 are put in front later.
    std::vector<ChatMessage> all;
    for (int i = 0; i < kAll; ++i)
        all.push_back(i % 2 ? agentSays(i, QStringLiteral("Risposta %1: ").arg(i) + QString(40 + i % 7 * 30, u'x'))
                            : userSays(i, QStringLiteral("Domanda %1").arg(i)));
    struct Case {
        const char* name;
        std::function<void(TranscriptView*)> before; // where the user is when they come
        bool follows;
        bool hidden; // in another view meanwhile
    };
    const QList<Case> cases{
        {"at the bottom", [](TranscriptView*) {}, true, false},
        {"scrolled up a little", [](TranscriptView* v) { scrollTo(v, v->verticalScrollBar()->maximum() - 900); }, false, false},
        {"at the top of what had come", [](TranscriptView* v) { scrollTo(v, 0); }, false, false},
        {"in another view meanwhile", [](TranscriptView* v) { scrollTo(v, v->verticalScrollBar()->maximum() / 2); },
         false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        chatLog = chat(QStringLiteral("ta"));
        chatLog->replaceAll(std::vector<ChatMessage>(all.end() - kLatest, all.end()));
        host->resize(900, 700);
        auto* view = show(new TranscriptView(*container, chatLog, QStringLiteral("ta")));
        view->flushLayout();
        c.before(view);
        // Both readings are taken before the earlier messages come. Keeping them the same means
        // the scroll position has to grow by exactly the height added above: if that were 20000
        // pixels, position 500 would become 20500.
        const std::pair<QString, int> onShow = readAtTop(view);
        const int fromEnd = fromBottom(view);
        ASSERT_FALSE(onShow.first.isEmpty());
        // A hidden view gets the prepended messages while it is off screen, so its position has to
        // be right once it is shown again. For the other cases the later show() changes nothing,
        // as the view is already visible.
        if (c.hidden)
            view->hide();

        chatLog->prepend(std::vector<ChatMessage>(all.begin(), all.end() - kLatest));
        QCoreApplication::processEvents();
        view->show();
        QCoreApplication::processEvents();
        view->flushLayout();

        // The row that was at the top of the view is where it was.
        ASSERT_TRUE(view->rowFor(onShow.first));
        EXPECT_EQ(view->rowFor(onShow.first)->y(), onShow.second);
        EXPECT_EQ(view->rowCount(), kAll);
        EXPECT_EQ(view->rowIds().first(), QStringLiteral("u0"));
        EXPECT_EQ(view->followsBottom(), c.follows);
        // The rows below the reader did not change, so the distance to the end is the same as
        // before: still 900 for the reader who had scrolled up by 900, and 0 for the one at the
        // bottom.
        EXPECT_EQ(fromBottom(view), fromEnd);
        // And the user can read on upwards from there to the first message.
        scrollTo(view, 0);
        EXPECT_EQ(readAtTop(view), std::pair(QStringLiteral("u0"), TranscriptView::topInset));
        delete view;
    }
}

TEST_F(TranscriptTest, AfterARestartTheRowsBuiltInTheHiddenFirstFramePaintOnceTheWindowShows)
{
    // The chat is there before the window's first frame, as a restored archive is at a start.
    chatLog = chat(QStringLiteral("ta"));
    std::vector<ChatMessage> all;
    for (int i = 0; i < 60; ++i)
        all.push_back(i % 2 ? agentSays(i, QStringLiteral("Risposta %1 con qualche parola in più").arg(i))
                            : userSays(i, QStringLiteral("Domanda %1").arg(i)));
    chatLog->replaceAll(std::move(all));
    testing::HiddenStart start(QSize(1100, 800));
    auto* chatView = new ChatView(*container, container->read(workspaceProvider)->threads().value(QStringLiteral("ta")));
    ASSERT_TRUE(start.begin(chatView));
    TranscriptView* transcript = chatView->transcript();
    ASSERT_GT(transcript->liveRows(), 3) << "the hidden frame built the rows it has room for";

    // Created after the hidden frame and before the window shows, so the paints it reports belong
    // to the showing and not to the preparation.
    testing::PaintLog paints;
    ASSERT_TRUE(start.show());
    const QRect shown = transcript->viewport()->rect();
    int checked = 0;
    for (const QString& id : transcript->rowIds()) {
        TranscriptRow* row = transcript->rowFor(id);
        // Rows built for the scrolling margin lie outside the viewport and need not be painted, so
        // they are left out.
        if (!row || !row->isVisible() || !row->geometry().intersects(shown))
            continue;
        ++checked;
        EXPECT_TRUE(row->updatesEnabled()) << id.toStdString();
        EXPECT_TRUE(paints.painted(row)) << id.toStdString() << " shows nothing";
        // A child can have its updates switched off by itself and stay blank even though its row
        // paints, so the visible parts are checked one by one.
        for (const QWidget* part : row->findChildren<QWidget*>()) {
            if (part->isVisible()) {
                EXPECT_TRUE(part->updatesEnabled()) << id.toStdString() << " " << part->metaObject()->className();
            }
        }
    }
    // Without this count, a transcript with no row on show would pass, because the loop would have
    // skipped everything.
    EXPECT_GT(checked, 3);
}

TEST_F(TranscriptTest, AReplyStreamedWhileTheWindowIsHiddenHasItsHeightWhenItShows)
{
    // Built and laid out before the window first shows, as at a start.
    chatLog = chat(QStringLiteral("ta"));
    chatLog->add(userSays(0, QStringLiteral("Riscrivi la pagina 2")));
    testing::HiddenStart start(QSize(1000, 700));
    auto* view = new TranscriptView(*container, chatLog, QStringLiteral("ta"));
    ASSERT_TRUE(start.begin(view));
    // Added after begin(), so the row is created and its markdown grows with no visible window to
    // trigger a layout. A height kept from the first, empty state would cut off the list.
    chatLog->add(ChatCards::reply(QStringLiteral("r"), kAt,
                                  QStringLiteral("Ecco:\n\n- il fornitore consegna entro il giorno 10\n- l'acquirente paga a 60 giorni"),
                                  true));
    // Its frames come while the window is still hidden.
    QTest::qWait(3 * AgentMarkdown::frameMs);
    view->flushLayout();
    ASSERT_TRUE(start.show());
    view->flushLayout();
    TranscriptRow* row = view->rowFor(QStringLiteral("r"));
    ASSERT_TRUE(row);
    const auto* markdown = row->findChild<AgentMarkdown*>();
    ASSERT_TRUE(markdown);
    EXPECT_GT(markdown->height(), 40) << "the list shows";
    // Compares the height in use with the one the text needs at its present width. The row is
    // checked the same way below, because a right markdown inside a row of the old height would
    // still be cut.
    EXPECT_EQ(markdown->height(), markdown->heightForWidth(markdown->width()));
    EXPECT_EQ(row->height(), row->heightFor(row->width()));
}

// A long reply opened from its archive is built over the turns that follow.
// Copy meanwhile takes the whole reply, not the part built so far, and after
// a restart over the same data folder the reply is built again, over the
// turns, to the same segments and the same height.
TEST_F(TranscriptTest, ALongReplyCopiesWholeWhileItBuildsAndBuildsTheSameAfterARestart)
{
    const QString reply = testing::megabyteReply(90'000);
    chatLog = chat(QStringLiteral("ta"));
    chatLog->replaceAll({userSays(1, QStringLiteral("Analizza il fascicolo")), agentSays(2, reply)});
    // Flushed now so that the second begin() can restore both messages from the data folder.
    controller().flush();

    // Used before and after the restart, so both builds start in the same way. The markdown is
    // null if the row or its agent message is missing, and the callers assert on that before using
    // it.
    auto open = [&] {
        auto* view = show(new TranscriptView(*container, chatLog, QStringLiteral("ta")));
        view->flushLayout();
        TranscriptRow* row = view->rowFor(QStringLiteral("a2"));
        AgentMarkdown* markdown = row && row->agentMessage() ? row->agentMessage()->text()->markdown() : nullptr;
        return std::make_pair(view, markdown);
    };
    // Runs the event loop until neither pending nor held segments are left. After 60 seconds it
    // gives up, and the check at the end then returns false, so a stalled build fails the test
    // instead of blocking it.
    auto buildAll = [](AgentMarkdown* markdown) {
        QElapsedTimer waited;
        waited.start();
        while ((markdown->pendingSegments() > 0 || markdown->heldSegments() > 0) && waited.elapsed() < 60'000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        settle();
        return markdown->pendingSegments() == 0 && markdown->heldSegments() == 0;
    };

    auto [view, markdown] = open();
    ASSERT_NE(markdown, nullptr);
    // The copy below proves something just while the build is unfinished; the same check is
    // repeated after the copy, because the events run in between could have completed it.
    ASSERT_GT(markdown->pendingSegments(), 0) << "the reply is still being built";
    TranscriptRow* row = view->rowFor(QStringLiteral("a2"));
    QApplication::clipboard()->clear();
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QCoreApplication::sendEvent(row->actions()->hoverRegion(), &enter);
    row->actions()->copy();
    QCoreApplication::processEvents();
    EXPECT_GT(markdown->pendingSegments(), 0) << "copied while it was still being built";
    const QString copied = QApplication::clipboard()->text();
    EXPECT_EQ(copied, bubbleCopyText(currentL10n(), false, reply));
    EXPECT_TRUE(copied.startsWith(QStringLiteral("# Analisi del fascicolo")));
    ASSERT_TRUE(buildAll(markdown));
    const MarkdownSegments segments = markdown->segments();
    // The segments built piece by piece must equal those of parsing the reply in one go, so the
    // split into turns leaves no trace in the result.
    EXPECT_EQ(segments, parseSegments(reply));
    const int height = markdown->height();

    // Deleted before begin() starts over, because the view was built on the container of the first
    // run. The row pointer taken from it is not used after this.
    delete view;
    begin();
    QElapsedTimer restoring;
    restoring.start();
    // Waits on both conditions: the log may not be marked as restoring and still have fewer than
    // the two messages. The limit of 10 seconds leaves the verdict to the size check below.
    while ((controller().restoring(QStringLiteral("ta")) || chat(QStringLiteral("ta"))->messages().size() < 2)
           && restoring.elapsed() < 10'000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    // Fetched again, since the pointer held so far belongs to the log from before the restart.
    chatLog = chat(QStringLiteral("ta"));
    ASSERT_EQ(chatLog->messages().size(), 2u);
    EXPECT_EQ(chatLog->messages()[1].text, reply);

    // Assigns to the two names bound by the first open(), so they now mean the new view and its
    // markdown, and buildAll() and the comparisons can be repeated on them.
    std::tie(view, markdown) = open();
    ASSERT_NE(markdown, nullptr);
    EXPECT_GT(markdown->pendingSegments(), 0) << "built over the turns again";
    ASSERT_TRUE(buildAll(markdown));
    EXPECT_EQ(markdown->segments(), segments);
    EXPECT_EQ(markdown->height(), height);
}

// Sets up a single message's actions without a transcript, around a plain label as the bubble. The
// delays run on the fake scheduler, so 1500 milliseconds pass in one call.
class MessageActionsTest : public testing::UiTest {
protected:
    std::unique_ptr<MessageActions> make(bool user, bool copyable)
    {
        auto actions = std::make_unique<MessageActions>(
            new QLabel(QStringLiteral("bolla")),
            MessageActions::Props{.copyText = QStringLiteral("testo"), .createdAt = kAt, .isUser = user,
                                  .copyable = copyable},
            testing::italian(), nullptr, clock);
        // A definite width, so that the user's row has a known right edge to end at.
        actions->resize(500, 80);
        actions->show();
        return actions;
    }
    // Sends the enter or leave event straight to the hover region, so the test does not depend on
    // where the real pointer is. sendEvent() returns after the handlers have run, and the state
    // can be read at once.
    static void hover(MessageActions* a, bool in)
    {
        if (in) {
            QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
            QCoreApplication::sendEvent(a->hoverRegion(), &enter);
        } else {
            QEvent leave(QEvent::Leave);
            QCoreApplication::sendEvent(a->hoverRegion(), &leave);
        }
    }
    // Declared in the fixture, so it outlives the actions that a test keeps in its own body.
    FakeScheduler clock;
};

TEST_F(MessageActionsTest, TheRowShowsUnderThePointerAndStaysFifteenHundredMillisecondsAfterACopy)
{
    auto actions = make(false, true);
    EXPECT_FALSE(actions->actionsShown());
    hover(actions.get(), true);
    EXPECT_TRUE(actions->actionsShown());
    EXPECT_EQ(actions->copyButton()->toolTip(), QStringLiteral("Copia"));
    EXPECT_EQ(actions->copyButton()->size(), QSize(26, 26));

    QTest::mouseClick(actions->copyButton(), Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("testo"));
    EXPECT_TRUE(actions->copied());
    EXPECT_EQ(actions->copyButton()->toolTip(), QStringLiteral("Copiato"));
    // The pointer leaves right after the copy, so from here on just the time since the copy keeps
    // the row shown. 1499 milliseconds must not be enough and one more must be, which pins the
    // limit exactly.
    hover(actions.get(), false);
    clock.advance(1499);
    EXPECT_TRUE(actions->actionsShown()) << "just copied: still shown after the pointer left";
    clock.advance(1);
    EXPECT_FALSE(actions->actionsShown());
    EXPECT_EQ(actions->copyButton()->toolTip(), QStringLiteral("Copia"));
    EXPECT_TRUE(actions->copyButton()->isEnabled()) << "faded out, it is still there for the keyboard";

    // Tab reaches it: the row shows while it has the focus, and Space copies.
    QApplication::clipboard()->clear();
    actions->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(actions.get()));
    // The window gave it the focus on showing, which shows nothing.
    EXPECT_FALSE(actions->actionsShown());
    // Setting the focus on a widget that already has it sends no focus event. It is taken away
    // first, so that the next line counts as arriving by Tab.
    actions->copyButton()->clearFocus();
    actions->copyButton()->setFocus(Qt::TabFocusReason);
    EXPECT_TRUE(actions->actionsShown());
    // The clipboard was emptied above, so the text found after this key press comes from the
    // keyboard and not from the earlier click.
    QTest::keyClick(actions->copyButton(), Qt::Key_Space);
    QCoreApplication::processEvents();
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("testo"));
    actions->copyButton()->clearFocus();
    // The key press copied again and started the 1500 milliseconds anew, so the row hides after
    // both the focus has gone and that time has passed.
    clock.advance(1500);
    EXPECT_FALSE(actions->actionsShown());
}

TEST_F(MessageActionsTest, AMessageThatCannotBeCopiedShowsNoStampOrButtonEvenUnderThePointer)
{
    auto actions = make(true, false);
    hover(actions.get(), true);
    EXPECT_FALSE(actions->actionsShown());
    EXPECT_FALSE(actions->copyButton()->isVisible());
    // Called directly, past the hidden button: the refusal has to lie in copy() itself, not just
    // in what is shown.
    actions->copy();
    EXPECT_FALSE(actions->copied());
}

TEST_F(MessageActionsTest, TheAgentsRowStartsWithCopyAndTheUsersEndsWithIt)
{
    for (const bool user : {false, true}) {
        SCOPED_TRACE(user);
        auto actions = make(user, true);
        hover(actions.get(), true);
        QWidget* button = actions->copyButton();
        QWidget* stamp = actions->findChild<QWidget*>(QStringLiteral("MessageStamp"));
        ASSERT_TRUE(stamp);
        EXPECT_EQ(stamp->toolTip(), actions->stampTooltip());
        if (user) {
            EXPECT_LT(stamp->x(), button->x());
            // The right edge of a QRect is its last pixel, so in a row 500 wide the button ends at
            // 499.
            EXPECT_EQ(button->geometry().right(), actions->width() - 1);
        } else {
            EXPECT_EQ(button->x(), 0);
            // On the agent's side the order is button, gap, stamp. With the button 26 wide, the
            // stamp starts at 26 plus the gap.
            EXPECT_EQ(stamp->x(), button->width() + MessageActions::gap);
        }
    }
}

} // namespace
} // namespace quillory

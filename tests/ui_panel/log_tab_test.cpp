/*
 * Covers the log panel from line breaking up to the whole tab. The first test measures
 * LogTextLayout alone; the others feed entries into the session of thread ta through its provider,
 * let the events settle, and read the rows, the scroll bar and the counters. Entries are addressed
 * by sequence, which goes on counting when old entries leave a full log, so open marks and the
 * reading position can be followed. The counters for layouts, measurements and shaped lines hold
 * the list to doing work only for new entries, new widths and visible lines.
 */
#include "ui/panel/log_tab.h"

#include "core/theme/app_theme.h"
#include "features/agent/session/agent_controller.h"
#include "features/agent/session/session_state.h"
#include "panel_fixture.h"
#include "support/hidden_start.h"
#include "ui/common/color_role.h"
#include "ui/common/toolbar_button.h"
#include "ui/panel/log_list.h"
#include "ui/panel/log_row.h"
#include "ui/panel/log_text.h"
#include "ui/panel/log_text_layout.h"

#include <QClipboard>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTextLayout>

namespace quillory::testing {
namespace {

// The time is always 09:05 plus the given second, so second 7 reads "09:05:07". The second must
// stay within 0 to 59 to make a valid QTime.
AgentLogEntry entry(int second, QString kind, QString message, std::optional<QString> data = std::nullopt)
{
    return {DateTime::fromQDateTime(QDateTime(QDate(2025, 3, 12), QTime(9, 5, second))), std::move(kind),
            std::move(message), std::move(data)};
}

// A prompt at the length limit's scale: `lines` short lines.
QString longPrompt(int lines)
{
    QStringList all;
    for (int i = 0; i < lines; ++i)
        all << QStringLiteral("riga %1").arg(i);
    // join() adds no break after the last line, so the text has exactly `lines` paragraphs and its
    // expected height is that many line heights.
    return all.join(QLatin1Char('\n'));
}

QFont logFont() { return AppText::of().monoSmall.font(); }

TEST(LogTextLayout, BreaksEachParagraphIntoLinesThatFitAndCoverItInOrder)
{
    // A plain TEST has no fixture to set the theme, so it is set here before logFont() reads the
    // text style.
    useTheme(Brightness::light);
    const QFont font = logFont();
    const qreal advance = LogTextLayout::advance(font);
    struct Case {
        const char* name;
        QString text;
        int columns; // the width in characters
    };
    const Case cases[] = {
        {"words", QStringLiteral("il conduttore versa il canone entro il giorno cinque di ogni mese"), 20},
        {"accents and quotes", QStringLiteral("perché «la caparra» è già versata, più l'IVA al 22 % e € 40"), 17},
        {"a word longer than the line", QStringLiteral("vedi https://esempio.it/atti/2025/contratto_di_locazione_definitivo.pdf ora"), 25},
        {"paragraphs and an empty one", QStringLiteral("uno\n\ndue tre quattro cinque\r\nsei"), 9},
        {"spaces at a break", QStringLiteral("alfa     beta gamma"), 6},
        {"characters of other faces", QStringLiteral("firma ✍️ di 王先生\tcon tabulazione e ancora testo"), 14},
        {"one column", QStringLiteral("abc de"), 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Rounded up with a pixel to spare, so that a line of exactly `columns` characters is not
        // lost to rounding: with an advance of 7.2, 20 columns give ceil(145.0) = 145.
        const int width = int(std::ceil(c.columns * advance + 1));
        LogTextLayout layout(c.text, font);
        const int height = layout.layout(width);
        ASSERT_FALSE(layout.lines().empty());
        int top = 0;
        // `at` is the text position the next line has to start from, apart from line breaks, and
        // `top` is its expected offset. Together they show that lines neither overlap nor leave
        // holes, in the text or on screen.
        int at = 0;
        for (const LogTextLayout::Line& line : layout.lines()) {
            EXPECT_EQ(line.top, top);
            top += line.height;
            // In order, without gaps: only a paragraph's line break lies between lines.
            while (at < line.start) {
                // In "uno\n\ndue" a first line of three characters leaves `at` at 3; a line at 4
                // for the empty paragraph skips one break, and the line of "due" at 5 skips the
                // next.
                EXPECT_TRUE(c.text.at(at) == u'\n' || c.text.at(at) == u'\r') << at;
                ++at;
            }
            EXPECT_EQ(line.start, at);
            at = line.start + line.length;
            // What is drawn fits: a line is no wider than the width, but for
            // spaces hanging at its end or a single character.
            const QString drawn = c.text.mid(line.start, line.length);
            QTextLayout shaped(drawn.trimmed(), font);
            shaped.beginLayout();
            const qreal natural = shaped.createLine().naturalTextWidth();
            shaped.endLayout();
            if (drawn.trimmed().size() > 1) {
                EXPECT_LE(natural, width + 0.01) << drawn.toStdString();
            }
        }
        // The last line has to reach the end of the text, so no tail is dropped.
        EXPECT_EQ(at, c.text.size() - (c.text.endsWith(u'\r') ? 1 : 0));
        EXPECT_EQ(height, top);
        // Positions beyond either end are clamped to the last or first line, so a caller always
        // gets a valid index.
        EXPECT_EQ(layout.lineAt(height + 100), int(layout.lines().size()) - 1);
        EXPECT_EQ(layout.lineAt(-5), 0);
    }

    // Broken once per width, whatever asks again.
    LogTextLayout layout(longPrompt(10000), font);
    // The longest of these lines, "riga 9999", fits in 300 pixels, so each paragraph is one line
    // and the height is a plain product.
    const int tall = layout.layout(300);
    EXPECT_EQ(tall, 10000 * LogTextLayout::lineHeight(font));
    layout.layout(300);
    EXPECT_EQ(layout.layouts(), 1);
    layout.layout(200);
    EXPECT_EQ(layout.layouts(), 2);
}

class Log : public PanelFixture {
protected:
    void open(QSize size = QSize(480, 400))
    {
        begin();
        tab = showView(new LogTab(*container, QStringLiteral("ta")), size);
    }
    void setLog(QList<AgentLogEntry> log)
    {
        // The log is replaced in the session state and reaches the tab through the provider. The
        // lambda holds its own copy of the list.
        container->notifier(agentProvider)->updateSession(QStringLiteral("ta"), [log](const SessionState& s) {
            return s.copyWith({.log = log});
        });
    }
    QList<AgentLogEntry> log() { return container->read(sessionProvider(QStringLiteral("ta")))->log; }
    // Adds entries as the session does: the newest 500 kept.
    void append(int count)
    {
        auto all = log();
        for (int i = 0; i < count; ++i) {
            // `next_` runs on across calls, so a log filled only by append() has the message
            // "Passo N" at sequence N. The remainder keeps the second valid.
            all.push_back(entry(next_ % 60, QStringLiteral("status"), QStringLiteral("Passo %1").arg(next_), QStringLiteral("{}")));
            ++next_;
        }
        while (all.size() > 500)
            all.removeFirst();
        // The trimmed list is set in one update. Once the log is full its size stays at 500, so
        // the size alone no longer tells that entries arrived.
        setLog(all);
    }
    QScrollBar* bar() { return tab->list()->verticalScrollBar(); }
    // The second pass handles what the first one posted, and the short wait lets timers that are
    // due fire in between.
    void settle()
    {
        QCoreApplication::processEvents();
        QTest::qWait(1);
        QCoreApplication::processEvents();
    }
    // Reveals the row, so calling it may scroll the list. Tests that must not disturb the position
    // use the tab's rowFor() instead.
    LogRow* row(qint64 sequence) { return tab->list()->revealRow(sequence); }

    LogTab* tab = nullptr;
    int next_ = 0;
};

TEST_F(Log, EmptyLogCountsAndCopyDisabled)
{
    open();
    EXPECT_TRUE(tab->emptyState() && tab->emptyState()->isVisible());
    EXPECT_EQ(tab->countText(), QStringLiteral("Pronto · 0 eventi"));
    EXPECT_FALSE(tab->copyButton()->isEnabled());
    EXPECT_EQ(tab->agentIconColor(), colorOf(ColorRole::success));

    setLog({entry(7, QStringLiteral("request"), QStringLiteral("Richiesta inviata"))});
    EXPECT_EQ(tab->countText(), QStringLiteral("Pronto · 1 evento"));
    EXPECT_TRUE(tab->copyButton()->isEnabled());
    // The empty state is gone altogether, not just hidden, which is why the check above tests the
    // pointer before isVisible().
    EXPECT_FALSE(tab->emptyState());
}

TEST_F(Log, RowsCopyAndDetails)
{
    open();
    setLog({entry(7, QStringLiteral("tool"), QStringLiteral("add_page"), QStringLiteral("{\n  \"page\": 2\n}")),
            entry(9, QStringLiteral("done"), QStringLiteral("Fine")), entry(9, QStringLiteral("weird"), QStringLiteral("?"))});
    ASSERT_EQ(tab->rows().size(), 3);
    EXPECT_EQ(row(0)->width(), tab->list()->viewport()->width()) << "a short log keeps no room for a scroll bar";
    EXPECT_EQ(row(0)->timeText(), QStringLiteral("09:05:07"));
    EXPECT_EQ(row(0)->kindLabel(), QStringLiteral("Operazione"));
    EXPECT_EQ(row(1)->kindLabel(), QStringLiteral("Conclusione"));
    // A kind without a label of its own falls back to the general "Evento".
    EXPECT_EQ(row(2)->kindLabel(), QStringLiteral("Evento"));

    QTest::mouseClick(tab->copyButton(), Qt::LeftButton);
    // The copy uses the raw kind, "tool", where the row shows "Operazione". Data follows on its
    // own lines, and only for the entry that has some.
    EXPECT_EQ(QGuiApplication::clipboard()->text(),
              QStringLiteral("09:05:07 tool add_page\n{\n  \"page\": 2\n}\n09:05:09 done Fine\n09:05:09 weird ?"));

    // A row without data does nothing; one with data opens and offers its details.
    EXPECT_FALSE(row(1)->hasData());
    QTest::mouseClick(row(1), Qt::LeftButton, Qt::NoModifier, QPoint(4, 4));
    EXPECT_TRUE(tab->expanded().isEmpty());
    EXPECT_FALSE(row(0)->copyDetails()->isVisible());
    const int closedHeight = row(0)->height();
    QTest::mouseClick(row(0), Qt::LeftButton, Qt::NoModifier, QPoint(4, 4));
    // The open entries are kept as sequences, and the first entry has sequence 0.
    EXPECT_EQ(tab->expanded(), QList<qint64>{0});
    ASSERT_TRUE(row(0)->copyDetails()->isVisible());
    EXPECT_GT(row(0)->height(), closedHeight) << "the open row makes room for its button";
    EXPECT_LE(row(0)->copyDetails()->geometry().bottom(), row(0)->height());
    EXPECT_GE(row(1)->y(), row(0)->geometry().bottom()) << "the rows under it move down";
    EXPECT_EQ(row(0)->copyDetails()->text(), QStringLiteral("Copia i dettagli tecnici"));
    row(0)->copyDetails()->click();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("{\n  \"page\": 2\n}"));

    // A click on the message that selects nothing closes it again; a drag selects.
    QTest::mouseClick(row(0)->messageText(), Qt::LeftButton, Qt::NoModifier, QPoint(2, 4));
    EXPECT_TRUE(tab->expanded().isEmpty());
    LogText* message = row(2)->messageText();
    // The drag runs across the full width of the message, so its single character is selected
    // wherever the glyph ends.
    QTest::mousePress(message, Qt::LeftButton, Qt::NoModifier, QPoint(0, 4));
    QTest::mouseMove(message, QPoint(message->width() - 1, 4));
    QTest::mouseRelease(message, Qt::LeftButton, Qt::NoModifier, QPoint(message->width() - 1, 4));
    EXPECT_EQ(message->selectedText(), QStringLiteral("?"));
    message->setFocus();
    // The clipboard still holds the details copied above, so finding "?" there proves that this
    // key press copied the selection.
    QTest::keyClick(message, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("?"));
}

TEST_F(Log, FollowsNewEntriesOnlyNearTheEnd)
{
    open();
    append(60);
    settle();
    EXPECT_EQ(bar()->value(), bar()->maximum()) << "the first entries arrive at the end";
    // The list needs enough range for its top to lie far from its end, or the next step could not
    // tell staying from following.
    ASSERT_GT(bar()->maximum(), 300);

    bar()->setValue(0);
    append(1);
    settle();
    EXPECT_EQ(bar()->value(), 0) << "reading the top: the list stays";

    // This is followMargin less 20 pixels away from the end, just inside the margin, so the next
    // entry must pull the list down.
    bar()->setValue(bar()->maximum() - LogTab::followMargin + 20);
    append(1);
    settle();
    EXPECT_EQ(bar()->value(), bar()->maximum());
}

TEST_F(Log, ALogMadeBeforeItsWindowShowsOpensAtItsEnd)
{
    begin();
    // The entries are there before the tab is built, so no later arrival can scroll it: it has to
    // find its end on its own.
    append(60);
    HiddenStart start(QSize(480, 400));
    tab = new LogTab(*container, QStringLiteral("ta"));
    ASSERT_TRUE(start.begin(tab));
    // Lets the tab lay itself out while still hidden, so the position must also survive being
    // shown.
    settle();
    ASSERT_TRUE(start.show());
    settle();
    ASSERT_GT(bar()->maximum(), 300);
    EXPECT_EQ(bar()->value(), bar()->maximum());
}

TEST_F(Log, AFullLogKeepsFollowingAndOpenEntriesStayWithTheirEntries)
{
    open();
    append(500);
    settle();
    // Open the newest-but-one entry, by its sequence.
    const qint64 opened = 498;
    tab->toggle(opened);
    ASSERT_TRUE(row(498)->isExpanded());

    // The log is full: a new entry drops the oldest and the count stays 500.
    append(1);
    settle();
    ASSERT_EQ(tab->list()->rowCount(), 500);
    // Sequence 0 has left, so the log now runs from 1 to 500 and the new entry is row 500.
    EXPECT_EQ(tab->firstSequence(), 1);
    EXPECT_TRUE(row(498)->isExpanded()) << "the mark stayed with its entry";
    EXPECT_FALSE(row(499)->isExpanded());
    EXPECT_EQ(row(500)->message(), QStringLiteral("Passo 500"));
    EXPECT_EQ(bar()->value(), bar()->maximum()) << "still following at the end";

    // Reading in the middle of the full log: as new entries push the
    // oldest out, the rows on screen stay where they are.
    row(300);
    settle();
    // The pointer and its y are kept to show that the same widget stays in the same place, not
    // merely that some row shows entry 300.
    LogRow* read = tab->rowFor(300);
    ASSERT_NE(read, nullptr);
    const int y = read->y();
    append(3);
    settle();
    // Three more entries bring the last sequence to 503, and the 500 kept begin at 4.
    EXPECT_EQ(tab->firstSequence(), 4);
    ASSERT_EQ(tab->rowFor(300), read);
    EXPECT_EQ(read->y(), y);

    // The opened entry leaves the log after enough new ones, and its mark with it.
    append(498);
    // The last sequence is now 1001 and the log begins at 502, so entry 498 is gone.
    settle();
    EXPECT_TRUE(tab->expanded().isEmpty());
}

TEST_F(Log, ALongPromptIsLaidOutOnlyWhereItIsOnScreenAndEachRowMeasuredOncePerWidth)
{
    open(QSize(480, 400));
    // A prompt of 10,000 short lines, then the run's entries.
    QList<AgentLogEntry> all{entry(1, QStringLiteral("request"), longPrompt(10000))};
    for (int i = 0; i < 200; ++i)
        all.push_back(entry(2, QStringLiteral("status"), QStringLiteral("Passo %1").arg(i)));
    setLog(all);
    settle();
    LogList* list = tab->list();
    // One prompt and 200 status entries, each measured once.
    EXPECT_EQ(list->measurements(), 201);
    EXPECT_LT(tab->rows().size(), 40) << "only the rows on screen and near it are built";
    EXPECT_EQ(bar()->value(), bar()->maximum());

    // Each new entry measures itself and nothing else.
    for (int i = 0; i < 5; ++i) {
        auto more = log();
        more.push_back(entry(3, QStringLiteral("text"), QStringLiteral("Risposta %1").arg(i)));
        setLog(more);
        settle();
    }
    // The five new entries add five to the 201. The log stays below its limit of 500, so none has
    // left.
    EXPECT_EQ(list->measurements(), 206);
    EXPECT_EQ(bar()->value(), bar()->maximum());

    // Read in the middle of the prompt: only the lines on screen are shaped.
    const int lineHeight = LogTextLayout::lineHeight(logFont());
    bar()->setValue(LogList::topInset + 5000 * lineHeight);
    settle();
    LogRow* prompt = tab->rowFor(0);
    ASSERT_NE(prompt, nullptr);
    EXPECT_GT(prompt->height(), 10000 * lineHeight);
    // repaint() paints before it returns, so the count read next includes this paint.
    prompt->messageText()->repaint();
    EXPECT_GT(prompt->messageText()->shapedLines(), 0);
    // Twice the lines that fit on screen, plus four: a viewport of 400 pixels with lines of 16
    // would allow fewer than 54, against the 10,000 in the text.
    EXPECT_LT(prompt->messageText()->shapedLines(), 2 * list->viewport()->height() / lineHeight + 4);
    EXPECT_EQ(list->measurements(), 206) << "scrolling measures nothing";
    // The line on screen is the one scrolled to.
    // Inside the number of "riga 5012".
    const int x = int(6.5 * LogTextLayout::advance(logFont()));
    // The message is thousands of lines tall, so the middle of the viewport has to be mapped into
    // its own coordinates.
    const QPoint middle(x, prompt->messageText()->mapFrom(list->viewport(), QPoint(0, list->viewport()->height() / 2)).y());
    QTest::mouseDClick(prompt->messageText(), Qt::LeftButton, Qt::NoModifier, middle);
    // A double click selects the number as a word. Dividing by 100 leaves room for the row's own
    // insets: with 12 lines to the middle, 5012 / 100 gives 50, as does a number a few lines off.
    EXPECT_EQ(prompt->messageText()->selectedText().toInt() / 100, (5000 + list->viewport()->height() / 2 / lineHeight) / 100)
        << prompt->messageText()->selectedText().toStdString();

    // A new width measures every row once; the row read stays in view.
    tab->resize(360, 400);
    settle();
    tab->resize(360, 420);
    settle();
    // Only the first resize changes the width and measures all 206 rows again; the second changes
    // the height alone and must add nothing.
    EXPECT_EQ(list->measurements(), 206 + 206);
    EXPECT_NE(tab->rowFor(0), nullptr);
}

// What a widget paints, on nothing.
QImage ink(QWidget* widget)
{
    QImage image(widget->size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    // DrawChildren without DrawWindowBackground leaves the background out, so two images differ
    // only in what the widgets draw themselves.
    widget->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

TEST_F(Log, RowsFitTheNarrowestAndWidestPanelAndComeBackWhenShownAgain)
{
    open(QSize(360, 500));
    QList<AgentLogEntry> all;
    for (int i = 0; i < 30; ++i)
        all.push_back(entry(i, i % 3 ? QStringLiteral("error") : QStringLiteral("tool"),
                            QStringLiteral("Il servizio ha risposto con un errore imprevisto alla richiesta numero %1 "
                                           "mentre aggiornava la pagina delle premesse")
                                .arg(i),
                            i % 2 ? std::optional<QString>(QStringLiteral("{}")) : std::nullopt));
    setLog(all);
    settle();
    // The return to 360 shows whether a row still holds the line breaks it had at 900.
    for (const int width : {360, 900, 360}) {
        SCOPED_TRACE(width);
        tab->resize(width, 500);
        settle();
        const QFontMetricsF metrics(logFont());
        for (LogRow* r : tab->rows()) {
            LogText* message = r->messageText();
            EXPECT_EQ(r->width(), tab->list()->viewport()->width());
            EXPECT_TRUE(r->rect().contains(message->geometry())) << r->message().toStdString();
            // The message stays wider than a whole word, so "richiesta" need not be cut at the
            // narrowest width.
            EXPECT_GT(message->width(), metrics.horizontalAdvance(QStringLiteral("richiesta")));
            // Every line of the message fits its width and is inside the row.
            EXPECT_GE(message->height(), metrics.height());
            // It paints the lines it is broken into at this width, as the
            // same message given anew does, not those of the width before.
            LogText fresh;
            fresh.setTint(ColorRole::text);
            // The comparison text gets a layout of its own. Sharing the row's layout would carry
            // over the very breaks this check looks for.
            fresh.setText(std::make_shared<LogTextLayout>(r->message(), logFont()));
            fresh.resize(message->size());
            EXPECT_EQ(ink(message), ink(&fresh)) << r->message().toStdString();
        }
    }
    // Hidden (another tab in front) while entries arrive, then shown again.
    bar()->setValue(0);
    tab->hide();
    append(20);
    settle();
    tab->show();
    settle();
    ASSERT_FALSE(tab->rows().isEmpty());
    EXPECT_EQ(tab->rows().first()->message(), all.first().message);
    bar()->setValue(bar()->maximum());
    settle();
    // append() was not used before in this test, so its 20 entries are "Passo 0" to "Passo 19".
    EXPECT_EQ(tab->rows().last()->message(), QStringLiteral("Passo 19"));
}

} // namespace
} // namespace quillory::testing

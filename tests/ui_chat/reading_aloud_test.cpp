// What a screen reader gets, read through Qt's accessibility interfaces
// offscreen as the platform bridge reads them: the agent's reply (its
// paragraphs, heading, list, table, code and links, and a selection made
// through the text interface), and the announcements of what changes by
// itself (the activity line's status, the end of a streamed reply, the
// progress card's current step, a notice), each once, not at every piece.

#include "chat_fixture.h"

#include "features/agent/chat/chat_cards.h"
#include "ui/chat/composer/activity_line.h"
#include "ui/chat/composer/composer.h"
#include "ui/chat/markdown/agent_markdown.h"
#include "ui/chat/markdown/markdown_text.h"
#include "ui/chat/transcript/transcript_view.h"
#include "ui/common/app_messenger.h"
#include "ui/common/live_region.h"

#include <QAccessible>
#include <QAccessibleInterface>

#include <vector>

namespace quillory {
namespace {

using testing::ChatFixture;

const DateTime kWhen = DateTime::fromMicros(1741771800000000);

// What a live region says, each announcement as its accessible interface
// reads right then: the role, the name and the "live" attribute. Offscreen
// there is no platform bridge to receive the events, so the region's own
// signal tells when it spoke.
struct Said {
    QAccessible::Role role;
    QString name;
    QString live;
};

class Listener {
public:
    void follow(LiveRegion* region)
    {
        QObject::connect(region, &LiveRegion::announced, region, [this, region](const QString& text) {
            QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(region);
            EXPECT_EQ(iface->text(QAccessible::Name), text) << "the reader reads what was said";
            heard.push_back({iface->role(), iface->text(QAccessible::Name), region->liveAttribute()});
        });
    }
    QStringList said() const
    {
        QStringList out;
        for (const Said& s : heard)
            out << s.name;
        return out;
    }
    std::vector<Said> heard;
};

// Every interface under `root`, depth first.
void collect(QAccessibleInterface* root, std::vector<QAccessibleInterface*>& out)
{
    for (int i = 0; i < root->childCount(); ++i)
        if (QAccessibleInterface* child = root->child(i)) {
            out.push_back(child);
            collect(child, out);
        }
}

QString textOf(QAccessibleInterface* iface)
{
    QAccessibleTextInterface* text = iface->textInterface();
    return text ? text->text(0, text->characterCount()) : QString();
}

class ReadingAloud : public ChatFixture {};

TEST_F(ReadingAloud, TheReplyIsReadParagraphByParagraphWithItsHeadingListTableCodeAndLinks)
{
    const QString reply = QStringLiteral(
        "## Diffida ad adempiere\n\n"
        "Ecco la bozza per **Alfa S.r.l.**: vedi [la norma](https://www.normattiva.it) e la formula $a+b$.\n\n"
        "- prima fattura\n- seconda fattura\n\n"
        "| Fattura | Importo |\n|---|---|\n| 12/2024 | 1.200 € |\n| 15/2024 | 800 € |\n\n"
        "```python\nprint(\"ciao\")\n```\n");
    auto* markdown = show(new AgentMarkdown(reply, false));
    settle();
    QAccessibleInterface* root = QAccessible::queryAccessibleInterface(markdown);
    ASSERT_TRUE(root);
    std::vector<QAccessibleInterface*> all;
    collect(root, all);
    auto first = [&](QAccessible::Role role) -> QAccessibleInterface* {
        for (QAccessibleInterface* i : all)
            if (i->role() == role)
                return i;
        return nullptr;
    };

    QAccessibleInterface* heading = first(QAccessible::Heading);
    ASSERT_TRUE(heading);
    EXPECT_EQ(heading->text(QAccessible::Name), QStringLiteral("Diffida ad adempiere"));
    EXPECT_EQ(textOf(heading), QStringLiteral("Diffida ad adempiere"));

    QAccessibleInterface* paragraph = first(QAccessible::Paragraph);
    ASSERT_TRUE(paragraph);
    const QString said = QStringLiteral("Ecco la bozza per Alfa S.r.l.: vedi la norma e la formula $a+b$.");
    EXPECT_EQ(textOf(paragraph), said);
    EXPECT_TRUE(paragraph->state().readOnly);

    // The link inside it is a link, named by its words.
    bool link = false;
    for (QAccessibleInterface* i : all)
        link = link || (i->role() == QAccessible::Link && i->text(QAccessible::Name) == QStringLiteral("la norma"));
    EXPECT_TRUE(link);

    QAccessibleInterface* list = first(QAccessible::List);
    ASSERT_TRUE(list);
    QStringList items;
    std::vector<QAccessibleInterface*> inList;
    collect(list, inList);
    for (QAccessibleInterface* i : inList) {
        if (i->role() == QAccessible::Paragraph) {
            items << textOf(i);
        } else if (i->role() == QAccessible::ListItem) {
            EXPECT_FALSE(i->text(QAccessible::Name).isEmpty()) << "an item says its marker";
        }
    }
    EXPECT_EQ(items, (QStringList{"prima fattura", "seconda fattura"}));

    QAccessibleInterface* table = first(QAccessible::Table);
    ASSERT_TRUE(table);
    QAccessibleTableInterface* grid = table->tableInterface();
    ASSERT_TRUE(grid);
    EXPECT_EQ(grid->rowCount(), 3);
    EXPECT_EQ(grid->columnCount(), 2);
    ASSERT_TRUE(grid->cellAt(2, 1));
    EXPECT_EQ(grid->cellAt(2, 1)->text(QAccessible::Name), QStringLiteral("800 €"));
    EXPECT_EQ(grid->cellAt(0, 0)->role(), QAccessible::ColumnHeader);
    QAccessibleTableCellInterface* cell = grid->cellAt(1, 1)->tableCellInterface();
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->rowIndex(), 1);
    EXPECT_EQ(cell->columnIndex(), 1);
    ASSERT_EQ(cell->columnHeaderCells().size(), 1);
    EXPECT_EQ(cell->columnHeaderCells().front()->text(QAccessible::Name), QStringLiteral("Importo"));

    bool code = false;
    for (QAccessibleInterface* i : all)
        code = code || textOf(i) == QStringLiteral("print(\"ciao\")");
    EXPECT_TRUE(code) << "the code block reads as its code";

    // A selection made through the reader is the text's own, and read back.
    QAccessibleTextInterface* text = paragraph->textInterface();
    const int from = int(said.indexOf(QStringLiteral("la norma")));
    text->setSelection(0, from, from + 8);
    auto* view = static_cast<MarkdownText*>(paragraph->object());
    EXPECT_EQ(view->selectedText(), QStringLiteral("la norma"));
    int start = -1;
    int end = -1;
    ASSERT_EQ(text->selectionCount(), 1);
    text->selection(0, &start, &end);
    EXPECT_EQ(std::make_pair(start, end), std::make_pair(from, from + 8));
    // Past the formula the offsets still count its source.
    const int tail = int(said.indexOf(QStringLiteral("$a+b$.")));
    text->setSelection(0, tail + 5, tail + 6);
    EXPECT_EQ(view->selectedText(), QStringLiteral("."));
    // Each character has its box on the screen, left to right along the line.
    const QRect a = text->characterRect(0);
    const QRect b = text->characterRect(5);
    EXPECT_FALSE(a.isEmpty());
    EXPECT_GT(b.left(), a.left());
    EXPECT_EQ(text->offsetAtPoint(b.center()), 5);
}

// The transcript is the conversation: a list named as such, which takes no
// focus, whose items are the messages in their order, each named by its
// author and holding what the message shows.
TEST_F(ReadingAloud, TheTranscriptReadsAsANamedListOfItsMessages)
{
    for (const bool english : {false, true}) {
        SCOPED_TRACE(english ? "en" : "it");
        if (english)
            begin({l10nProvider.overrideWithValue(testing::english())});
        auto log = chat(QStringLiteral("ta"));
        log->add(ChatCards::say(ChatAuthor::user(), QStringLiteral("Prepara la diffida"), kWhen, QStringLiteral("u1")));
        log->add(ChatCards::reply(QStringLiteral("r1"), kWhen, QStringLiteral("Ecco la bozza per Alfa."), false));
        log->add(ChatCards::say(ChatAuthor::user(), QStringLiteral("Grazie"), kWhen, QStringLiteral("u2")));
        auto* view = show(new TranscriptView(*container, log, QStringLiteral("ta")));
        settle();

        EXPECT_EQ(view->focusPolicy(), Qt::NoFocus);
        QAccessibleInterface* list = QAccessible::queryAccessibleInterface(view);
        ASSERT_TRUE(list);
        EXPECT_EQ(list->role(), QAccessible::List);
        EXPECT_EQ(list->text(QAccessible::Name), english ? QStringLiteral("Conversation") : QStringLiteral("Conversazione"));
        EXPECT_FALSE(list->state().focusable);

        QStringList items;
        QStringList said;
        for (int i = 0; i < list->childCount(); ++i) {
            QAccessibleInterface* item = list->child(i);
            ASSERT_TRUE(item);
            EXPECT_EQ(list->indexOfChild(item), i);
            if (item->role() != QAccessible::ListItem)
                continue; // what the list announces, last
            EXPECT_EQ(item->parent()->object(), view) << "an item's parent is the list, not the scroll area's viewport";
            items << item->text(QAccessible::Name);
            std::vector<QAccessibleInterface*> inside;
            collect(item, inside);
            QString text;
            for (QAccessibleInterface* i : inside) {
                const QString t = textOf(i).isEmpty() ? i->text(QAccessible::Name) : textOf(i);
                if (!t.isEmpty() && !text.contains(t))
                    text += t + u'\n';
            }
            said << text;
        }
        EXPECT_EQ(items, (QStringList{"Tu", ChatAuthor::agent().name, "Tu"}));
        ASSERT_EQ(said.size(), 3);
        EXPECT_TRUE(said[0].contains(QStringLiteral("Prepara la diffida"))) << said[0].toStdString();
        EXPECT_TRUE(said[1].contains(QStringLiteral("Ecco la bozza per Alfa."))) << said[1].toStdString();
        EXPECT_TRUE(said[2].contains(QStringLiteral("Grazie"))) << said[2].toStdString();
        delete view;
    }
}

TEST_F(ReadingAloud, AStreamedReplyIsAnnouncedOnceWhenItEndsWithItsFirstSentence)
{
    Listener listener;
    auto log = chat(QStringLiteral("ta"));
    auto* view = show(new TranscriptView(*container, log, QStringLiteral("ta")));
    listener.follow(view->announcer());
    log->add(ChatCards::say(ChatAuthor::user(), QStringLiteral("Prepara la diffida"), kWhen, QStringLiteral("u1")));
    log->add(ChatCards::reply(QStringLiteral("r1"), kWhen, QStringLiteral("## Diffida\n\nEcco"), true));
    QString text = QStringLiteral("## Diffida\n\nEcco");
    for (const char* piece : {" la bozza", " per Alfa.", " Ho aggiunto", " la pagina 3."}) {
        text += QString::fromUtf8(piece);
        log->appendText(QStringLiteral("r1"), QString::fromUtf8(piece));
        settle();
    }
    EXPECT_TRUE(listener.said().isEmpty()) << "nothing while it streams: " << listener.said().join('|').toStdString();
    log->stopStreaming(QStringLiteral("r1"));
    settle();
    EXPECT_EQ(listener.said(), (QStringList{"Risposta completata: Ecco la bozza per Alfa."}));
    // A status, polite.
    EXPECT_EQ(listener.heard.front().role, QAccessible::StatusBar);
    EXPECT_EQ(listener.heard.front().live, QStringLiteral("polite"));

    // A reply that arrives whole (a restored chat) is not announced.
    log->add(ChatCards::reply(QStringLiteral("r2"), kWhen, QStringLiteral("Già pronta."), false));
    settle();
    EXPECT_EQ(listener.said().size(), 1);
    EXPECT_EQ(TranscriptView::firstSentenceOf(QStringLiteral("```ui:document\n{}\n```\n\nFatto! Il resto segue.")),
              QStringLiteral("Fatto!"));
}

TEST_F(ReadingAloud, TheActivityLineSaysEachNewStatusOnceAndNotTheWordLive)
{
    Listener listener;
    auto* composer = show(new Composer(*container, {.key = QStringLiteral("ta"), .onSend = [](const QString&) { return true; }}));
    ActivityLine* line = composer->activity();
    EXPECT_TRUE(line->accessibleDescription().isEmpty());
    listener.follow(line->announcer());
    auto session = [&](SessionState::Change change) {
        controller().updateSession(QStringLiteral("ta"), [&](const SessionState& s) { return s.copyWith(change); });
        settle();
    };
    const DateTime started = DateTime::now().addMillis(-3000);
    session({.phase = AgentPhase::thinking, .startedAt = started});
    session({.phase = AgentPhase::working, .activity = QStringLiteral("Leggo il contratto"), .startedAt = started});
    // The same status again (the seconds go on): nothing more is said.
    session({.phase = AgentPhase::working, .activity = QStringLiteral("Leggo il contratto"), .startedAt = started});
    session({.phase = AgentPhase::working, .activity = QStringLiteral("Aggiorno la tabella"),
             .activityDetail = QStringLiteral("Blocco 3 della pagina 2"), .startedAt = started});
    session({.phase = AgentPhase::idle, .activity = std::optional<QString>(), .activityDetail = QString()});
    EXPECT_EQ(listener.said(), (QStringList{"Sto lavorando", "Leggo il contratto",
                                            "Aggiorno la tabella: Blocco 3 della pagina 2"}));
    // A new turn with the status the last one began with says it again.
    session({.phase = AgentPhase::thinking, .startedAt = started});
    EXPECT_EQ(listener.said().size(), 4);
}

TEST_F(ReadingAloud, ANoticeIsAnAlert)
{
    Listener listener;
    listener.follow(messenger->announcer());
    messenger->showNotice(QStringLiteral("Documento esportato"));
    messenger->showNotice(QStringLiteral("Documento esportato"));
    EXPECT_EQ(listener.said(), (QStringList{"Documento esportato", "Documento esportato"})) << "said again when shown again";
    EXPECT_EQ(listener.heard.front().role, QAccessible::AlertMessage);
    EXPECT_EQ(listener.heard.front().live, QStringLiteral("assertive"));
    EXPECT_EQ(QAccessible::queryAccessibleInterface(messenger->bar())->role(), QAccessible::AlertMessage);
}

} // namespace
} // namespace quillory

#include "core/json/json.h"
#include "features/agent/chat/chat_transcript.h"
#include "features/agent/tools/approvals.h"
#include "features/document/service/doc_operation.h"
#include "features/workspace/review/review_turn_notifier.h"
#include "features/document/export/snapshot_store.h"
#include "features/workspace/ui_notifier.h"
#include "features/workspace/viewer/viewer_notifier.h"
#include "ui/chat/components/work/approval_card.h"
#include "ui/chat/components/chrome/card_text_button.h"
#include "ui/chat/components/work/change_summary_card.h"
#include "ui/chat/components/chrome/component_button.h"
#include "ui/chat/components/chrome/component_frame.h"
#include "ui/chat/components/work/export_card.h"
#include "ui/chat/components/work/export_files.h"
#include "ui/chat/markdown/agent_markdown.h"
#include "ui/chat/markdown/markdown_list_view.h"
#include "ui/chat/markdown/markdown_text.h"
#include "ui/common/elided_label.h"
#include "ui/common/icon_glyph.h"
#include "ui/common/pill.h"
#include "ui_cards_fixture.h"

#include <QFile>
#include <QTemporaryDir>

namespace quillory {
namespace {

using testing::visibleText;
using testing::visibleTexts;

// The local files, with every question and launch written down.
class RecordingFiles final : public ExportFiles {
public:
    std::optional<qint64> sizeOf(const QString& path) override
    {
        asked << path;
        return localExportFiles()->sizeOf(path);
    }
    void open(const QString& path) override { launched << "open:" + path; }
    void reveal(const QString& path) override { launched << "reveal:" + path; }

    QStringList asked;
    QStringList launched;
};

class ActionCardsTest : public testing::CardsFixture {
protected:
    void SetUp() override
    {
        CardsFixture::SetUp();
        ASSERT_TRUE(files.isValid());
        begin({exportFilesProvider.overrideWithValue(std::shared_ptr<ExportFiles>(recording))});
    }

    QString file(const QString& name, qint64 bytes)
    {
        const QString path = files.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(bytes, 'x'));
        return path;
    }

    Json props(const char* text) { return json::parse(text); }

    // A pending approval of thread ta, as its tool runner asks for it.
    Json askApproval(Task<QString>* outcome = nullptr)
    {
        auto approvals = std::dynamic_pointer_cast<Approvals>(agent().approvalsFor("ta"));
        EXPECT_TRUE(approvals);
        Task<QString> asked = approvals->ask(AgentToolCall{.id = "c1", .name = "delete_page", .arguments = Json::object()},
                                             "Elimino la pagina", nullptr, currentL10n());
        if (outcome)
            *outcome = std::move(asked);
        return *agent().chatFor("ta")->messages().back().resultData();
    }

    int approvalLogEntries()
    {
        int n = 0;
        for (const AgentLogEntry& e : agent().sessionState("ta")->log)
            n += e.kind == u"approval" ? 1 : 0;
        return n;
    }

    QTemporaryDir files;
    std::shared_ptr<RecordingFiles> recording = std::make_shared<RecordingFiles>();
};

TEST_F(ActionCardsTest, ExportCardShowsItsFactsAndActsOnlyOnAnExistingLocalPdf)
{
    const QString pdf = file("Parere pro veritate.pdf", 153'600);
    const QString upper = file("RELAZIONE.PDF", 1000);
    const QString docx = file("nota.docx", 2048);
    const QString missing = files.filePath("spostato.pdf");
    struct Case {
        Json props;
        bool english;
        QString name;
        QString facts;
        bool enabled;
        bool asksFileSystem;
    };
    const Case cases[] = {
        {{{"path", pdf.toStdString()}, {"pages", 12}}, true, "Parere pro veritate.pdf", "12 pages · 150 KB · " + pdf,
         true, true},
        {{{"path", pdf.toStdString()}, {"pages", 1}}, true, "Parere pro veritate.pdf", "1 page · 150 KB · " + pdf, true,
         true},
        {{{"path", pdf.toStdString()}, {"pages", 1.9}}, false, "Parere pro veritate.pdf", "1 pagina · 150 KB · " + pdf,
         true, true},
        {{{"path", upper.toStdString()}, {"pages", "3"}}, false, "RELAZIONE.PDF", "1 KB · " + upper, true, true},
        {{{"path", missing.toStdString()}, {"pages", 2}}, false, "spostato.pdf", "2 pagine · " + missing, false, true},
        {{{"path", docx.toStdString()}}, false, "nota.docx", "2 KB · " + docx, false, true},
        {{{"path", "\\\\studio-nas\\atti\\parere.pdf"}}, false, "parere.pdf", "\\\\studio-nas\\atti\\parere.pdf", false,
         false},
        {{{"path", "//studio-nas/atti/parere.pdf"}}, false, "parere.pdf", "//studio-nas/atti/parere.pdf", false, false},
        {{{"path", "\\\\?\\UNC\\nas\\atti\\parere.pdf"}}, false, "parere.pdf", "\\\\?\\UNC\\nas\\atti\\parere.pdf",
         false, false},
        {{{"path", "smb://nas/atti/parere.pdf"}}, false, "parere.pdf", "smb://nas/atti/parere.pdf", false, false},
        {{{"path", "parere.pdf"}}, false, "parere.pdf", "parere.pdf", false, false},
        {{{"pages", 4}}, false, "", "4 pagine", false, false},
        {{{"path", 12}}, false, "", "", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.props.dump());
        recording->asked.clear();
        auto* card = show(new ExportCard(inThread("ta", c.english ? testing::english() : testing::italian()), c.props));
        EXPECT_EQ(card->nameLabel()->text(), c.name);
        EXPECT_EQ(card->factsLabel()->text(), c.facts);
        EXPECT_EQ(card->openButton()->isEnabled(), c.enabled);
        EXPECT_EQ(card->revealButton()->isEnabled(), c.enabled);
        EXPECT_EQ(!recording->asked.isEmpty(), c.asksFileSystem) << recording->asked.join(", ").toStdString();
        EXPECT_FALSE(card->openButton()->isFilled());
        EXPECT_FALSE(card->revealButton()->isFilled());
        delete card;
    }
    EXPECT_TRUE(recording->launched.isEmpty());
}

TEST_F(ActionCardsTest, ExportCardButtonsOpenAndRevealTheFileAndNoticeWhenItIsGone)
{
    const QString pdf = file("atto.pdf", 4096);
    auto* card = show(new ExportCard(inThread("ta"), {{"path", pdf.toStdString()}}));
    EXPECT_EQ(card->openButton()->text(), "Apri");
    EXPECT_EQ(card->revealButton()->text(), "Mostra nella cartella");
    card->openButton()->click();
    card->revealButton()->click();
    EXPECT_EQ(recording->launched, QStringList({"open:" + pdf, "reveal:" + pdf}));

    // Looked at again on every build: once the file is gone, no size and no actions.
    ASSERT_TRUE(QFile::remove(pdf));
    card->hide();
    card->show();
    EXPECT_FALSE(card->fileExists());
    EXPECT_FALSE(card->openButton()->isEnabled());
    EXPECT_EQ(card->factsLabel()->text(), pdf) << "the path stays";
}

TEST_F(ActionCardsTest, ApprovalCardShowsButtonsOnlyForItsOwnPendingApproval)
{
    const Json pending = askApproval();
    const QString id = QString::fromStdString(pending["id"].get<std::string>());
    auto with = [&](Json p, std::initializer_list<std::pair<const char*, Json>> changes) {
        for (const auto& [key, value] : changes)
            if (value.is_null())
                p.erase(key);
            else
                p[key] = value;
        return p;
    };
    struct Case {
        const char* name;
        Json props;
        QString thread; // the transcript that shows the card; empty: none
        bool actionable;
        QString pill;
        std::optional<ColorRole> pillColor;
    };
    const Case cases[] = {
        {"own pending", pending, "ta", true, {}, {}},
        {"no id", with(pending, {{"id", nullptr}}), "ta", false, "Rifiutata", ColorRole::muted},
        {"no thread", with(pending, {{"threadId", nullptr}}), "ta", false, "Rifiutata", ColorRole::muted},
        {"id as a number", with(pending, {{"id", 7}}), "ta", false, "Rifiutata", ColorRole::muted},
        {"shown in another thread", pending, "tb", false, "Rifiutata", ColorRole::muted},
        {"not a message of a transcript", pending, {}, false, "Rifiutata", ColorRole::muted},
        {"not pending in the session", with(pending, {{"id", "ok-other"}}), "ta", false, "Rifiutata", ColorRole::muted},
        {"status untrimmed", with(pending, {{"status", " pending"}}), "ta", false, "Rifiutata", ColorRole::muted},
        {"approved", with(pending, {{"status", "approved"}}), "ta", false, "Approvata", ColorRole::success},
        {"expired", with(pending, {{"status", "expired"}}), "ta", false, "Scaduta", ColorRole::muted},
        {"rejected", with(pending, {{"status", "rejected"}}), "ta", false, "Rifiutata", ColorRole::muted},
        {"status missing", with(pending, {{"status", nullptr}}), "ta", true, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CardContext context = c.thread.isEmpty() ? CardContext{.container = container.get()} : inThread(c.thread);
        auto* card = show(new ApprovalCard(context, c.props));
        EXPECT_EQ(card->isActionable(), c.actionable);
        EXPECT_EQ(card->approveButton()->isVisibleTo(card), c.actionable);
        EXPECT_EQ(card->rejectButton()->isVisibleTo(card), c.actionable);
        EXPECT_EQ(card->approveButton()->isEnabled(), c.actionable);
        EXPECT_EQ(visibleText(card, "ApprovalOutcome"), c.pill);
        if (c.pillColor) {
            EXPECT_EQ(card->pill()->props().color, Tint(*c.pillColor));
        }
        EXPECT_EQ(card->frame()->frameProps().accent,
                  c.actionable ? std::optional<Tint>(ColorRole::warning) : std::nullopt);
        EXPECT_EQ(card->frame()->titleLabel()->text(), "Approvazione richiesta");
        EXPECT_EQ(card->frame()->subtitleLabel()->text(), "delete_page");
        EXPECT_EQ(card->titleLabel()->text(), "Elimino la pagina");
        delete card;
    }

    auto* english = show(new ApprovalCard(inThread("ta", testing::english()), pending));
    EXPECT_EQ(english->frame()->titleLabel()->text(), "Approval needed");
    EXPECT_EQ(english->approveButton()->text(), "Approve");
    EXPECT_EQ(english->rejectButton()->text(), "Reject");
    EXPECT_TRUE(english->approveButton()->props().danger);
    EXPECT_EQ(english->approveButton()->props().icon, char32_t(57452));
    EXPECT_FALSE(english->rejectButton()->isFilled());
    EXPECT_EQ(english->rejectButton()->props().icon, char32_t(0));
}

TEST_F(ActionCardsTest, ApprovalPressedTwiceResolvesOnce)
{
    Task<QString> outcome;
    const Json pending = askApproval(&outcome);
    // A card the transcript has not replaced yet: both presses reach the session.
    auto* card = show(new ApprovalCard(inThread("ta"), pending));
    ASSERT_TRUE(card->isActionable());
    QTest::mouseClick(card->approveButton(), Qt::LeftButton);
    QTest::mouseClick(card->approveButton(), Qt::LeftButton);
    QTest::mouseClick(card->rejectButton(), Qt::LeftButton);
    EXPECT_EQ(testing::awaitTask(std::move(outcome)), "approved");
    EXPECT_EQ(approvalLogEntries(), 1) << "answered once";
    const ChatMessage& replaced = agent().chatFor("ta")->messages().back();
    EXPECT_EQ((*replaced.resultData())["status"], "approved");

    // The replaced message shown on the same card: the outcome, no buttons.
    card->setProps(*replaced.resultData());
    EXPECT_FALSE(card->isActionable());
    EXPECT_EQ(visibleText(card, "ApprovalOutcome"), "Approvata");
    EXPECT_FALSE(card->approveButton()->isVisibleTo(card));
}

TEST_F(ActionCardsTest, ApprovalDescriptionIsRenderedAsAgentMarkdown)
{
    auto* card = show(new ApprovalCard(inThread("ta"), props(R"({"status":"approved","title":"Elimino le pagine",
        "description":"Tolgo **due** pagine come da [Contratto.pdf, p. 3]:\n\n- la premessa\n- gli `allegati`"})")));
    AgentMarkdown* description = card->description();
    ASSERT_NE(description, nullptr);
    EXPECT_FALSE(description->isStreaming());
    EXPECT_TRUE(description->isVisibleTo(card));
    QStringList texts;
    bool bold = false;
    for (MarkdownText* t : description->findChildren<MarkdownText*>()) {
        texts << t->visibleText();
        for (const InlineRun& run : t->content().inlines.runs)
            bold = bold || (run.text == "due" && (run.style & InlineRun::strong));
    }
    texts.sort();
    // No markup left over; the citation read as one (plain: no scope opens sources here).
    EXPECT_EQ(texts, QStringList({"Tolgo due pagine come da Contratto, pagina 3:", "gli allegati", "la premessa"}));
    EXPECT_TRUE(bold);
    auto lists = description->findChildren<MarkdownListView*>();
    ASSERT_EQ(lists.size(), 1);
    EXPECT_EQ(lists[0]->markers().size(), 2);
    EXPECT_TRUE(description->findChildren<MarkdownText*>()[0]->isSelectable());

    // Without a description, nothing below the title.
    card->setProps(props(R"({"status":"approved","title":"Elimino le pagine","description":7})"));
    EXPECT_FALSE(description->isVisibleTo(card));
}

TEST_F(ActionCardsTest, ChangeSummaryRowsFollowKindsAndReactOnlyWhenTheyCanShowAPage)
{
    const Json full = props(R"({"threadId":"ta","turnId":"turn7","documentId":"a","title":"Parere","pages":[
        {"kind":"added","page":3,"title":"Conclusioni"},
        {"kind":"removed","page":2,"title":"Allegati"},
        {"kind":"edited","page":1.7,"title":"Premessa"},
        {"kind":"moved","page":"4","title":"Indice"},
        "not a page"]})");
    auto* card = show(new ChangeSummaryCard(inThread("ta"), full));
    EXPECT_EQ(card->frame()->titleLabel()->text(), "Modificate 4 pagine");
    EXPECT_EQ(card->frame()->subtitleLabel()->text(), "Parere");
    EXPECT_EQ(card->frame()->frameProps().icon, char32_t(58135));
    EXPECT_EQ(visibleTexts(card, "ChangeSummaryPage"), QStringList({"Pagina 3", "Pagina 2", "Pagina 1", "Pagina 0"}));
    EXPECT_EQ(visibleTexts(card, "ChangeSummaryPageTitle"),
              QStringList({"Conclusioni", "Allegati", "Premessa", "Indice"}));
    QList<char32_t> icons;
    QList<Tint> tints;
    for (const IconGlyph* g : card->findChildren<IconGlyph*>("ChangeSummaryKind")) {
        icons << g->glyph();
        tints << g->tint();
    }
    EXPECT_EQ(icons, QList<char32_t>({57545, 57542, 58143, 58143}));
    EXPECT_EQ(tints, QList<Tint>({ColorRole::success, ColorRole::danger, ColorRole::muted, ColorRole::muted}));
    QList<bool> active;
    for (const QWidget* row : card->rows())
        active << ChangeSummaryCard::isActive(row);
    EXPECT_EQ(active, QList<bool>({true, false, true, true}));
    EXPECT_TRUE(card->undoButton()->isEnabled());
    EXPECT_EQ(card->undoButton()->text(), "Annulla");
    EXPECT_TRUE(card->reviewButton()->isEnabled());

    // A press on the removed page does nothing; one on the added page shows it.
    QTest::mouseClick(card->rows()[1], Qt::LeftButton);
    EXPECT_EQ(container->read(viewerProvider)->revealRequest(), 0);
    QTest::mouseClick(card->rows()[0], Qt::LeftButton);
    EXPECT_EQ(thread("ta")->activeTab(), PanelTab::preview("a"));
    EXPECT_EQ(container->read(viewerProvider)->page(), 3);
    EXPECT_EQ(container->read(uiProvider)->editorMode(), EditorMode::preview);
    EXPECT_TRUE(container->read(uiProvider)->panelOpen());
    delete card;

    auto* english = show(new ChangeSummaryCard(inThread("ta", testing::english()),
                                               props(R"({"pages":[{"kind":"added","page":1,"title":"Uno"}]})")));
    EXPECT_EQ(english->frame()->titleLabel()->text(), "Edited 1 page");
    EXPECT_EQ(visibleTexts(english, "ChangeSummaryPage"), QStringList({"Page 1"}));
    EXPECT_FALSE(english->frame()->subtitleLabel()->isVisibleTo(english));
    EXPECT_EQ(english->reviewButton()->text(), "Review");
}

TEST_F(ActionCardsTest, ChangeSummaryWithoutDocumentCannotUndoOrShowPagesButStillOpensTheReview)
{
    auto* card = show(new ChangeSummaryCard(inThread("ta"), props(R"({"threadId":"ta","turnId":"turn7","pages":[
        {"kind":"added","page":1,"title":"Uno"},{"kind":"edited","page":2,"title":"Due"}]})")));
    EXPECT_FALSE(card->undoButton()->isEnabled());
    for (const QWidget* row : card->rows())
        EXPECT_FALSE(ChangeSummaryCard::isActive(row));
    card->reviewButton()->click();
    EXPECT_EQ(container->read(reviewTurnProvider), std::optional<QString>("turn7"));
    EXPECT_EQ(thread("ta")->activeTab(), PanelTab::ofKind(PanelTabKind::review));

    auto* noTurn = show(new ChangeSummaryCard(inThread("ta"), props(R"({"documentId":"a"})")));
    EXPECT_EQ(noTurn->frame()->titleLabel()->text(), "Modificate 0 pagine");
    noTurn->reviewButton()->click();
    EXPECT_EQ(container->read(reviewTurnProvider), std::nullopt) << "a card without a turn opens the review on none";
}

TEST_F(ActionCardsTest, UndoThatRestoresNothingTellsTheUserAndShowsNoPill)
{
    auto* card = show(new ChangeSummaryCard(inThread("ta"),
                                            props(R"({"threadId":"ta","turnId":"turn-gone","documentId":"a","pages":[]})")));
    const DocumentPtr before = doc("a");
    QTest::mouseClick(card->undoButton(), Qt::LeftButton);
    EXPECT_EQ(messenger->currentNotice(),
              std::optional<QString>("Impossibile annullare: la versione precedente non è più disponibile."));
    EXPECT_FALSE(card->isReverted());
    EXPECT_FALSE(card->revertedPill()->isVisibleTo(card));
    EXPECT_TRUE(card->undoButton()->isVisibleTo(card));
    EXPECT_EQ(doc("a"), before) << "nothing changed";
}

TEST_F(ActionCardsTest, UndoThatRestoresShowsRevertedAndKeepsItAcrossUpdates)
{
    auto snapshots = container->read(snapshotStoreProvider);
    const QString beforeKey = snapshots->put(doc("a"));
    workspace().apply({UpdateMetadata{.title = QStringLiteral("Dopo")}}, QStringLiteral("a"));
    const QString afterKey = snapshots->put(doc("a"));
    TurnRecord turn{.id = "turn1", .prompt = "Cambia", .startedAt = DateTime::now(), .endedAt = DateTime::now(),
                    .tools = 1, .changes = {TurnChange{.documentId = "a", .before = beforeKey, .after = afterKey}}};
    agent().updateSession("ta", [&](const SessionState& s) { return s.copyWith({.turns = QList<TurnRecord>{turn}}); });

    const Json summary = props(R"({"threadId":"ta","turnId":"turn1","documentId":"a","pages":[
        {"kind":"edited","page":1,"title":"Copertina"}]})");
    auto* card = show(new ChangeSummaryCard(inThread("ta"), summary));
    QTest::mouseClick(card->undoButton(), Qt::LeftButton);
    EXPECT_TRUE(card->isReverted());
    EXPECT_EQ(visibleText(card, "ChangeSummaryReverted"), "Annullato");
    EXPECT_EQ(card->revertedPill()->props().icon, char32_t(58017));
    EXPECT_FALSE(card->undoButton()->isVisibleTo(card));
    EXPECT_EQ(messenger->currentNotice(), std::nullopt);
    EXPECT_EQ(versionKey(*doc("a")), beforeKey);
    ASSERT_TRUE(state()->historyOf("a")->lastUndo());
    EXPECT_EQ(state()->historyOf("a")->lastUndo()->label, "Modifiche della richiesta annullate");

    card->setProps(summary);
    EXPECT_TRUE(card->revertedPill()->isVisibleTo(card)) << "reverted lasts as long as the card";
    auto* fresh = show(new ChangeSummaryCard(inThread("ta"), summary));
    EXPECT_FALSE(fresh->isReverted()) << "a card made afresh offers Undo again";
}

} // namespace
} // namespace quillory

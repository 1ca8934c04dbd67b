#include "core/json/json.h"
#include "core/time/date_time.h"
#include "ui/chat/components/chrome/card_expansion.h"
#include "ui/chat/components/chrome/card_text_button.h"
#include "ui/chat/components/chrome/component_frame.h"
#include "ui/chat/components/work/matrix_card.h"
#include "ui/chat/components/work/progress_card.h"
#include "ui/chat/components/chrome/selectable_text.h"
#include "ui/chat/components/work/tool_step.h"
#include "ui/common/elapsed_time.h"
#include "ui/common/elided_label.h"
#include "ui/common/icon_glyph.h"
#include "ui/common/live_region.h"
#include "ui_cards_fixture.h"

#include <QAccessible>

namespace quillory {
namespace {

using testing::visibleText;
using testing::visibleTexts;

class WorkCardsTest : public testing::CardsFixture {
protected:
    void SetUp() override
    {
        CardsFixture::SetUp();
        begin();
    }
};

TEST_F(WorkCardsTest, ToolStepShowsItsStatusAndDetailByTable)
{
    const QString interrupted =
        "La sessione si è interrotta prima di ricevere l’esito. Controlla il documento prima di ripetere l’operazione.";
    struct Case {
        const char* props;
        bool english;
        QString status;
        char32_t icon;
        ColorRole color;
        QString detail;
    };
    const Case cases[] = {
        {R"({"status":"done","title":"Pagina aggiunta","detail":"Pagina 3"})", false, "Operazione eseguita", 57452,
         ColorRole::success, "Pagina 3"},
        {R"({"status":"done","title":"Pagina aggiunta"})", true, "Operazione completata", 57452, ColorRole::success, {}},
        {R"({"status":"error","detail":"La pagina non esiste."})", false, "Operazione non riuscita", 57463,
         ColorRole::danger, "La pagina non esiste."},
        {R"({"status":"interrupted","detail":"risposta del servizio"})", false, "Esito da verificare", 57463,
         ColorRole::muted, interrupted},
        {R"({"status":"rejected","detail":"Rifiutata"})", true, "Operazione non eseguita", 57425, ColorRole::muted,
         "Rifiutata"},
        {R"({"status":"running","title":"Elimino la pagina"})", false, "Operazione in corso", 57400, ColorRole::primary,
         {}},
        {R"({"status":"DONE"})", false, "Operazione in corso", 57400, ColorRole::primary, {}},
        {R"({"status":" done "})", false, "Operazione eseguita", 57452, ColorRole::success, {}},
        {R"({"status":5,"detail":"   "})", false, "Operazione in corso", 57400, ColorRole::primary, {}},
        {R"({})", false, "Operazione in corso", 57400, ColorRole::primary, {}},
        {R"([1,2])", false, "Operazione in corso", 57400, ColorRole::primary, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.props);
        auto* step = show(new ToolStep(inThread("ta", c.english ? testing::english() : testing::italian()),
                                       json::parse(c.props)));
        EXPECT_EQ(step->statusLabel()->text(), c.status);
        EXPECT_EQ(step->statusLabel()->tint(), Tint(c.color));
        EXPECT_EQ(step->icon()->glyph(), c.icon);
        EXPECT_EQ(step->icon()->tint(), Tint(c.color));
        EXPECT_EQ(visibleText(step, "ToolStepDetail"), c.detail);
        delete step;
    }
    auto* titled = show(new ToolStep(inThread("ta"), json::parse(R"({"title": 42})")));
    EXPECT_EQ(titled->titleLabel()->text(), "42") << "a number reads in its text form";
    EXPECT_TRUE(titled->detailLabel()->textInteractionFlags() & Qt::TextSelectableByMouse);
}

TEST_F(WorkCardsTest, ToolStepWithoutATitleStartsWithItsStatusLevelWithItsIcon)
{
    auto middle = [](const QWidget* w) { return w->geometry().center().y(); };
    auto* step = show(new ToolStep(inThread("ta"), json::parse(R"({"status":"done","detail":"Pagina 2 aggiornata"})")));
    EXPECT_FALSE(step->titleLabel()->isVisibleTo(step)) << "no blank line stands for the missing title";
    EXPECT_EQ(step->statusLabel()->y(), ToolStep::inset);
    EXPECT_NEAR(middle(step->icon()), middle(step->statusLabel()), 1);
    const int untitled = step->heightForWidth(760);

    // The agent names the step later: the title comes in above the status,
    // and goes again with a title of blanks.
    step->setProps(json::parse(R"({"status":"done","title":"Pagina aggiornata","detail":"Pagina 2 aggiornata"})"));
    step->setGeometry(0, 0, 760, step->heightForWidth(760));
    QApplication::processEvents();
    EXPECT_TRUE(step->titleLabel()->isVisibleTo(step));
    EXPECT_EQ(step->titleLabel()->y(), ToolStep::inset);
    EXPECT_EQ(step->statusLabel()->y(), step->titleLabel()->geometry().bottom() + 1);
    EXPECT_EQ(step->icon()->y(), ToolStep::inset + 3);
    EXPECT_GT(step->heightForWidth(760), untitled);
    step->setProps(json::parse(R"({"status":"done","title":"   ","detail":"Pagina 2 aggiornata"})"));
    QApplication::processEvents();
    EXPECT_FALSE(step->titleLabel()->isVisibleTo(step));
    EXPECT_EQ(step->heightForWidth(760), untitled);
}

TEST_F(WorkCardsTest, ProgressShowsTheCurrentStepAndTheToggleByTable)
{
    struct Case {
        const char* props;
        QString status;
        bool current;
        QString toggle; // empty: no toggle
        int finishedOnceOpen;
    };
    const Case cases[] = {
        {R"({"running":true,"steps":[{"label":"Lettura","at":0}]})", "Lavoro in corso", true, {}, 0},
        {R"({"running":true,"steps":[{"label":"A","at":1},{"label":"B","at":5},{"label":"C","at":65}]})",
         "Lavoro in corso", true, "Mostra i passaggi (3)", 2},
        {R"({"running":false,"steps":[{"label":"A","at":1}]})", "Richiesta conclusa", false, "Mostra i passaggi (1)", 1},
        {R"({"running":"yes","steps":[{"label":"A"},{"label":"B"}]})", "Richiesta conclusa", false,
         "Mostra i passaggi (2)", 2},
        {R"({"running":false,"status":"error","steps":[{"label":"A"}]})", "Richiesta non completata", false,
         "Mostra i passaggi (1)", 1},
        {R"({"running":false,"status":"rejected","steps":[{"label":"A"}]})", "Richiesta interrotta", false,
         "Mostra i passaggi (1)", 1},
        {R"({"running":false,"status":"paused","steps":[{"label":"A"}]})", "Lavoro in corso", false,
         "Mostra i passaggi (1)", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.props);
        auto* card = show(new ProgressCard(inThread("ta"), json::parse(c.props)));
        EXPECT_EQ(card->statusLabel()->text(), c.status);
        EXPECT_EQ(card->currentStep()->isVisibleTo(card), c.current);
        EXPECT_EQ(card->toggle()->isVisibleTo(card), !c.toggle.isEmpty());
        EXPECT_FALSE(card->stepsShown());
        if (!c.toggle.isEmpty()) {
            EXPECT_EQ(card->toggle()->text(), c.toggle);
            EXPECT_EQ(card->toggle()->props().icon, char32_t(57453));
            card->toggle()->click();
            QApplication::processEvents();
            EXPECT_EQ(card->toggle()->text(), "Nascondi i passaggi");
            EXPECT_EQ(card->toggle()->props().icon, char32_t(57456));
            EXPECT_EQ(visibleTexts(card->finishedSteps(), "ProgressStepLabel").size(), c.finishedOnceOpen);
        }
        delete card;
    }
}

TEST_F(WorkCardsTest, ProgressFinishedRowsCarryTheirTimeAndTheCurrentRowNeither)
{
    auto* card = show(new ProgressCard(inThread("ta"), json::parse(R"({"running":true,"steps":[
        {"label":"Lettura","detail":"12 pagine","at":12},{"label":"Analisi","at":65},{"label":"Stesura","at":70}]})")));
    EXPECT_EQ(visibleTexts(card->currentStep(), "ProgressStepLabel"), QStringList({"Stesura"}));
    EXPECT_TRUE(visibleTexts(card->currentStep(), "ProgressStepTime").isEmpty());
    EXPECT_TRUE(card->currentStep()->findChildren<IconGlyph*>("ProgressStepDot").isEmpty());
    card->toggle()->click();
    QApplication::processEvents();
    EXPECT_EQ(visibleTexts(card->finishedSteps(), "ProgressStepTime"), QStringList({"12 s", "1 min 5 s"}));
    EXPECT_EQ(visibleTexts(card->finishedSteps(), "ProgressStepDetail"), QStringList({"12 pagine"}));
    EXPECT_EQ(card->finishedSteps()->findChildren<IconGlyph*>("ProgressStepDot").size(), 2);
}

TEST_F(WorkCardsTest, ProgressSaysEachNewCurrentStepOnceAsAPoliteStatus)
{
    auto* card = show(new ProgressCard(inThread("ta"), json::parse(R"({"running":true,"steps":[{"label":"Lettura"}]})")));
    QStringList said;
    QObject::connect(card->announcer(), &LiveRegion::announced, card, [&said](const QString& t) { said << t; });
    // The toggle and the same step again (new props, same last step) say nothing.
    card->setProps(json::parse(R"({"running":true,"steps":[{"label":"Lettura"}]})"));
    card->setProps(json::parse(R"({"running":true,"steps":[{"label":"Lettura"},{"label":"Analisi","detail":"3 norme"}]})"));
    card->toggle()->click();
    card->setProps(json::parse(R"({"running":true,"steps":[{"label":"Lettura"},{"label":"Analisi","detail":"3 norme"},{"label":"Stesura"}]})"));
    QApplication::processEvents();
    EXPECT_EQ(said, (QStringList{"Analisi. 3 norme", "Stesura"}));
    QAccessibleInterface* region = QAccessible::queryAccessibleInterface(card->announcer());
    EXPECT_EQ(region->role(), QAccessible::StatusBar);
    EXPECT_EQ(region->text(QAccessible::Name), QStringLiteral("Stesura"));
    EXPECT_EQ(card->announcer()->liveAttribute(), QStringLiteral("polite"));
}

TEST_F(WorkCardsTest, ProgressWithoutStepsIsAnEmptyBoxOfNoSize)
{
    for (const char* props : {R"({"running":true})", R"({"steps":"none"})", R"({"steps":[1,"a"]})"}) {
        SCOPED_TRACE(props);
        auto* card = show(new ProgressCard(inThread("ta"), json::parse(props)));
        EXPECT_TRUE(card->isEmpty());
        EXPECT_EQ(card->sizeHint().height(), 0);
        delete card;
    }
}

TEST_F(WorkCardsTest, ProgressClockCountsFromTheStartOnlyWhenItIsKnown)
{
    ManualClock clock(DateTime::parseIso8601(u"2025-03-12T10:30:00").value().microsSinceEpoch());
    Clock::install(&clock);
    auto* live = show(new ProgressCard(inThread("ta"), json::parse(R"({"running":true,"seconds":3,
        "startedAt":"2025-03-12T10:29:20","steps":[{"label":"A"}]})")));
    EXPECT_EQ(live->elapsed()->text(), "40 s");
    auto* fixed = show(new ProgressCard(inThread("ta"), json::parse(R"({"running":true,"seconds":42,
        "steps":[{"label":"A"}]})")));
    auto* unreadable = show(new ProgressCard(inThread("ta"), json::parse(R"({"running":true,"seconds":7,
        "startedAt":"ieri","steps":[{"label":"A"}]})")));
    EXPECT_EQ(fixed->elapsed()->text(), "42 s");
    EXPECT_EQ(unreadable->elapsed()->text(), "7 s");

    clock.advanceMillis(25'000);
    EXPECT_EQ(live->elapsed()->shownSeconds(), 65);
    EXPECT_EQ(fixed->elapsed()->shownSeconds(), 42) << "no start time: the fixed seconds stay";
    EXPECT_EQ(unreadable->elapsed()->shownSeconds(), 7);
    Clock::install(nullptr);
}

TEST_F(WorkCardsTest, MatrixCountsItsEntriesAndListsEachSectionCollapsed)
{
    struct Case {
        const char* props;
        bool english;
        QString title;
        QString subtitle;
        QStringList sections;
    };
    const Case cases[] = {
        {R"({"sections":[{"title":"Fatti","items":["a"]},{"title":"Diritto","items":["b","c"]}],"pages":["3","7"]})",
         true, "Judgment matrix", "3 entries checked against the text · pages read: 3, 7", {"Fatti (1)", "Diritto (2)"}},
        {R"({"title":"Sentenza 12/2024","sections":[{"title":"Fatti","items":["a"]}]})", true, "Sentenza 12/2024",
         "1 entry checked against the text", {"Fatti (1)"}},
        {R"({"title":"  ","sections":[{"title":"Vuota","items":[]},{"title":"Senza"}],"pages":[3]})", false,
         "Matrice della sentenza", "0 voci verificate sul testo · pagine lette: 3", {"Vuota (0)", "Senza (0)"}},
        {R"({"sections":[{"title":"Uno","items":[1,true,"x"]}]})", false, "Matrice della sentenza",
         "3 voci verificate sul testo", {"Uno (3)"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.props);
        auto* card = show(new MatrixCard(inThread("ta", c.english ? testing::english() : testing::italian()),
                                         json::parse(c.props)));
        EXPECT_EQ(card->frame()->titleLabel()->text(), c.title);
        EXPECT_EQ(card->frame()->subtitleLabel()->text(), c.subtitle);
        EXPECT_EQ(card->frame()->frameProps().icon, char32_t(58587));
        EXPECT_EQ(visibleTexts(card, "MatrixSectionTitle"), c.sections);
        for (CardExpansion* section : card->sections())
            EXPECT_FALSE(section->isExpanded());
        EXPECT_LE(card->frame()->width(), 640);
        delete card;
    }

    auto* card = show(new MatrixCard(inThread("ta"), json::parse(R"({"sections":[{"title":"Uno","items":[1,"x"]}]})")));
    card->sections().front()->setExpanded(true, false);
    QApplication::processEvents();
    EXPECT_EQ(visibleTexts(card, "MatrixItem"), QStringList({"• 1", "• x"}));
}

TEST_F(WorkCardsTest, MatrixWithoutSectionsShowsNothing)
{
    for (const char* props : {R"({})", R"({"sections":[]})", R"({"sections":{"title":"x"}})", R"({"sections":["x"]})"}) {
        SCOPED_TRACE(props);
        auto* card = show(new MatrixCard(inThread("ta"), json::parse(props)));
        EXPECT_TRUE(card->isEmpty());
        EXPECT_EQ(card->sizeHint().height(), 0);
        delete card;
    }
}

} // namespace
} // namespace quillory

/*
 * Records document versions as agent turns and checks how the review tab compares, lists and
 * undoes them. A test puts versions into the snapshot store, passes their keys to setTurns()
 * inside TurnChange records and shows the tab for thread ta, where the key pairs become change
 * rows, word totals and a page diff. SetUp() also attaches a messenger, through which the undo
 * test reads the notices. Since setTurns() writes to the session the tab is built on, it can also
 * be called with the tab already on screen, as the clamping test does.
 */
#include "ui_editors/editors_fixture.h"

#include "features/agent/session/agent_controller.h"
#include "features/workspace/review/review_turn_notifier.h"
#include "features/document/export/snapshot_store.h"
#include "ui/common/app_messenger.h"
#include "ui/common/elided_label.h"
#include "ui/common/empty_state.h"
#include "ui/common/page_thumbnail.h"
#include "ui/common/panel_toolbar.h"
#include "ui/common/pill.h"
#include "ui/panel/review_tab.h"
#include "ui_common/fit_checks.h"
#include "support/tap_gestures.h"

#include <QPushButton>

namespace quillory::testing {
namespace {

// Builds a page with a single paragraph. The block id is derived from the page id, so two versions
// that use the same page id share the block id as well, and the text or the layout is all that
// differs between them.
Json page(const std::string& id, const std::string& title, const std::string& layout, const std::string& text)
{
    return Json{{"id", id},
                {"title", title},
                {"layout", layout},
                {"blocks", Json::array({{{"id", id + "-b"}, {"type", "paragraph"}, {"text", text}}})}};
}

// Repeats one word with single spaces between, so words(3) gives "parola parola parola" and
// words(0) an empty text. The word count of a page is thus exactly n.
std::string words(int n)
{
    std::string out;
    for (int i = 0; i < n; ++i)
        out += (i ? " parola" : "parola");
    return out;
}

// Two versions of document a: page two gains 30 words, page three loses 10,
// page four changes only its layout, page five is removed and a new page
// takes its place at the end.
class ReviewTabTest : public EditorsFixture {
protected:
    void SetUp() override
    {
        EditorsFixture::SetUp();
        begin();
        // The messenger is built on the fixture's window, so it has to wait for the base setup and
        // begin().
        messenger = new AppMessenger(window.get());
        messengerKey().attach(messenger);
    }
    void TearDown() override
    {
        // The key lets go of the messenger before the base teardown runs, while the messenger
        // still exists.
        messengerKey().detach(messenger);
        EditorsFixture::TearDown();
    }

    AgentController& agent() { return *container->notifier(agentProvider); }
    SnapshotStore& snapshots() { return *container->read(snapshotStoreProvider); }

    // Puts the version in place of document a and returns its key.
    QString putVersion(const QString& id, const Json& pages)
    {
        // Starting from the document as it now stands keeps everything but the pages and the
        // update time the same between versions.
        Json json = doc(id)->toJson();
        json["pages"] = pages;
        // Each version its own time, so each its own key.
        json["metadata"]["updatedAt"] = "2025-01-01T10:00:00." + std::to_string(100 + ++versions_);
        const DocumentPtr version = QuillDocument::fromJson(json);
        // The version is made current first, and the next line stores what the workspace then
        // holds. The returned key thus belongs to the document as restored, not to the one parsed
        // here.
        workspace().restore(version, QStringLiteral("prova"));
        return snapshots().put(doc(id));
    }
    TurnRecord turn(const QString& id, const QString& prompt, QList<TurnChange> changes)
    {
        return TurnRecord{.id = id, .prompt = prompt, .startedAt = DateTime::now(), .endedAt = DateTime::now(),
                          .tools = 1, .changes = std::move(changes)};
    }
    // Replaces the whole turn list of thread ta, so turns given by an earlier call are gone.
    void setTurns(const QList<TurnRecord>& turns)
    {
        agent().updateSession("ta", [&](const SessionState& s) { return s.copyWith({.turns = turns}); });
    }

    // The two-version turn on document a.
    TurnChange twoVersions()
    {
        // The older version must be put first, since each call replaces the current document;
        // afterwards the workspace holds the newer one. Page 2 goes from 5 to 35 words, page 3
        // from 20 to 10, and page 4 keeps its text.
        const QString before = putVersion("a", Json::array({page("1", "Copertina", "cover", "Titolo"),
                                                            page("2", "Premesse", "standard", words(5)),
                                                            page("3", "Oggetto", "standard", words(20)),
                                                            page("4", "Prezzo", "standard", "Euro mille"),
                                                            page("5", "Allegati", "standard", "Elenco")}));
        // Page 5, with its one word "Elenco", is left out, and page 6 with the three words "Luogo
        // e data" stands fifth in its place. The new id makes this a removal and an addition
        // instead of an edit.
        const QString after = putVersion("a", Json::array({page("1", "Copertina", "cover", "Titolo"),
                                                           page("2", "Premesse", "standard", words(35)),
                                                           page("3", "Oggetto", "standard", words(10)),
                                                           page("4", "Prezzo", "twoColumn", "Euro mille"),
                                                           page("6", "Firme", "standard", "Luogo e data")}));
        return TurnChange{"a", before, after};
    }

    ReviewTab* tab(QSize size = QSize(800, 700)) { return showView(new ReviewTab(*container, "ta"), size); }

    static QString text(QWidget* root, const char* name)
    {
        auto* w = root->findChild<QWidget*>(QString::fromLatin1(name));
        return w ? w->property("text").toString() : QStringLiteral("<none>");
    }

    AppMessenger* messenger = nullptr;
    // Raised before each use, so the first version's time ends in .101 and the second's in .102.
    int versions_ = 0;
};

TEST_F(ReviewTabTest, AThreadWhoseTurnsChangedNothingShowsNoChangesYet)
{
    // The thread does have a turn, but its list of changes is empty; the tab must treat that as
    // nothing to review.
    setTurns({turn("t1", "Ciao", {})});
    auto* t = tab();
    auto* empty = t->findChild<EmptyState*>("reviewNoChanges");
    ASSERT_NE(empty, nullptr);
    EXPECT_TRUE(empty->isVisible());
    EXPECT_EQ(empty->title()->text(), QStringLiteral("Ancora nessuna modifica"));
}

TEST_F(ReviewTabTest, RowsOfATwoVersionTurnWithTotalsKindsAndDeltas)
{
    setTurns({turn("t1", "Rivedi il contratto", {twoVersions()})});
    auto* t = tab();
    // The cover is the same in both versions and gets no row, so six different pages give five
    // rows.
    ASSERT_EQ(t->rows().size(), 5u);
    struct Expected {
        PageChangeKind kind;
        int position;
        const char* title;
        const char* delta;
    };
    // Pages of the newer version come first in their order, and the removed page comes last. A
    // removed page is numbered by its place in the older version, which is why position 5 appears
    // twice. The deltas use the true minus sign, U+2212, so a plain hyphen would not match.
    const Expected expected[] = {
        {PageChangeKind::edited, 2, "Premesse", "+30"},
        {PageChangeKind::edited, 3, "Oggetto", "\u221210"},
        {PageChangeKind::edited, 4, "Prezzo", "\u00b10"},
        {PageChangeKind::added, 5, "Firme", "+3"},
        {PageChangeKind::removed, 5, "Allegati", "\u22121"},
    };
    // The widgets are matched to rows() by index, which relies on findChildren() returning them in
    // the order in which they were added to the list.
    const auto rows = t->changeList()->findChildren<QWidget*>("reviewChangeRow");
    ASSERT_EQ(rows.size(), 5);
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        const ReviewRow& row = t->rows()[std::size_t(i)];
        EXPECT_EQ(row.change.kind, expected[i].kind);
        EXPECT_EQ(row.position(), expected[i].position);
        EXPECT_EQ(text(rows[i], "reviewChangeTitle"),
                  QString::number(expected[i].position) + ". " + QString::fromUtf8(expected[i].title));
        EXPECT_EQ(text(rows[i], "reviewWordDelta"), QString::fromUtf8(expected[i].delta));
    }
    // Gains and losses are summed apart: 30 + 3 words added, 10 + 1 removed. The page with a
    // changed layout adds to neither but still counts among the five changed pages.
    EXPECT_EQ(text(t, "reviewAdded"), "+33");
    EXPECT_EQ(text(t, "reviewRemoved"), "\u221211");
    EXPECT_EQ(text(t, "reviewWords"), "parole");
    EXPECT_EQ(text(t, "reviewPagesChanged"), "5 pagine modificate");
    EXPECT_EQ(text(t, "reviewPrompt"), "Rivedi il contratto");
    EXPECT_EQ(t->turnLabel(), "Ultima richiesta");
}

TEST_F(ReviewTabTest, ThePageDiffShowsBothVersionsAndTheLines)
{
    setTurns({turn("t1", "Rivedi", {twoVersions()})});
    auto* t = tab();
    // An edited page: both thumbnails, only the after one opens its page.
    auto* before = t->pageDiff()->findChild<PageThumbnail*>("reviewBeforeImage");
    auto* after = t->pageDiff()->findChild<PageThumbnail*>("reviewAfterImage");
    ASSERT_TRUE(before && after);
    // Each thumbnail must name the version of its own side; swapped keys would show the newer page
    // as the older one.
    EXPECT_EQ(before->versionKey(), t->rows()[0].before);
    EXPECT_EQ(after->versionKey(), t->rows()[0].after);
    EXPECT_EQ(after->page(), 2);
    EXPECT_FALSE(before->isTappable());
    EXPECT_TRUE(after->isTappable());
    EXPECT_EQ(text(t->pageDiff(), "reviewDiffTitle"), "Pagina 2 · Premesse");
    const auto lines = t->pageDiff()->findChildren<QWidget*>("reviewDiffRow");
    EXPECT_FALSE(lines.isEmpty());
    EXPECT_EQ(t->pageDiff()->findChild<QWidget*>("reviewSameText"), nullptr);

    // A layout-only change: the pill and the same-text note above its lines.
    t->selectRow(2);
    // Row 2 is page 4, whose layout went from standard to twoColumn. The thumbnails found above
    // belong to the first row, so every lookup from here on starts again at pageDiff().
    auto* pill = t->pageDiff()->findChild<Pill*>("reviewLayoutPill");
    ASSERT_NE(pill, nullptr);
    EXPECT_EQ(pill->text(), "Classica \u2192 Due colonne");
    EXPECT_NE(t->pageDiff()->findChild<QWidget*>("reviewSameText"), nullptr);
    for (QWidget* line : t->pageDiff()->findChildren<QWidget*>("reviewDiffRow"))
        EXPECT_EQ(text(line, "reviewDiffMarker"), "");

    // Removed and added pages: the missing side says so.
    t->selectRow(3);
    // Row 3 is the added page: it has no older side, so a note stands in for that thumbnail. Row
    // 4, the removed page, is the mirror case.
    EXPECT_EQ(t->pageDiff()->findChild<PageThumbnail*>("reviewBeforeImage"), nullptr);
    EXPECT_NE(t->pageDiff()->findChild<PageThumbnail*>("reviewAfterImage"), nullptr);
    EXPECT_EQ(text(t->pageDiff(), "reviewMissingPage"), "Pagina nuova");
    t->selectRow(4);
    EXPECT_EQ(t->pageDiff()->findChild<PageThumbnail*>("reviewAfterImage"), nullptr);
    EXPECT_NE(t->pageDiff()->findChild<PageThumbnail*>("reviewBeforeImage"), nullptr);
    EXPECT_EQ(text(t->pageDiff(), "reviewMissingPage"), "Eliminata");
}

TEST_F(ReviewTabTest, TheTurnPickerFallsBackToTheLastTurnAndLabelsOlderOnes)
{
    // Both turns can carry the same change, since it is just a document id and two keys into the
    // store. The turn between them changes nothing.
    const TurnChange change = twoVersions();
    setTurns({turn("t1", "Primo", {change}), turn("t2", "Nessuna modifica", {}), turn("t3", "Terzo", {change})});
    // The stored choice names a turn this thread does not have, and it is set before the tab is
    // built, so the fallback is tested on first show.
    container->notifier(reviewTurnProvider)->setState(QStringLiteral("turn-of-another-thread"));
    auto* t = tab();
    EXPECT_EQ(t->turnLabel(), "Ultima richiesta");
    auto entries = t->menuEntries();
    // Three turns give two entries, as the one without changes is left out. The newest comes
    // first.
    ASSERT_EQ(entries.size(), 2);
    EXPECT_EQ(entries[0].text, "Ultima richiesta · Terzo");
    // The icon marks the chosen entry: after t1 is picked below, the two codes change places.
    EXPECT_EQ(entries[0].icon, char32_t(57452));
    EXPECT_EQ(entries[1].text, "Primo");
    EXPECT_EQ(entries[1].icon, char32_t(57623));

    // A row other than the first is selected beforehand, so that finding row 0 selected afterwards
    // shows that picking a turn resets the selection.
    t->selectRow(3);
    t->pickTurn("t1");
    EXPECT_EQ(t->turnLabel(), "Richiesta 1");
    EXPECT_EQ(t->selectedRow(), 0);
    // The pick is also written to the provider, the same state that held the unknown turn above.
    EXPECT_EQ(container->read(reviewTurnProvider), std::optional<QString>("t1"));
    entries = t->menuEntries();
    EXPECT_EQ(entries[1].icon, char32_t(57452));
    EXPECT_EQ(entries[0].icon, char32_t(57623));
    t->pickTurn("t3");
    EXPECT_EQ(t->turnLabel(), "Ultima richiesta");
}

// A release that came without its press (the press went to a menu that
// closed under the pointer) chose the row beneath.
TEST_F(ReviewTabTest, AChangeRowIsChosenByATapNotByAReleaseWithoutItsPress)
{
    setTurns({turn("t1", "Rivedi", {twoVersions()})});
    auto* t = tab();
    const auto rows = t->changeList()->findChildren<QWidget*>("reviewChangeRow");
    ASSERT_EQ(rows.size(), 5);
    for (const TapGesture& g : tapGestures(KeysTap::none)) {
        SCOPED_TRACE(g.name);
        // Each gesture starts from row 0, so a selection of 2 can come from this gesture alone.
        // The row widgets are fetched once, before the loop, which requires the list to keep them
        // when the selection changes.
        t->selectRow(0);
        g.perform(rows[2]);
        EXPECT_EQ(t->selectedRow(), g.taps ? 2 : 0);
    }
}

TEST_F(ReviewTabTest, TheSelectionIsClampedWhenRowsGoAway)
{
    // From the first version to the second all three pages change; from the second to the third
    // just pages 2 and 3 do. The two turns built from them give three rows and then two.
    const QString v1 = putVersion("a", Json::array({page("1", "A", "standard", "uno"), page("2", "B", "standard", "due"),
                                                    page("3", "C", "standard", "tre")}));
    const QString v2 = putVersion("a", Json::array({page("1", "A", "standard", "uno x"),
                                                    page("2", "B", "standard", "due x"),
                                                    page("3", "C", "standard", "tre x")}));
    const QString v3 = putVersion("a", Json::array({page("1", "A", "standard", "uno x"),
                                                    page("2", "B", "standard", "due y"),
                                                    page("3", "C", "standard", "tre y")}));
    setTurns({turn("t1", "Tre", {{"a", v1, v2}})});
    auto* t = tab();
    t->selectRow(2);
    EXPECT_EQ(t->selectedRow(), 2);
    // The turns change while the tab is up. The selected index 2 no longer exists among two rows,
    // so it moves to the last one, index 1, which is page 3.
    setTurns({turn("t1", "Due", {{"a", v2, v3}})});
    ASSERT_EQ(t->rows().size(), 2u);
    EXPECT_EQ(t->selectedRow(), 1);
    EXPECT_EQ(text(t->pageDiff(), "reviewDiffTitle"), "Pagina 3 · C");
}

TEST_F(ReviewTabTest, TheBodyIsSideBySideFrom620Pixels)
{
    setTurns({turn("t1", "Rivedi", {twoVersions()})});
    // The two sizes sit on either side of the limit: 620 still puts the list beside the diff, on
    // its right, and 619 stacks the list on top.
    auto* t = tab(QSize(620, 600));
    EXPECT_TRUE(t->isSideBySide());
    EXPECT_EQ(t->changeList()->width(), ReviewTab::listWidth);
    EXPECT_GT(t->changeList()->x(), t->pageDiff()->x());
    t->resize(619, 600);
    window->resize(619, 600);
    QCoreApplication::processEvents();
    EXPECT_FALSE(t->isSideBySide());
    // Stacked, the list's height is capped and may be less than the cap, so the check is an upper
    // bound.
    EXPECT_LE(t->changeList()->height(), ReviewTab::stackedListHeight);
    EXPECT_GT(t->pageDiff()->y(), t->changeList()->y());
}

TEST_F(ReviewTabTest, OnANarrowPanelTheTotalsAndTheUndoButtonStayWholeAndThePromptAndUndoTakeASecondRow)
{
    // The prompt is long on purpose, as it is the text that has to give way when the panel
    // narrows.
    setTurns({turn("t1", "Rivedi il contratto di fornitura e riduci le clausole penali", {twoVersions()})});
    auto* t = tab(QSize(800, 700));
    auto* undo = t->findChild<QPushButton*>("reviewUndoTurn");
    auto* picker = t->findChild<QAbstractButton*>("reviewTurnPicker");
    auto* prompt = t->findChild<ElidedLabel*>("reviewPrompt");
    auto* toolbar = t->findChild<PanelToolbar*>("reviewToolbar");
    ASSERT_TRUE(undo && picker && prompt && toolbar);
    // The narrowest panel, wider ones, and back.
    for (const int width : {360, 420, 560, 800, 360, 560}) {
        // After 800 the widths 360 and 560 come again, so both layouts are also reached from the
        // other one.
        SCOPED_TRACE(width);
        t->resize(width, 700);
        window->resize(width, 700);
        settleLayouts();
        EXPECT_EQ(squeezed(toolbar), QStringList());
        for (const char* name : {"reviewAdded", "reviewRemoved", "reviewWords"}) {
            auto* total = t->findChild<ElidedLabel*>(QString::fromLatin1(name));
            EXPECT_FALSE(total->isElided()) << name;
            // The height must equal the hint exactly, since a wrapped total would be taller. The
            // width may be larger than the hint but not smaller.
            EXPECT_EQ(total->height(), total->sizeHint().height()) << name << " stays on one line";
            EXPECT_GE(total->width(), total->sizeHint().width()) << name;
        }
        EXPECT_TRUE(wholeWithItsLabel(undo, "Annulla le modifiche"));
        EXPECT_GE(picker->width(), picker->sizeHint().width());
        // One row from 560 px; below, the prompt and the undo button take a
        // second row, the prompt from the left, the button at the right end.
        const bool wraps = width < 560;
        EXPECT_EQ(toolbar->isWrapped(), wraps);
        EXPECT_EQ(toolbar->height(), wraps ? toolbar->wrappedHeight() : PanelToolbar::barHeight);
        // Comparing with wraps checks both directions: below the picker under 560 px, and not
        // below it from 560 up.
        EXPECT_EQ(prompt->y() > picker->geometry().bottom(), wraps);
        EXPECT_EQ(undo->y() > picker->geometry().bottom(), wraps);
        EXPECT_GE(prompt->width(), ReviewTab::leastPromptWidth);
        // The button's right edge is taken in the toolbar's coordinates, so the same rule holds on
        // the first row and on the second: at 420 px it lies at 408.
        EXPECT_EQ(undo->mapTo(toolbar, QPoint(undo->width(), 0)).x(), width - 12) << "it ends the row at the margin";
        EXPECT_EQ(misplacedInToolbar(toolbar, t->changeList()), QStringList());
        EXPECT_TRUE(wholeOrInItsTooltip(prompt));
    }
}

TEST_F(ReviewTabTest, AVersionTheStoreLacksLeavesNothingToCompare)
{
    // Neither key was ever put into the store, so the tab cannot load a version for either side.
    // It must show an empty list and a count of zero while still having a widget in place of the
    // diff.
    setTurns({turn("t1", "Rivedi", {TurnChange{"a", "a@1", "a@2"}})});
    auto* t = tab();
    EXPECT_TRUE(t->rows().empty());
    EXPECT_EQ(text(t, "reviewPagesChanged"), "0 pagine modificate");
    ASSERT_NE(t->pageDiff(), nullptr);
    EXPECT_EQ(t->pageDiff()->objectName(), "reviewNothingToCompare");
}

TEST_F(ReviewTabTest, UndoTurnRestoresEveryDocumentAndToastsOnce)
{
    // The order matters: both older versions are stored, then both documents are edited, then the
    // newer versions are stored. Each change thus holds two different keys.
    const QString aBefore = snapshots().put(doc("a"));
    const QString bBefore = snapshots().put(doc("b"));
    workspace().apply({UpdateMetadata{.title = QStringLiteral("A dopo")}}, QStringLiteral("a"));
    workspace().apply({UpdateMetadata{.title = QStringLiteral("B dopo")}}, QStringLiteral("b"));
    const QString aAfter = snapshots().put(doc("a"));
    const QString bAfter = snapshots().put(doc("b"));
    // The older documents are fetched before the undo, so the expected titles come from the store
    // and not from the result being checked.
    const DocumentPtr aOld = snapshots().get(aBefore);
    const DocumentPtr bOld = snapshots().get(bBefore);
    // A single turn changes two documents, so one click has to restore both and leave one notice
    // for the whole turn.
    setTurns({turn("t1", "Titoli", {{"a", aBefore, aAfter}, {"b", bBefore, bAfter}})});
    auto* t = tab();
    t->findChild<QPushButton*>("reviewUndoTurn")->click();
    EXPECT_EQ(doc("a")->metadata().title(), aOld->metadata().title());
    EXPECT_EQ(doc("b")->metadata().title(), bOld->metadata().title());
    EXPECT_EQ(messenger->currentNotice(), std::optional<QString>("Modifiche di questa richiesta annullate"));

    // Nothing left to restore: the ruling's notice instead of a false success.
    messenger->hideNotice();
    // This turn replaces the first, and its older key was never stored. Hiding the notice
    // beforehand makes sure that the text read next comes from the second click.
    setTurns({turn("t2", "Sparita", {{"a", "a@gone", aAfter}})});
    // The button is looked up again instead of being kept across the change of turns.
    t->findChild<QPushButton*>("reviewUndoTurn")->click();
    EXPECT_EQ(messenger->currentNotice(),
              std::optional<QString>("Impossibile annullare: la versione precedente non è più disponibile."));
}

} // namespace
} // namespace quillory::testing

/*
 * Checks the side panel's tab strip, its add-tab menu and the content under them. Tests act on the
 * tabs through the workspace or through mouse, wheel and menu input, and read the outcome from the
 * strip, the content widget and the active thread, all tied to one container. Unless a test passes
 * its own workspace, open() closes the thread's tabs before it builds the panel, so indexes into
 * tabs() follow the order in which the test opens them. The restart test leaves open() out, keeps
 * the thread's own tab and measures the panel in a hidden window before it is shown.
 */
#include "ui/panel/side_panel.h"

#include "features/agent/session/agent_controller.h"
#include "features/workspace/ui_notifier.h"
#include "panel_fixture.h"
#include "support/hidden_start.h"
#include "ui/common/elided_label.h"
#include "ui/common/empty_state.h"
#include "ui/common/toolbar_button.h"
#include "ui/panel/log_tab.h"
#include "ui/panel/library_tab.h"
#include "ui/app_actions/panel_tab_specs.h"
#include "ui/panel/preview_tab.h"
#include "ui/pdf/pdf_preview.h"
#include "ui/pdf/pdf_page_view.h"
#include "ui/pdf/pdf_preview_controls.h"

#include <QEnterEvent>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>

#include <functional>

namespace quillory::testing {
namespace {

class Panel : public PanelFixture {
protected:
    // A workspace passed by the test keeps its tabs as they are. The panel is built last, so it
    // starts out on the final set of tabs.
    void open(StoredWorkspacePtr initial = {}, QSize size = QSize(480, 700))
    {
        begin({}, initial);
        // From a thread without tabs, unless the test gives its own.
        if (!initial)
            for (const PanelTab& tab : thread()->tabs())
                workspace().closeTab(tab);
        panel = showView(new SidePanel(*container), size);
    }

    // Goes through the provider on every call, so the result reflects the latest change. A pointer
    // kept from before a change would not.
    ChatThreadPtr thread() { return container->read(workspaceProvider)->activeThread(); }
    // Returns the strip's buttons as they are now; call it again after tabs are opened or closed.
    QList<PanelTabButton*> tabs() { return panel->strip()->tabs(); }
    QStringList labels()
    {
        QStringList all;
        for (auto* tab : tabs())
            all.push_back(tab->label());
        return all;
    }
    // The default point is near the left end of the tab and selects it. To hit the close control,
    // pass the centre of its closeRect().
    void click(PanelTabButton* tab, Qt::MouseButton button = Qt::LeftButton, QPoint at = QPoint(20, 16))
    {
        QTest::mouseClick(tab, button, Qt::NoModifier, at);
    }
    // Gives the thread one turn per flag, and just the turns flagged true get a change. So {true,
    // false, true} makes turn0, turn1 and turn2, of which two changed a document. Turns set
    // earlier are replaced.
    void turnsWithChanges(const QString& threadId, const QList<bool>& changed)
    {
        container->notifier(agentProvider)->updateSession(threadId, [changed](const SessionState& s) {
            QList<TurnRecord> turns;
            for (int i = 0; i < changed.size(); ++i) {
                TurnRecord turn;
                turn.id = QStringLiteral("turn%1").arg(i);
                if (changed[i])
                    turn.changes.push_back(TurnChange{.documentId = QStringLiteral("a")});
                turns.push_back(turn);
            }
            return s.copyWith({.turns = turns});
        });
    }

    SidePanel* panel = nullptr;
};

TEST_F(Panel, WithNoActiveThreadOnlyTheHideButtonAndNothingOpenYet)
{
    open();
    // The thread is deselected after the panel is shown, so the panel has to drop its tabs and the
    // add button while it is running.
    workspace().selectThread(std::nullopt);
    EXPECT_TRUE(tabs().isEmpty());
    EXPECT_FALSE(panel->strip()->addButton()->isVisible());
    EXPECT_TRUE(panel->strip()->hideButton()->isVisible());
    auto* empty = qobject_cast<EmptyState*>(panel->content());
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->title()->text(), QStringLiteral("Ancora niente di aperto"));
    EXPECT_TRUE(empty->actions()->findChildren<QPushButton*>().isEmpty());

    // The hide button hides the panel.
    ASSERT_TRUE(container->read(uiProvider)->panelOpen());
    QTest::mouseClick(panel->strip()->hideButton(), Qt::LeftButton);
    EXPECT_FALSE(container->read(uiProvider)->panelOpen());
}

TEST_F(Panel, TabWidthsShareTheAreaWithinTheirLimits)
{
    struct Case {
        int area, tabs, width;
    };
    // The figures fit 36 px taken off the area and the rest shared out, rounded down: 364 / 2 =
    // 182 and 364 / 3 = 121. One tab would get 364 and is held at 220. Ten tabs would get 36 each,
    // and one tab in 120 px would get 84; both are raised to 90.
    for (const Case& c : {Case{400, 1, 220}, Case{400, 2, 182}, Case{400, 3, 121}, Case{400, 10, 90}, Case{120, 1, 90}})
        EXPECT_EQ(PanelTabStrip::tabWidthFor(c.area, c.tabs), c.width) << c.area << " / " << c.tabs;

    open();
    for (PanelTabKind kind : {PanelTabKind::library, PanelTabKind::log, PanelTabKind::review})
        workspace().openTab(PanelTab::ofKind(kind));
    // Seven sources and the three tabs above make ten. At the least width of 90 px they need 900
    // px, far more than the 480 px panel has.
    for (int i = 0; i < 7; ++i)
        workspace().openTab(PanelTab::source(QStringLiteral("fonte_%1.pdf").arg(i), 1));
    ASSERT_EQ(tabs().size(), 10);
    for (auto* tab : tabs())
        EXPECT_EQ(tab->width(), PanelTabStrip::minTabWidth);
    // Lets the pending layout run before the scroll range is read.
    QCoreApplication::processEvents();
    auto* area = static_cast<QScrollArea*>(panel->strip()->tabArea());
    EXPECT_GT(area->horizontalScrollBar()->maximum(), 0) << "the row scrolls";

    // The active tab is scrolled into view, at the end and back at the start.
    auto inView = [&](PanelTabButton* tab) {
        // The tab's rectangle is moved into the viewport's coordinates, and contains() asks for
        // all of it, so a tab that is half scrolled out does not count as in view.
        const QRect r(tab->mapTo(area->viewport(), QPoint()), tab->size());
        return area->viewport()->rect().contains(r);
    };
    // The tab opened last is the active one, so the row should already stand at its far end.
    ASSERT_EQ(thread()->activeTab(), PanelTab::source(QStringLiteral("fonte_6.pdf"), 1));
    EXPECT_TRUE(inView(tabs().back()));
    workspace().activateTab(PanelTab::ofKind(PanelTabKind::library));
    QCoreApplication::processEvents();
    EXPECT_TRUE(inView(tabs().front()));
    EXPECT_EQ(area->horizontalScrollBar()->value(), 0);
}

TEST_F(Panel, TheTabRowScrollsUnderTheWheelWithNoBarOverTheTabs)
{
    open({}, QSize(360, 400));
    for (PanelTabKind kind : {PanelTabKind::library, PanelTabKind::log, PanelTabKind::review})
        workspace().openTab(PanelTab::ofKind(kind));
    for (int i = 0; i < 7; ++i)
        workspace().openTab(PanelTab::source(QStringLiteral("fonte_%1.pdf").arg(i), 1));
    // Activating the first tab brings the row back to its start, which the wheel checks need as
    // their starting point.
    workspace().activateTab(PanelTab::ofKind(PanelTabKind::library));
    QCoreApplication::processEvents();
    auto* area = static_cast<QScrollArea*>(panel->strip()->tabArea());
    QScrollBar* bar = area->horizontalScrollBar();
    ASSERT_GT(bar->maximum(), 0) << "ten tabs overflow 360 px";
    // The bar is hidden yet still has a range: it goes on holding the scroll position while no bar
    // covers the tabs.
    EXPECT_FALSE(bar->isVisible());
    for (PanelTabButton* tab : tabs()) {
        const QRect inStrip(tab->mapTo(panel->strip(), QPoint()), tab->size());
        EXPECT_GE(inStrip.top(), 0);
        EXPECT_LE(inStrip.bottom(), panel->strip()->height() - 1);
        // QWidget::height() is named in full so that the widget's actual height is read and not a
        // member of the same name in the tab's own class.
        EXPECT_LE(tab->mapTo(area->viewport(), QPoint()).y() + tab->QWidget::height(), area->viewport()->height())
            << "the whole tab is in the row's view";
    }
    // The wheel, up and down or sideways, moves the row.
    auto wheel = [&](QPoint angle) {
        const QPointF at(area->viewport()->rect().center());
        QWheelEvent event(at, area->viewport()->mapToGlobal(at), QPoint(), angle, Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        // sendEvent() delivers the event before it returns, so the bar's value can be read
        // straight away.
        QCoreApplication::sendEvent(area->viewport(), &event);
    };
    ASSERT_EQ(bar->value(), 0);
    wheel(QPoint(0, -120));
    EXPECT_GT(bar->value(), 0);
    const int down = bar->value();
    // A sideways turn must move the row the same way as the vertical one did, on top of the
    // distance already covered.
    wheel(QPoint(-120, 0));
    EXPECT_GT(bar->value(), down);
    // One notch is 120, so these two events go back four notches against the two that went
    // forward. The row must stop at 0.
    wheel(QPoint(0, 240));
    wheel(QPoint(0, 240));
    EXPECT_EQ(bar->value(), 0);
    // The active tab at the far end is still brought into view.
    workspace().activateTab(PanelTab::source(QStringLiteral("fonte_6.pdf"), 1));
    QCoreApplication::processEvents();
    const QRect last(tabs().back()->mapTo(area->viewport(), QPoint()), tabs().back()->size());
    EXPECT_TRUE(area->viewport()->rect().contains(last));
}

TEST_F(Panel, AfterARestartTheTabsShareTheWidthTheirAreaHasFromTheFirstFrame)
{
    // open() is not used here, so the thread keeps the tab it starts with; the two opened next
    // make three.
    begin();
    for (PanelTabKind kind : {PanelTabKind::library, PanelTabKind::log})
        workspace().openTab(PanelTab::ofKind(kind));
    ASSERT_EQ(thread()->tabs().size(), 3);
    // The panel learns its width in the hidden window's first frame.
    HiddenStart start(QSize(600, 700));
    auto* restarted = new SidePanel(*container);
    ASSERT_TRUE(start.begin(restarted));
    auto* area = static_cast<QScrollArea*>(restarted->strip()->tabArea());
    auto widths = [&] {
        QList<int> all;
        for (auto* tab : restarted->strip()->tabs())
            all << tab->width();
        return all;
    };
    // Worked out from the area's width in the hidden window, so the check compares the tabs with
    // the width they have at that moment.
    const int expected = PanelTabStrip::tabWidthFor(area->viewport()->width(), 3);
    // At the least width the tabs would match even if their area had been measured far too small,
    // so the expected width must lie above it.
    ASSERT_GT(expected, PanelTabStrip::minTabWidth);
    EXPECT_EQ(widths(), QList<int>(3, expected)) << "at the first frame";
    ASSERT_TRUE(start.show());
    // Of the 600 px window the tabs' area gets 558. Three tabs then get (558 - 36) / 3 = 174 px
    // each, within the limits and with nothing left over from the division.
    EXPECT_EQ(area->viewport()->width(), 558);
    EXPECT_EQ(widths(), QList<int>(3, PanelTabStrip::tabWidthFor(558, 3)));
    EXPECT_EQ(PanelTabStrip::tabWidthFor(558, 3), 174);
    QCoreApplication::processEvents();
    EXPECT_EQ(area->horizontalScrollBar()->maximum(), 0) << "three tabs of 174 and the add button fit: no scroll bar over them";
}

TEST_F(Panel, ThePreviewsControlsComeBackAtTheBottomCentreWhenThePreviewShowsAgain)
{
    open(nullptr, QSize(600, 800));
    const PanelTab preview = PanelTab::preview(QStringLiteral("a"));
    workspace().openTab(preview);
    // Looks through the panel afresh on each call and picks by visibility, because a PdfPreview
    // may still exist while another view covers it. Null means that no preview is on screen.
    auto shownPreview = [&]() -> PdfPreview* {
        for (PdfPreview* p : panel->findChildren<PdfPreview*>())
            if (p->isVisible())
                return p;
        return nullptr;
    };
    // Centred, 16 pixels above the bottom, at the size they ask for.
    auto placed = [&] {
        // Made for polling: it answers false while the preview, its page view or its controls are
        // not there yet, and true once the controls sit exactly where they should.
        PdfPreview* p = shownPreview();
        if (!p || !p->pageView() || !p->controls()->isVisible())
            return false;
        const QSize hint = p->controls()->sizeHint();
        const QRect expected((p->width() - hint.width()) / 2, p->height() - PdfPreview::controlsBottom - hint.height(),
                             hint.width(), hint.height());
        return p->controls()->geometry() == expected;
    };
    ASSERT_TRUE(waitUntil(placed)) << "on the first show";

    // Each case pairs a way of leaving the preview with the way back, so one loop body covers the
    // edit mode and three other tabs.
    struct Away {
        const char* what;
        std::function<void()> leave;
        std::function<void()> back;
    };
    const Away aways[] = {
        {"Modifica", [&] { container->notifier(uiProvider)->setEditorMode(EditorMode::edit); },
         [&] { container->notifier(uiProvider)->setEditorMode(EditorMode::preview); }},
        {"the source tab", [&] { workspace().openTab(PanelTab::source(QStringLiteral("perizia.pdf"), 2)); },
         [&] { workspace().activateTab(preview); }},
        {"the review tab", [&] { workspace().openTab(PanelTab::ofKind(PanelTabKind::review)); },
         [&] { workspace().activateTab(preview); }},
        {"the library", [&] { workspace().openTab(PanelTab::ofKind(PanelTabKind::library)); },
         [&] { workspace().activateTab(preview); }},
    };
    for (const Away& away : aways) {
        SCOPED_TRACE(away.what);
        away.leave();
        // Waits until the preview is really gone. Otherwise the check after the return could pass
        // on the view that had not yet been left.
        ASSERT_TRUE(waitUntil([&] { return !shownPreview(); }));
        away.back();
        EXPECT_TRUE(waitUntil(placed));
        PdfPreview* p = shownPreview();
        ASSERT_TRUE(p);
        EXPECT_GT(p->controls()->y(), p->height() / 2) << "not in the top-left corner";
    }
}

TEST_F(Panel, TabLabelsAndIconsByKind)
{
    open();
    workspace().openTab(PanelTab::preview(QStringLiteral("a")));
    // The extension is dropped whatever its case, the underscores become spaces with the double
    // one counting once, and the first letter is raised. "___.pdf" would have nothing left after
    // that, so its label stays the full file name.
    workspace().openTab(PanelTab::source(QStringLiteral("atto_di__citazione.PDF"), 3));
    workspace().openTab(PanelTab::source(QStringLiteral("___.pdf"), 1, {}, QStringLiteral("h2")));
    workspace().openTab(PanelTab::ofKind(PanelTabKind::review));
    workspace().openTab(PanelTab::ofKind(PanelTabKind::library));
    workspace().openTab(PanelTab::ofKind(PanelTabKind::log));
    const DocumentPtr a = container->read(workspaceProvider)->documents().value(QStringLiteral("a"));
    EXPECT_EQ(labels(), (QStringList{a->metadata().title(), QStringLiteral("Atto di citazione"), QStringLiteral("___.pdf"),
                                     QStringLiteral("Revisione"), QStringLiteral("Libreria"), QStringLiteral("Diagnostica")}));
    // A preview tab's icon takes the accent of its document's theme, while a source tab has no
    // such colour and uses the muted one.
    EXPECT_EQ(tabs()[0]->iconColor(), QColor::fromRgba(a->theme().accent()));
    EXPECT_EQ(tabs()[1]->iconColor(), colorOf(ColorRole::muted));
    EXPECT_EQ(tabs()[0]->look().icon, PanelTabKindUi::icon(PanelTabKind::preview));
    EXPECT_EQ(tabs()[5]->look().icon, char32_t(57729));
    EXPECT_TRUE(tabs()[5]->isActive()) << "the last opened";
    EXPECT_TRUE(tabs()[5]->closeVisible());
    EXPECT_FALSE(tabs()[1]->closeVisible()) << "only while active or hovered";

    // Turns count only when they changed a document; the strip follows them.
    turnsWithChanges(QStringLiteral("ta"), {true, false, true});
    EXPECT_EQ(labels()[3], QStringLiteral("Revisione · 2"));

}

TEST_F(Panel, APreviewTabWhoseDocumentIsGoneReadsDocument)
{
    auto initial = panelSample();
    // A reference into the stored list, so the assignment below writes to the same slot that
    // copyWith() reads from. The new thread is complete before the old one is replaced.
    const ChatThreadPtr& ta = initial->threads[0].second;
    initial->threads[0].second =
        ta->copyWith({.tabs = QList<PanelTab>{PanelTab::preview(QStringLiteral("gone")), PanelTab::ofKind(PanelTabKind::log)},
                      .activeTab = [] { return std::optional<PanelTab>(PanelTab::ofKind(PanelTabKind::log)); }});
    // The workspace is given, so open() closes nothing and both tabs reach the strip. The active
    // one is the log, so the missing document is tested on a tab that is merely listed.
    open(initial);
    ASSERT_EQ(tabs().size(), 2);
    EXPECT_EQ(tabs()[0]->label(), QStringLiteral("Documento"));
    EXPECT_EQ(tabs()[0]->iconColor(), colorOf(ColorRole::muted));
    EXPECT_TRUE(tabs()[1]->isActive());
}

TEST_F(Panel, ClicksActivateAndCloseTabs)
{
    open();
    workspace().openTab(PanelTab::ofKind(PanelTabKind::library));
    workspace().openTab(PanelTab::ofKind(PanelTabKind::log));
    workspace().openTab(PanelTab::ofKind(PanelTabKind::review));
    ASSERT_EQ(tabs().size(), 3);

    // The tabs stand in the order they were opened: library, log, review. Review is active, so
    // this click has to change the active tab.
    click(tabs()[1]);
    EXPECT_EQ(thread()->activeTab(), PanelTab::ofKind(PanelTabKind::log));
    EXPECT_TRUE(qobject_cast<LogTab*>(panel->content()));

    // A middle click closes an inactive tab and leaves the active one.
    click(tabs()[2], Qt::MiddleButton);
    EXPECT_EQ(labels(), (QStringList{QStringLiteral("Libreria"), QStringLiteral("Diagnostica")}));
    EXPECT_EQ(thread()->activeTab(), PanelTab::ofKind(PanelTabKind::log));

    // Closing the active second tab activates the first.
    workspace().openTab(PanelTab::ofKind(PanelTabKind::review));
    workspace().activateTab(PanelTab::ofKind(PanelTabKind::log));
    PanelTabButton* log = tabs()[1];
    click(log, Qt::LeftButton, log->closeRect().center());
    EXPECT_EQ(labels(), (QStringList{QStringLiteral("Libreria"), QStringLiteral("Revisione")}));
    EXPECT_EQ(thread()->activeTab(), PanelTab::ofKind(PanelTabKind::library));
    EXPECT_TRUE(qobject_cast<LibraryTab*>(panel->content()));

    // The close control of a tab that is not active closes it without activating it.
    PanelTabButton* review = tabs()[1];
    // The close control of an inactive tab shows under the pointer, so an enter event is sent by
    // hand, with the point given in the tab's, the window's and the screen's coordinates.
    QEnterEvent enter(review->closeRect().center(), review->mapTo(review->window(), review->closeRect().center()),
                      review->mapToGlobal(review->closeRect().center()));
    QCoreApplication::sendEvent(review, &enter);
    ASSERT_TRUE(review->closeVisible()) << "shown under the pointer";
    click(review, Qt::LeftButton, review->closeRect().center());
    EXPECT_EQ(labels(), QStringList{QStringLiteral("Libreria")});
    EXPECT_EQ(thread()->activeTab(), PanelTab::ofKind(PanelTabKind::library));

    // Closing the only tab leaves the no-tab view.
    click(tabs()[0], Qt::MiddleButton);
    EXPECT_TRUE(tabs().isEmpty());
    auto* empty = qobject_cast<EmptyState*>(panel->content());
    ASSERT_TRUE(empty);
    // A thread whose tabs are all closed has its own text, unlike the panel with no thread at all
    // in the first test.
    EXPECT_EQ(empty->title()->text(), QStringLiteral("Nessuna scheda aperta"));
}

TEST_F(Panel, NoTabViewOffersThePreviewOnlyWithABoundDocument)
{
    open();
    auto buttons = [&] {
        // Gives an empty list when the content is not an EmptyState, so the size checks fail
        // cleanly instead of following a null pointer.
        auto* empty = qobject_cast<EmptyState*>(panel->content());
        return empty ? empty->actions()->findChildren<QPushButton*>() : QList<QPushButton*>();
    };
    ASSERT_EQ(buttons().size(), 2);
    EXPECT_EQ(buttons()[0]->text(), QStringLiteral("Anteprima"));
    EXPECT_EQ(buttons()[0]->property("buttonKind").toString(), QStringLiteral("filled"));
    EXPECT_EQ(buttons()[1]->text(), QStringLiteral("Libreria"));

    workspace().selectThread(QStringLiteral("tn"));
    // Thread tn has no bound document, so there is no preview to offer. The buttons are read with
    // no events processed in between, so the view must be replaced at once.
    ASSERT_EQ(buttons().size(), 1);
    EXPECT_EQ(buttons()[0]->text(), QStringLiteral("Libreria"));
    buttons()[0]->click();
    EXPECT_EQ(thread()->activeTab(), PanelTab::ofKind(PanelTabKind::library));

    workspace().selectThread(QStringLiteral("ta"));
    // The library was opened on tn, and tabs belong to their thread: ta still has none and shows
    // both buttons again.
    ASSERT_EQ(buttons().size(), 2);
    buttons()[0]->click();
    EXPECT_EQ(thread()->activeTab(), PanelTab::preview(QStringLiteral("a")));
    EXPECT_TRUE(qobject_cast<PreviewTab*>(panel->content()));
}

TEST_F(Panel, AddTabMenuEntries)
{
    open();
    auto entries = [&] {
        // The same call opens and closes the menu, so entries() and closeMenu() have to take
        // turns. Two entries() in a row would close the menu and leave nothing to read.
        panel->strip()->toggleMenu();
        QMenu* menu = panel->strip()->menu();
        EXPECT_TRUE(menu);
        QList<QAction*> actions = menu ? menu->actions() : QList<QAction*>();
        return actions;
    };
    auto closeMenu = [&] {
        panel->strip()->toggleMenu();
        // Runs the pending deleteLater() calls now, so the strip's pointer to the menu can be
        // checked for null without returning to an event loop.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_FALSE(panel->strip()->menu());
    };

    // Thread ta: bound to a, in a project of two documents.
    QList<QAction*> actions = entries();
    // Four fixed entries, a separator and one entry for each of the project's two documents.
    ASSERT_EQ(actions.size(), 7);
    // The tab character puts the keys in the menu's shortcut column as plain text. The action
    // itself has no shortcut set, as checked below for a document entry.
    EXPECT_EQ(actions[0]->text(), QStringLiteral("Anteprima\t") +
                                      QKeySequence(AppShortcut(AppShortcut::preview).primary()).toString(QKeySequence::NativeText));
    EXPECT_TRUE(actions[0]->isEnabled());
    EXPECT_TRUE(actions[1]->text().startsWith(QStringLiteral("Rivedi le modifiche\t")));
    EXPECT_TRUE(actions[2]->text().startsWith(QStringLiteral("Libreria\t")));
    EXPECT_TRUE(actions[3]->text().startsWith(QStringLiteral("Diagnostica\t")));
    EXPECT_TRUE(actions[4]->isSeparator());
    EXPECT_EQ(actions[5]->data().toString(), QStringLiteral("a"));
    EXPECT_EQ(actions[6]->data().toString(), QStringLiteral("b"));
    EXPECT_TRUE(actions[5]->shortcut().isEmpty()) << "the menu binds no key";
    // Choosing document b opens its preview and also binds the thread to it, which was bound to a
    // until now.
    actions[6]->trigger();
    EXPECT_EQ(thread()->activeTab(), PanelTab::preview(QStringLiteral("b")));
    EXPECT_EQ(thread()->documentId(), QStringLiteral("b")) << "the preview binds its document";
    closeMenu();

    // The list is fetched again because the earlier actions belonged to the menu that closeMenu()
    // has just deleted.
    actions = entries();
    actions[3]->trigger();
    EXPECT_EQ(thread()->activeTab(), PanelTab::ofKind(PanelTabKind::log));
    closeMenu();

    // Thread tn: no bound document, one document in its project.
    workspace().selectThread(QStringLiteral("tn"));
    actions = entries();
    // With a single document in the project the separator and the document list are both left out,
    // and the four fixed entries remain.
    ASSERT_EQ(actions.size(), 4) << "no document list";
    // The preview entry stays in its place but is disabled, as the thread has no document to show.
    EXPECT_FALSE(actions[0]->isEnabled());
    closeMenu();
}

} // namespace
} // namespace quillory::testing

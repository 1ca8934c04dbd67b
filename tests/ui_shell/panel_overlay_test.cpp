// Where the side panel has no room beside the chat (below 1040 px with the
// sidebar, 780 without), every way of asking for a panel tab shows the panel
// over the main area from its right edge, and the ways of closing it close
// it; with room it stands docked as before.

#include "program_shell.h"

#include "support/show_window.h"

#include "features/workspace/workspace_notifier.h"
#include "ui/chat/chat_header.h"
#include "ui/chat/components/page/document_card.h"
#include "ui/chat/components/page/pdf_page_card.h"
#include "ui/common/page_thumbnail.h"
#include "ui/common/source_link.h"
#include "ui/common/toolbar_button.h"
#include "ui/panel/library_tab.h"
#include "ui/panel/log_tab.h"
#include "ui/panel/preview_tab.h"
#include "ui/panel/review_tab.h"
#include "ui/panel/side_panel.h"
#include "ui/panel/source_tab.h"
#include "ui/shell/activity_region.h"
#include "ui/shell/sidebar_drawer.h"
#include "ui/shell/slide.h"

#include "../tivex/src/safe_reading_order.h"

#include <QAccessible>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <optional>

namespace quillory {
namespace {

using testing::waitUntil;

// The rule, worked out apart from the code: the stored width, at most the
// main area less 48, the whole main area where that leaves under 360.
int overlayWidth(int mainWidth, int stored)
{
    // With 600 stored, a main area of 408 gives 360, which stands; 407 gives 359, so the panel
    // takes all 407. An area of 0 gives -48 and so falls back to 0, not to a negative width.
    const int width = std::min(stored, mainWidth - 48);
    return width < 360 ? mainWidth : width;
}

// The cases sit in pairs on the rule's borders: 648 and 647, where the margin begins to cut into
// 600, and 408 and 407, where the whole area is taken. Each case is checked against a written
// number and against overlayWidth, so the helper that the window tests below rely on is checked
// here as well.
TEST(PanelOverlayWidth, IsTheStoredWidthWithinTheMainAreaLessAMarginOrTheWholeArea)
{
    struct Case {
        int main;
        double stored;
        int width;
    };
    const Case cases[] = {
        {739, 600, 600},  {652, 600, 600}, {648, 600, 600}, {647, 600, 599}, {519, 600, 471},
        {408, 600, 360},  {407, 600, 407}, {300, 600, 300}, {739, 1100, 691}, {739, 360, 360},
        {1000, 1100, 952}, {0, 600, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.main);
        EXPECT_EQ(PanelOverlay::widthFor(c.main, c.stored), c.width);
        EXPECT_EQ(PanelOverlay::widthFor(c.main, c.stored), overlayWidth(c.main, int(c.stored)));
    }
}

// A busy machine takes the slide in few steps, and the last one comes while
// it still slides. The panel's control must get the keyboard once the slide
// stands, also where the last step is the first to show the control (the
// control at the panel's left edge, still out of view one step before) or
// where the step that builds the panel is the last and the control (as a
// tab made on open) shows a turn later; the focus is not left on the overlay.
TEST(PanelOverlayFocus, GoesToThePanelsControlWhenTheSlideTakesFewSteps)
{
    struct Case {
        const char* how;
        // The step before the last, in ms of the slide; none: the last step only.
        std::optional<int> before;
        bool controlLate;
    };
    const Case cases[] = {
        {"the control comes into view on the last step", Slide::durationMs / 4, false},
        {"the panel built on the last step, its control a turn later", std::nullopt, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        QWidget window;
        window.resize(800, 600);
        auto* chat = new QLineEdit(&window);
        chat->setGeometry(window.rect());
        QPointer<QPushButton> control;
        auto* overlay = new PanelOverlay(
            [&control, late = c.controlLate](QWidget* parent) {
                auto* panel = new QWidget(parent);
                auto* layout = new QVBoxLayout(panel);
                auto add = [&control, layout] {
                    control = new QPushButton(QStringLiteral("Tab"));
                    // A narrow button held to the left puts the control at the panel's left edge,
                    // the place the first case depends on.
                    control->setFixedWidth(100);
                    layout->addWidget(control, 0, Qt::AlignLeft | Qt::AlignTop);
                };
                if (late)
                    QTimer::singleShot(0, panel, add);
                else
                    add();
                return panel;
            },
            {}, &window);
        overlay->setCovered(chat);
        // Keyboard focus needs an active window; without one focusWidget() would not name the chat
        // and the test would have no starting point.
        ASSERT_TRUE(testing::showWindow(&window, nullptr, testing::WindowWait::active));
        chat->setFocus(Qt::OtherFocusReason);
        ASSERT_EQ(QApplication::focusWidget(), chat);

        // The slide's steps taken here, before its timer ever runs.
        overlay->setOpen(true, 400);
        // The animation is driven by hand through setCurrentTime, which takes a step at once, so
        // the number of steps does not depend on the machine's speed.
        auto* animation = overlay->slide()->findChild<QVariantAnimation*>();
        ASSERT_TRUE(animation);
        ASSERT_EQ(animation->state(), QAbstractAnimation::Running);
        // Opening alone does not build the panel; a step of the slide does. The second case needs
        // this, as its first step is also its last.
        ASSERT_FALSE(overlay->panel());
        if (c.before) {
            animation->setCurrentTime(*c.before);
            ASSERT_TRUE(control);
            ASSERT_FALSE(tivex::SafeReadingOrderTraversalPolicy::traversable(control, overlay))
                << "out of view a step before the last";
        }
        // Setting the time to the full duration is the last step and ends the animation, so the
        // panel stands when the call returns.
        animation->setCurrentTime(animation->duration());
        ASSERT_TRUE(overlay->panel());
        ASSERT_FALSE(overlay->slide()->isSliding());
        // Checked with no event loop turn in between: the focus must leave the covered chat within
        // the last step, even when the panel has no control yet to take it.
        EXPECT_TRUE(overlay->isAncestorOf(QApplication::focusWidget())) << "off the chat at once";

        // The wait lets the loop turn, and in the second case the button is made only then. Until
        // that happens the pointer is null, hence the check before the comparison.
        EXPECT_TRUE(waitUntil([&] { return control && QApplication::focusWidget() == control.data(); }))
            << "on the panel's control, not "
            << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "nothing");
    }
}

struct Size {
    int width;
    bool sidebar;
};

// 779 and 780, and 1039 and 1040, lie one px either side of the two limits, and each width comes
// both with and without the sidebar. At 1000 only the sidebar decides: without it the panel docks,
// with it the panel goes over the chat.
const Size sizes[] = {{640, true},  {779, true},  {780, true},  {1000, true},  {1039, true},  {1040, true},
                      {1480, true}, {640, false}, {779, false}, {780, false}, {1000, false}, {1039, false},
                      {1040, false}, {1480, false}};

// Opens the program at a given size and works out from that size alone what should be seen: where
// the sidebar has a column, whether the panel fits beside the chat, and how wide it is. The tests
// compare these numbers with the real widgets. Each round starts from reset(), asks for the panel
// in some way, and lets expectShown() or overlayGone() judge the result.
class PanelOverTheChat : public testing::ProgramShell {
protected:
    // The sidebar's column stands at this size.
    static bool column(const Size& s) { return s.sidebar && s.width >= AppShell::sidebarMinWindow; }
    // The sidebar costs room only where it stands as a column; as a drawer it lies over the main
    // area and takes none. The two limits of 1040 and 780 differ by just that column, 260 px.
    static bool fits(const Size& s) { return s.width - (column(s) ? AppShell::sidebarWidth : 0) >= AppShell::panelMinRoom; }
    // Beside the column one px more than its width is lost to the main area: a window of 1000
    // leaves 739, and one of 780 leaves 519. The room used by fits() and dockedWidth() does not
    // count that px.
    static int mainWidth(const Size& s) { return column(s) ? s.width - AppShell::sidebarWidth - 1 : s.width; }
    static int dockedWidth(const Size& s)
    {
        // Meant for sizes that fit: std::clamp needs its upper bound to be no less than 360, so
        // the room must be at least 780. A room of 780 gives 360, one of 1000 gives 580, and from
        // 1020 on the panel keeps its 600.
        const int room = s.width - (column(s) ? AppShell::sidebarWidth : 0);
        return std::clamp(600, 360, room - 420);
    }

    // Read anew on each call, so a check after a step sees the state as it is then and not a copy
    // kept from before.
    UiStatePtr ui() { return container->read(uiProvider); }
    ChatThreadPtr thread() { return container->read(workspaceProvider)->activeThread(); }
    PanelOverlay* overlay() { return shell()->panelOverlay(); }
    bool overlayOpen() { return overlay() && overlay()->isOpen() && overlay()->isVisible(); }
    bool overlayGone()
    {
        // Stricter than not open: an overlay still sliding out is neither open nor gone, because
        // it is visible or still holds its panel. An overlay that was never made counts as gone.
        return !overlay() || (!overlay()->isOpen() && !overlay()->isVisible() && !overlay()->panel());
    }
    // Looks at the width the slide is heading for, so it is true from the start of opening and
    // false from the start of closing.
    bool dockedOpen() { return shell()->panelSlide()->target() > 0; }

    // The side panel the user sees: over the chat, else in its column.
    SidePanel* shownPanel()
    {
        // An open overlay whose panel is not built yet gives null, and does not fall through to
        // the docked column; callers wait until a panel comes.
        if (overlayOpen())
            return overlay()->panel() ? overlay()->panel()->findChild<SidePanel*>() : nullptr;
        QWidget* docked = shell()->panelSlide()->child();
        return docked && dockedOpen() ? docked->findChild<SidePanel*>() : nullptr;
    }

    // No panel out; the thread holds only its document's preview tab.
    void reset()
    {
        auto notifier = container->notifier(uiProvider);
        notifier->show(AppSection::chat);
        notifier->closePanelOverlay();
        notifier->closeSidebarDrawer();
        // The toggle works both ways, so it is called only when the docked panel is known to be
        // open; otherwise it could bring out the panel that reset() wants away.
        if (ui()->panelFits() && ui()->panelOpen())
            notifier->togglePanel();
        auto workspace = container->notifier(workspaceProvider);
        // The thread is read again on each turn, so the front tab is the one left after the last
        // close and the loop ends once the list is empty.
        while (thread() && !thread()->tabs().isEmpty())
            workspace->closeTab(thread()->tabs().front());
        // Opened through the workspace and not through AppActions, so the tab exists while no
        // panel is asked for. The wait below confirms that none comes out.
        workspace->openTab(PanelTab::preview(QStringLiteral("a")));
        settle();
        // Waits for the fade between sections too, so that inChat() then looks into the chat and
        // not into a view on its way out. A failure here ends only reset(), so callers wrap it in
        // ASSERT_NO_FATAL_FAILURE.
        ASSERT_TRUE(waitUntil([&] { return overlayGone() && !dockedOpen() && !shell()->mainSwitcher()->isFading(); }));
    }

    // Searches only the view now in the main area, so a thumbnail or field inside the side panel
    // is not taken for one in the chat. Without a name any widget of the type will do; hidden ones
    // are passed over, and null means there is no visible one.
    template<typename W>
    W* inChat(const char* name = nullptr)
    {
        QWidget* chat = shell()->mainSwitcher()->current();
        if (!chat)
            return nullptr;
        for (W* w : chat->findChildren<W*>(name ? QString::fromLatin1(name) : QString()))
            if (w->isVisible())
                return w;
        return nullptr;
    }

    void clickInChat(QWidget* w)
    {
        // Callers pass null when they could not find their widget; it becomes a test failure here
        // and not a crash in the click.
        ASSERT_TRUE(w);
        QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
    }

    // The panel shows the tab asked for, inside the window, at the rule's width.
    void expectShown(const Size& s, std::optional<PanelTabKind> kind)
    {
        ASSERT_TRUE(waitUntil([&] { return shownPanel() != nullptr; })) << "no panel came";
        settle();
        // Fetched again after settling, because the panel seen during the wait may have been
        // replaced by then.
        SidePanel* panel = shownPanel();
        ASSERT_TRUE(panel);
        EXPECT_EQ(overlayOpen(), !fits(s)) << "docked where it fits, over the chat elsewhere";
        const QRect box = boxOf(panel);
        const QRect inWindow = window->rect();
        EXPECT_TRUE(panel->isVisible());
        EXPECT_TRUE(inWindow.contains(box)) << "inside the window";
        EXPECT_EQ(box.right(), inWindow.right()) << "on the window's right edge";
        EXPECT_EQ(box.top(), 0);
        EXPECT_EQ(box.height(), window->height());
        // 600 is the stored width in both rules. At 1000 px with the sidebar the main area of 739
        // leaves the overlay its full 600; at 780 the area of 519 leaves 471.
        EXPECT_EQ(box.width(), fits(s) ? dockedWidth(s) : overlayWidth(mainWidth(s), 600));
        if (!fits(s)) {
            // The scrim covers the main area whole, beside the sidebar's column.
            EXPECT_EQ(boxOf(overlay()), boxOf(shell()->mainRegion()));
            EXPECT_EQ(boxOf(overlay()).right(), inWindow.right());
        }
        ASSERT_TRUE(thread() && thread()->activeTab());
        // Without a kind only the place and size of the panel are checked. With one, the thread's
        // active tab and the widget in the panel must both agree with it, so a changed state with
        // a stale view fails.
        if (kind) {
            EXPECT_EQ(thread()->activeTab()->kind, *kind);
            QWidget* content = panel->content();
            ASSERT_TRUE(content);
            switch (*kind) {
            case PanelTabKind::preview: EXPECT_TRUE(qobject_cast<PreviewTab*>(content)); break;
            case PanelTabKind::source: EXPECT_TRUE(qobject_cast<SourceTab*>(content)); break;
            case PanelTabKind::review: EXPECT_TRUE(qobject_cast<ReviewTab*>(content)); break;
            case PanelTabKind::library: EXPECT_TRUE(qobject_cast<LibraryTab*>(content)); break;
            case PanelTabKind::log: EXPECT_TRUE(qobject_cast<LogTab*>(content)); break;
            }
            EXPECT_TRUE(content->isVisible());
        }
        ToolbarButton* toggle = shell()->findChild<ChatHeader*>()->panelButton();
        EXPECT_TRUE(toggle->isEnabled()) << "never disabled for want of width";
        // The tip has turned round: before the panel came it offered to show it, which the first
        // way in the test below checks. Only the start is compared, so the tip may go on after it.
        EXPECT_TRUE(toggle->toolTip().startsWith(QStringLiteral("Nascondi il pannello laterale")))
            << toggle->toolTip().toStdString();
    }
};

// One window is opened per size and each way of asking is tried in it after a reset, so no way
// profits from the panel or the tabs of the one before.
TEST_F(PanelOverTheChat, EveryWayOfAskingShowsTheTabAskedForInsideTheWindowAtTheRulesWidth)
{
    struct Way {
        const char* how;
        // False where the way is not there at this size.
        std::function<bool(const Size&)> ask;
        std::optional<PanelTabKind> kind;
    };
    // These functions return a bool, and a fatal assertion can only stand in a void function. So
    // they use EXPECT and guard against null themselves, and a missing widget does not end the run
    // in a crash.
    const std::vector<Way> ways = {
        {"the panel toggle in the chat header",
         [&](const Size&) {
             ToolbarButton* toggle = shell()->findChild<ChatHeader*>()->panelButton();
             EXPECT_TRUE(toggle->isEnabled());
             EXPECT_TRUE(toggle->toolTip().startsWith(QStringLiteral("Mostra il pannello laterale")))
                 << toggle->toolTip().toStdString();
             clickInChat(toggle);
             return true;
         },
         PanelTabKind::preview},
        {"its shortcut",
         [&](const Size&) {
             press(Qt::Key_J, Qt::ControlModifier);
             return true;
         },
         PanelTabKind::preview},
        {"a document card's Apri anteprima",
         [&](const Size&) {
             auto* card = inChat<DocumentCardComponent>();
             EXPECT_TRUE(card);
             clickInChat(card ? card->findChild<QWidget*>(QStringLiteral("DocumentCardOpen")) : nullptr);
             return true;
         },
         PanelTabKind::preview},
        {"a document card's picture",
         [&](const Size&) {
             auto* card = inChat<DocumentCardComponent>();
             EXPECT_TRUE(card);
             clickInChat(card ? card->findChild<PageThumbnail*>() : nullptr);
             return true;
         },
         PanelTabKind::preview},
        {"a page card's picture",
         [&](const Size&) {
             auto* card = inChat<PdfPageCard>();
             EXPECT_TRUE(card);
             clickInChat(card ? card->findChild<PageThumbnail*>() : nullptr);
             return true;
         },
         PanelTabKind::preview},
        {"a page diff's picture (its action)",
         [&](const Size&) {
             AppActions(*container).showPage(QStringLiteral("a"), 1);
             return true;
         },
         PanelTabKind::preview},
        {"a citation of a source",
         [&](const Size&) {
             clickInChat(inChat<SourceLink>());
             return true;
         },
         PanelTabKind::source},
        {"the sidebar's library",
         [&](const Size& s) {
             // With the sidebar hidden there is no library row to click, so the round is skipped.
             if (!s.sidebar)
                 return false;
             if (!column(s)) {
                 // The sidebar over the main area, where it has no column.
                 clickInChat(shell()->findChild<ChatHeader*>()->sidebarButton());
                 // The drawer must be built and standing still; a row that is still sliding could
                 // have moved away from the point where the click lands.
                 EXPECT_TRUE(waitUntil([&] {
                     SidebarDrawer* drawer = shell()->sidebarDrawer();
                     return drawer && drawer->isOpen() && drawer->slide()->child() && !drawer->slide()->isSliding();
                 }));
                 settle();
                 QWidget* row = shell()->sidebarDrawer()->findChild<QWidget*>(QStringLiteral("NavLibrary"));
                 row = row ? row->findChild<QWidget*>(QStringLiteral("RowSurface")) : nullptr;
                 EXPECT_TRUE(row);
                 if (row)
                     QTest::mouseClick(row, Qt::LeftButton, {}, row->rect().center());
                 return true;
             }
             QWidget* row = shell()->sidebarSlide()->findChild<QWidget*>(QStringLiteral("NavLibrary"));
             row = row ? row->findChild<QWidget*>(QStringLiteral("RowSurface")) : nullptr;
             EXPECT_TRUE(row);
             if (row)
                 QTest::mouseClick(row, Qt::LeftButton, {}, row->rect().center());
             return true;
         },
         PanelTabKind::library},
        {"the library's shortcut",
         [&](const Size&) {
             press(Qt::Key_T, Qt::ControlModifier);
             return true;
         },
         PanelTabKind::library},
        {"the change card's link to the review (its action)",
         [&](const Size&) {
             AppActions(*container).openReview(QStringLiteral("turn-1"));
             return true;
         },
         PanelTabKind::review},
        {"the review's shortcut",
         [&](const Size&) {
             press(Qt::Key_R, Qt::ControlModifier);
             return true;
         },
         PanelTabKind::review},
        {"the log's shortcut",
         [&](const Size&) {
             press(Qt::Key_QuoteLeft, Qt::ControlModifier);
             return true;
         },
         PanelTabKind::log},
        {"the preview's shortcut",
         [&](const Size&) {
             press(Qt::Key_1, Qt::ControlModifier);
             return true;
         },
         PanelTabKind::preview},
    };
    for (const Size& s : sizes) {
        SCOPED_TRACE(::testing::Message() << s.width << " px, sidebar " << (s.sidebar ? "shown" : "hidden"));
        ASSERT_NO_FATAL_FAILURE(openFrame(s.width, s.sidebar));
        // The program's own verdict is compared with the rule first, since the checks that follow
        // choose between docked and overlay by fits().
        EXPECT_EQ(ui()->panelFits(), fits(s));
        for (const Way& way : ways) {
            SCOPED_TRACE(way.how);
            ASSERT_NO_FATAL_FAILURE(reset());
            // The keyboard in the composer, as after a reply.
            if (auto* field = inChat<QPlainTextEdit>("agent-input"))
                field->setFocus(Qt::OtherFocusReason);
            // A way that is not there at this size leaves nothing to check, so the loop goes on to
            // the next one.
            if (!way.ask(s))
                continue;
            ASSERT_NO_FATAL_FAILURE(expectShown(s, way.kind));
            if (!fits(s)) {
                // Matters most for the library row in the drawer: the click there opens the panel,
                // and the drawer must give way to it.
                EXPECT_FALSE(shell()->sidebarDrawer() && shell()->sidebarDrawer()->isOpen())
                    << "one thing over the main area at a time";
            }
        }
        // The window is deleted before the next size opens its own, and the fixture's pointers are
        // cleared so that nothing reaches into the deleted frame.
        delete frame;
        frame = nullptr;
        gate = nullptr;
    }
}

TEST_F(PanelOverTheChat, EveryWayOfClosingClosesItAndGivesTheFocusBack)
{
    struct Way {
        const char* how;
        std::function<void()> close;
        // The focus goes back to the control that opened the panel.
        bool focusBack;
    };
    const std::vector<Way> ways = {
        {"Escape", [&] { press(Qt::Key_Escape); }, true},
        {"a press on the scrim",
         [&] {
             // Where the chat shows under the scrim, left of the panel.
             QTest::mouseClick(overlay(), Qt::LeftButton, {}, QPoint(10, overlay()->height() / 2));
         },
         true},
        {"the panel toggle's shortcut", [&] { press(Qt::Key_J, Qt::ControlModifier); }, true},
        {"the panel's own hide button",
         [&] {
             QWidget* hide = overlay()->findChild<QWidget*>(QStringLiteral("panelHide"));
             ASSERT_TRUE(hide);
             QTest::mouseClick(hide, Qt::LeftButton, {}, hide->rect().center());
         },
         true},
        {"the close of its last tab",
         [&] {
             // One press is not enough: reset() leaves the preview tab and Ctrl+T adds the
             // library, so tabs are closed until none is active.
             while (thread()->activeTab())
                 press(Qt::Key_W, Qt::ControlModifier);
         },
         true},
        {"the settings", [&] { container->notifier(uiProvider)->show(AppSection::settings); }, false},
        {"another chat", [&] { AppActions(*container).openChat(QStringLiteral("tb")); }, false},
    };
    for (const Size& s : sizes) {
        // Where the panel docks there is no overlay to close.
        if (fits(s))
            continue;
        SCOPED_TRACE(::testing::Message() << s.width << " px, sidebar " << (s.sidebar ? "shown" : "hidden"));
        ASSERT_NO_FATAL_FAILURE(openFrame(s.width, s.sidebar));
        for (const Way& way : ways) {
            SCOPED_TRACE(way.how);
            // The last way leaves the other chat open, and reset() works on the active thread, so
            // the first chat is brought back beforehand.
            AppActions(*container).openChat(QStringLiteral("ta"));
            ASSERT_NO_FATAL_FAILURE(reset());
            auto* field = inChat<QPlainTextEdit>("agent-input");
            ASSERT_TRUE(field);
            field->setFocus(Qt::OtherFocusReason);
            // Kept to compare later: a key meant for the panel must not have typed or deleted
            // anything in the composer.
            const QString draft = field->toPlainText();
            press(Qt::Key_T, Qt::ControlModifier);
            ASSERT_TRUE(waitUntil([&] { return overlayOpen(); }));
            settle();
            // Without this the focus could have stayed in the composer all along, and the check
            // that it came back would prove nothing.
            ASSERT_TRUE(overlay()->isAncestorOf(QApplication::focusWidget())) << "the keyboard is in the panel";
            way.close();
            ASSERT_TRUE(waitUntil([&] { return overlayGone(); })) << "it closes";
            EXPECT_FALSE(ui()->panelOverlay());
            if (way.focusBack) {
                EXPECT_EQ(QApplication::focusWidget(), field) << "the focus is back where it was";
                EXPECT_EQ(field->toPlainText(), draft) << "nothing reached the chat";
            }
            // The overlay must not close by turning into a docked panel, which would have no room
            // at these sizes.
            EXPECT_EQ(shell()->panelSlide()->target(), 0) << "and no panel docked in its place";
        }
        delete frame;
        frame = nullptr;
        gate = nullptr;
    }
}

// Widening the window docks the panel that was over the chat, as panelOpen
// says; narrowing a docked panel out of its room hides it, and asking again
// brings it over the chat; narrowing while it is over the chat keeps it
// there at the rule's width.
TEST_F(PanelOverTheChat, WideningDocksItAndNarrowingKeepsItWhereTheRoomSays)
{
    for (const bool sidebar : {true, false}) {
        SCOPED_TRACE(sidebar ? "with the sidebar" : "without the sidebar");
        // Both narrow sizes lack the room: 1000 less the 260 of the sidebar is 740, and 700 has no
        // sidebar to take off, while 780 is needed. 1480 has room in both cases.
        const Size narrow{sidebar ? 1000 : 700, sidebar};
        const Size wide{1480, sidebar};
        ASSERT_NO_FATAL_FAILURE(openFrame(narrow.width, sidebar));
        ASSERT_NO_FATAL_FAILURE(reset());
        press(Qt::Key_T, Qt::ControlModifier);
        ASSERT_NO_FATAL_FAILURE(expectShown(narrow, PanelTabKind::library));

        window->resize(wide.width, 800);
        ASSERT_TRUE(waitUntil([&] { return overlayGone() && dockedOpen(); })) << "it docks";
        // The flag is set although the panel has so far only been over the chat, and it is what
        // makes the wider window dock it.
        EXPECT_TRUE(ui()->panelOpen());
        ASSERT_NO_FATAL_FAILURE(expectShown(wide, PanelTabKind::library));

        window->resize(narrow.width, 800);
        ASSERT_TRUE(waitUntil([&] { return !dockedOpen(); })) << "out of its room the docked panel hides";
        settle();
        EXPECT_TRUE(overlayGone()) << "and does not come over the chat unasked";
        // The flag stays set while no panel is to be seen, so it does not say whether one is
        // visible. The shortcut that follows must therefore show the panel, not take the set flag
        // as a reason to hide it.
        EXPECT_TRUE(ui()->panelOpen());
        press(Qt::Key_J, Qt::ControlModifier);
        ASSERT_NO_FATAL_FAILURE(expectShown(narrow, PanelTabKind::library));

        // Narrower still while it is over the chat.
        for (const int width : {900, 780, 700, 640}) {
            // Only narrower widths count. With the sidebar that is all four; without it, starting
            // from 700, only 640 is left.
            if (width >= narrow.width)
                continue;
            SCOPED_TRACE(width);
            window->resize(width, 800);
            const Size now{width, sidebar};
            // The overlay has to follow the main region's new size, so the wait is for the two
            // boxes to match. With the sidebar, 900 leaves a main area of 639 and a panel of 591.
            ASSERT_TRUE(waitUntil([&] { return !fits(now) && overlayOpen() && boxOf(overlay()) == boxOf(shell()->mainRegion()); }));
            ASSERT_NO_FATAL_FAILURE(expectShown(now, PanelTabKind::library));
        }
        delete frame;
        frame = nullptr;
        gate = nullptr;
    }
}

// The panel over the chat reads as a named region, and keeps telling the
// service which area the user works in.
TEST_F(PanelOverTheChat, ReadsAsANamedRegionAndMarksItsArea)
{
    ASSERT_NO_FATAL_FAILURE(openFrame(1000));
    ASSERT_NO_FATAL_FAILURE(reset());
    press(Qt::Key_T, Qt::ControlModifier);
    // The region is waited for as well as the overlay, since the accessible interface is asked for
    // on that widget.
    ASSERT_TRUE(waitUntil([&] { return overlayOpen() && shell()->overlayRegion(); }));
    settle();
    QAccessibleInterface* region = QAccessible::queryAccessibleInterface(shell()->overlayRegion());
    ASSERT_TRUE(region);
    EXPECT_EQ(region->role(), QAccessible::Section);
    EXPECT_EQ(region->text(QAccessible::Name), QStringLiteral("Pannello laterale"));
    QWidget* content = shownPanel()->content();
    // A click near the content's corner is work inside the panel, so the area reported afterwards
    // must be that of the open tab and not of the chat beneath.
    QTest::mouseClick(content, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(DesktopCredentials::instance().area(), "library");
}

} // namespace
} // namespace quillory

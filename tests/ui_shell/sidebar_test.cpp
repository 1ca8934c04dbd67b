/*
 * Checks the sidebar at two levels. The listing tests call sidebarProjects on a workspace made in
 * memory and compare its result as short text lines, with no widgets involved. The widget tests
 * place a sidebar, or a single row surface, in the fixture's window, act on it with clicks, keys
 * and taps, and read the outcome from the workspace state, the UI state and the rows. Rows and
 * sections are looked up again after a change instead of being kept, and a restart goes through
 * the data folder, so what survives it was really saved.
 */
#include "shell_fixture.h"

#include "features/workspace/ui_notifier.h"
#include "features/workspace/workspace_state.h"
#include "ui/app_actions/confirm_delete_dialog.h"
#include "ui/common/color_role.h"
#include "ui/common/elided_label.h"
#include "ui/common/prompt_for_text.h"
#include "ui/common/toolbar_button.h"
#include "ui/sidebar/agent_status.h"
#include "ui/sidebar/app_sidebar.h"
#include "ui/sidebar/update_button.h"
#include "ui/sidebar/chat_row.h"
#include "ui/sidebar/nav_row.h"
#include "ui/sidebar/project_row.h"
#include "ui/sidebar/row_surface.h"
#include "ui/sidebar/sidebar_projects.h"

#include <QAccessible>
#include <QLineEdit>
#include <QScreen>
#include <QPushButton>

namespace quillory {
namespace {

using testing::awaitTask;
using testing::makeThread;
using testing::waitUntil;

// Project p1 with `count` chats t0.. (t0 the most recent), project p2 with
// none, and a chat of a project that does not exist.
WorkspaceStatePtr listingWorkspace(int count, std::optional<QString> active = std::nullopt)
{
    StoredWorkspace w;
    w.projects = {std::make_shared<const Project>(QStringLiteral("p1"), QStringLiteral("Studio")),
                  std::make_shared<const Project>(QStringLiteral("p2"), QStringLiteral("Vuoto"))};
    // Even chats are titled "Contratto" and odd ones "Parere", which gives the filter cases
    // something to tell apart. The last number falls by 1'000'000 per chat, so t0 has the highest
    // and the listing order is t0, t1, t2 and so on.
    for (int i = 0; i < count; ++i) {
        const QString id = QStringLiteral("t%1").arg(i);
        const QString title = i % 2 ? QStringLiteral("Parere %1").arg(i) : QStringLiteral("Contratto %1").arg(i);
        w.threads.append({id, makeThread(id, QStringLiteral("p1"), title, std::nullopt, 1'700'000'000'000'000,
                                        1'700'000'100'000'000 - std::int64_t(i) * 1'000'000)});
    }
    // Its project is not in the list, so no expected result below contains it. A listing that let
    // it through would fail the comparison.
    w.threads.append({QStringLiteral("lost"), makeThread(QStringLiteral("lost"), QStringLiteral("gone"), QStringLiteral("Contratto perso"))});
    w.activeThreadId = active;
    return WorkspaceState::fromStored(w);
}

// One line per listed project: its id, "collapsed", the chat ids, and the
// small print.
QStringList listed(const QList<SidebarProject>& projects)
{
    QStringList out;
    for (const SidebarProject& p : projects) {
        QStringList parts{p.project->id()};
        if (p.collapsed)
            parts << QStringLiteral("collapsed");
        QStringList ids;
        for (const ChatThreadPtr& t : p.threads)
            ids << t->id();
        // Added even when there are no chats, so an empty project shows two spaces in a row: "p2",
        // an empty list and "no chats" join to "p2  no chats".
        parts << ids.join(u',');
        if (p.noChats)
            parts << QStringLiteral("no chats");
        // Three outcomes: no value means there is nothing to expand and adds no text, false gives
        // "show more" and true gives "show less".
        if (p.showingAll)
            parts << (*p.showingAll ? QStringLiteral("show less") : QStringLiteral("show more"));
        out << parts.join(u' ');
    }
    return out;
}

TEST(SidebarListing, ListsEachProjectAsTheFilterAndTheUserAsk)
{
    // The listing holds what the user has asked for: the query, the collapsed projects and those
    // listed in full. An empty one stands for an untouched sidebar.
    struct Case {
        const char* what;
        int chats;
        std::optional<QString> active;
        SidebarListing listing;
        QStringList expected;
    };
    // Five chats are listed before the rest are held back. With seven chats and t6 open, the
    // result is t0 to t4 plus t6, and only t5 stays behind "show more". A collapsed project still
    // carries its chat ids here, since hiding the rows is left to the widgets. The query "parere"
    // finds the titles starting with "Parere", so case is ignored, and "o 2" matches across the
    // space in "Contratto 2".
    const Case cases[] = {
        {"exactly five: no show more", 5, {}, {}, {"p1 t0,t1,t2,t3,t4", "p2  no chats"}},
        {"six: five and show more", 6, {}, {}, {"p1 t0,t1,t2,t3,t4 show more", "p2  no chats"}},
        {"listed in full: show less", 6, {}, {.listedInFull = {"p1"}}, {"p1 t0,t1,t2,t3,t4,t5 show less", "p2  no chats"}},
        {"the open chat as an extra row", 7, QStringLiteral("t6"), {},
         {"p1 t0,t1,t2,t3,t4,t6 show more", "p2  no chats"}},
        {"collapsed", 2, {}, {.collapsed = {"p1"}}, {"p1 collapsed t0,t1", "p2  no chats"}},
        {"a filter: matching chats only, no empty projects, never collapsed", 8, {},
         {.query = "parere", .collapsed = {"p1"}}, {"p1 t1,t3,t5,t7"}},
        {"a filter is a plain substring", 3, {}, {.query = "o 2"}, {"p1 t2"}},
        {"a filter that matches nothing", 3, {}, {.query = "zzz"}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(listed(sidebarProjects(*listingWorkspace(c.chats, c.active), c.listing)), c.expected);
    }
}

class SidebarTest : public testing::ShellFixture {
protected:
    // Makes a new container each time, so a sidebar from an earlier call has to be deleted first,
    // as restart does.
    AppSidebar* openSidebar()
    {
        makeContainer();
        container->read(workspaceProvider);
        sidebar = place(new AppSidebar(*container));
        return sidebar;
    }
    // Closes the sidebar and the container, then opens both again over the
    // same data folder.
    AppSidebar* restart()
    {
        // Writes pending changes out before the container is replaced; what had not reached the
        // data folder would be missing after the reopening.
        EXPECT_TRUE(AppActions(*container).saveNow());
        // The sidebar was built on the container that openSidebar is about to drop, so it has to
        // go first.
        delete sidebar;
        sidebar = nullptr;
        return openSidebar();
    }
    // Searches the rows that exist right now. The result is null for a chat without a row, for
    // instance in a collapsed project or when a filter leaves it out, so callers that are unsure
    // assert it first.
    ChatRow* rowOf(const QString& threadId)
    {
        for (ProjectSection* s : sidebar->sections())
            for (ChatRow* r : s->chatRows())
                if (r->thread()->id() == threadId)
                    return r;
        return nullptr;
    }
    // Reads the current state at each call. A state kept from before an action would not show what
    // the action changed.
    WorkspaceStatePtr ws() { return container->read(workspaceProvider); }

    AppSidebar* sidebar = nullptr;
};

TEST_F(SidebarTest, ItsActionsChangeTheWorkspaceAndSurviveARestart)
{
    openSidebar();
    // A new project, then a new chat in it.
    QTest::mouseClick(sidebar->newProjectButton(), Qt::LeftButton);
    auto prompt = openDialog<PromptDialog>();
    ASSERT_TRUE(prompt);
    EXPECT_EQ(prompt->confirmButton()->text(), "Crea");
    EXPECT_TRUE(prompt->field()->placeholderText().startsWith("es. "));
    // The blanks around the name are deliberate: the project must come out as "Acme".
    QTest::keyClicks(prompt->field(), QStringLiteral("  Acme  "));
    QTest::mouseClick(prompt->confirmButton(), Qt::LeftButton);
    // The sample workspace has two projects, so three means that the new one has arrived. It is
    // expected at the end of the list.
    ASSERT_TRUE(waitUntil([&] { return ws()->projects().size() == 3; }));
    const ProjectPtr acme = ws()->projects().last();
    EXPECT_EQ(acme->name(), "Acme");
    // Creating a project also leads to the new-chat screen for it: the project is preselected, no
    // chat is open and the new-chat row is marked.
    EXPECT_EQ(container->read(uiProvider)->newChatProjectId(), acme->id());
    EXPECT_FALSE(ws()->activeThreadId());
    EXPECT_TRUE(sidebar->newChatRow()->surface()->isSelected());

    // Rename a chat through its menu's command.
    ChatRow* row = rowOf(QStringLiteral("tb"));
    ASSERT_TRUE(row);
    // Calls the command directly, without opening the menu it normally sits in.
    row->rename();
    prompt = openDialog<PromptDialog>();
    ASSERT_TRUE(prompt);
    EXPECT_EQ(prompt->field()->text(), "B");
    // The prompt comes filled with the old title, so it is emptied before typing. This time Return
    // confirms instead of the button, which covers the second way of accepting.
    prompt->field()->clear();
    QTest::keyClicks(prompt->field(), QStringLiteral("Parere sul contratto"));
    QTest::keyClick(prompt->field(), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return ws()->threads().value("tb")->title() == "Parere sul contratto"; }));

    // A blank rename keeps the title.
    rowOf(QStringLiteral("tb"))->rename();
    prompt = openDialog<PromptDialog>();
    prompt->field()->setText(QStringLiteral("   "));
    QTest::mouseClick(prompt->confirmButton(), Qt::LeftButton);
    // Nothing is asserted on the wait; it only makes sure the prompt has finished before the title
    // is read.
    waitUntil([&] { return !prompt || !prompt->isVisible(); });
    EXPECT_EQ(ws()->threads().value("tb")->title(), "Parere sul contratto");

    // Deleting asks first: cancelled, nothing goes; confirmed, the chat goes.
    for (bool confirm : {false, true}) {
        SCOPED_TRACE(confirm);
        rowOf(QStringLiteral("tn"))->remove();
        auto confirmation = openDialog<ConfirmDeleteDialog>("ConfirmDeleteDialog");
        ASSERT_TRUE(confirmation);
        QTest::mouseClick(confirm ? confirmation->deleteButton() : confirmation->cancelButton(), Qt::LeftButton);
        EXPECT_TRUE(waitUntil([&] { return !confirmation || !confirmation->isVisible(); }));
        // The same expression serves both rounds: after cancelling, the chat must be present (true
        // != false), and after confirming it must be gone (false != true).
        EXPECT_TRUE(waitUntil([&] { return ws()->threads().contains("tn") != confirm; }));
    }

    // Everything below is read through a new container and a new sidebar, first from the state and
    // then from the rows themselves. The three sections include Acme, which has no chats but is
    // still listed.
    restart();
    ASSERT_EQ(ws()->projects().size(), 3);
    EXPECT_EQ(ws()->projects().last()->name(), "Acme");
    EXPECT_EQ(ws()->threads().value("tb")->title(), "Parere sul contratto");
    EXPECT_FALSE(ws()->threads().contains("tn"));
    ASSERT_TRUE(rowOf(QStringLiteral("tb")));
    EXPECT_EQ(rowOf(QStringLiteral("tb"))->title()->text(), "Parere sul contratto");
    EXPECT_EQ(sidebar->sections().size(), 3);
}

TEST_F(SidebarTest, TheNavigationRowsAndTheFooterDoWhatTheySay)
{
    openSidebar();
    EXPECT_EQ(sidebar->newChatRow()->label()->text(), "Nuova conversazione");
    EXPECT_EQ(sidebar->searchRow()->label()->text(), "Cerca nelle conversazioni");
    EXPECT_EQ(sidebar->newDocumentRow()->label()->text(), "Nuovo documento");
    EXPECT_EQ(sidebar->libraryRow()->label()->text(), "Libreria");
    // Compares the first four words only, so whatever follows them in the tooltip does not matter
    // here.
    EXPECT_EQ(sidebar->hideButton()->toolTip().section(u' ', 0, 3), "Nascondi la barra laterale");

    // Library opens a library tab in the active chat; it is disabled without one.
    sidebar->libraryRow()->surface()->tap();
    ASSERT_TRUE(ws()->activeThread()->activeTab());
    EXPECT_EQ(ws()->activeThread()->activeTab()->kind, PanelTabKind::library);
    // Going to the new-chat screen closes the active chat, which takes away the library row's
    // action and moves the selection mark to the new-chat row. Tapping a chat below reverses all
    // of this.
    sidebar->newChatRow()->surface()->tap();
    EXPECT_FALSE(ws()->activeThreadId());
    EXPECT_FALSE(sidebar->libraryRow()->surface()->hasTap());
    EXPECT_TRUE(sidebar->newChatRow()->surface()->isSelected());
    rowOf(QStringLiteral("tb"))->surface()->tap();
    EXPECT_EQ(ws()->activeThreadId(), "tb");
    EXPECT_TRUE(sidebar->libraryRow()->surface()->hasTap());
    EXPECT_TRUE(rowOf(QStringLiteral("tb"))->surface()->isSelected());
    EXPECT_FALSE(sidebar->newChatRow()->surface()->isSelected());

    // The filter: shown, focused, and emptied when hidden.
    sidebar->searchRow()->surface()->tap();
    ASSERT_TRUE(sidebar->isFilterShown());
    EXPECT_TRUE(waitUntil([&] { return sidebar->filterField()->hasFocus(); }));
    EXPECT_EQ(sidebar->filterField()->placeholderText(), "Filtra le conversazioni");
    QTest::keyClicks(sidebar->filterField(), QStringLiteral("N"));
    EXPECT_EQ(sidebar->sections().size(), 1) << "only the project with a matching chat";
    // Hiding the filter has to clear its text as well. Otherwise the list would stay shortened
    // with no field on screen to explain why, and the second section would not come back.
    sidebar->searchRow()->surface()->tap();
    EXPECT_FALSE(sidebar->isFilterShown());
    EXPECT_EQ(sidebar->filterField()->text(), QString());
    EXPECT_EQ(sidebar->sections().size(), 2);

    // Settings, then hiding the sidebar.
    QTest::mouseClick(sidebar->settingsButton(), Qt::LeftButton);
    EXPECT_EQ(container->read(uiProvider)->section(), AppSection::settings);
    EXPECT_TRUE(sidebar->settingsButton()->isSelected());
    // Only the stored UI state is checked, because here the sidebar stands alone in the window,
    // without the shell around it.
    QTest::mouseClick(sidebar->hideButton(), Qt::LeftButton);
    EXPECT_FALSE(container->read(uiProvider)->sidebarOpen());
}

// Without an open chat (the new-chat screen) "Libreria" is disabled alike
// for the eye, the keyboard and a screen reader; with one it acts for all.
TEST_F(SidebarTest, LibraryIsDisabledForEveryoneWithoutAnOpenChat)
{
    openSidebar();
    RowSurface* library = sidebar->libraryRow()->surface();
    RowSurface* newDocument = sidebar->newDocumentRow()->surface();
    // The same row as seen in five ways: by Qt, by the Tab key, by a screen reader's state, by the
    // actions offered to that reader, and by the colour of its label.
    struct Look {
        bool enabled;
        bool tabStop;
        bool readerDisabled;
        bool presses;
        bool muted;
    };
    // Takes the readings afresh on each call. It moves the keyboard focus as a side effect: to
    // learn whether the row is a tab stop, it focuses the row before it and presses Tab, and a
    // disabled row is skipped.
    auto look = [&] {
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(library);
        QAccessibleActionInterface* actions = a->actionInterface();
        newDocument->setFocus(Qt::TabFocusReason);
        QTest::keyClick(newDocument, Qt::Key_Tab);
        const ElidedLabel* label = sidebar->libraryRow()->label();
        return Look{library->isEnabled(), QApplication::focusWidget() == library, bool(a->state().disabled),
                    actions && actions->actionNames().contains(QAccessibleActionInterface::pressAction()),
                    label->tint() == Tint(ColorRole::muted)};
    };
    // With acts true, the row must be enabled, reachable and pressable, and neither disabled for
    // the reader nor muted. With acts false, all five turn round, so one reading out of step is
    // enough to fail.
    auto shows = [](const Look& l, bool acts) {
        return l.enabled == acts && l.tabStop == acts && l.readerDisabled == !acts && l.presses == acts
               && l.muted == !acts;
    };

    ASSERT_TRUE(ws()->activeThreadId());
    EXPECT_TRUE(shows(look(), true));

    sidebar->newChatRow()->surface()->tap();
    ASSERT_FALSE(ws()->activeThreadId());
    EXPECT_TRUE(shows(look(), false));
    // A tap, Space or the reader's press does nothing; the hint still shows on hover.
    library->tap();
    QTest::keyClick(library, Qt::Key_Space);
    EXPECT_FALSE(ws()->activeThreadId());
    // The event is sent by hand, so the hover does not depend on where the real pointer is.
    QEnterEvent enter(QPointF(4, 4), QPointF(4, 4), QPointF(4, 4));
    QApplication::sendEvent(library, &enter);
    EXPECT_TRUE(sidebar->libraryRow()->hint()->isVisibleTo(sidebar));

    rowOf(QStringLiteral("tb"))->surface()->tap();
    EXPECT_TRUE(shows(look(), true));
}

TEST_F(SidebarTest, ProjectsCollapseAndOpenNewChats)
{
    openSidebar();
    ProjectSection* studio = sidebar->sections().first();
    EXPECT_EQ(studio->row()->name()->text(), "Studio");
    EXPECT_EQ(studio->chatRows().size(), 2);
    studio->row()->surface()->tap();
    // The section is fetched again after the tap, as the sidebar may have rebuilt its sections and
    // the earlier pointer could be stale.
    EXPECT_TRUE(sidebar->sections().first()->chatRows().isEmpty());
    sidebar->sections().first()->row()->surface()->tap();
    EXPECT_EQ(sidebar->sections().first()->chatRows().size(), 2);
    ToolbarButton* newChat = sidebar->sections().last()->row()->newChatButton();
    EXPECT_EQ(newChat->toolTip(), "Nuova conversazione in Cause");
    // The button opens the new-chat screen with the second project chosen. No chat becomes active
    // by that alone.
    newChat->click();
    EXPECT_EQ(container->read(uiProvider)->newChatProjectId(), "p2");
    EXPECT_FALSE(ws()->activeThreadId());
}

// Where a widget paints its text, from the sidebar's left edge: the first
// column with ink.
int inkLeftIn(const QWidget* sidebar, QWidget* w)
{
    // Rendering onto a transparent image without the window background leaves only what the widget
    // itself draws, so any pixel with enough alpha is ink. Columns are scanned from the left, and
    // the threshold of 60 out of 255 passes over the faint edge of smoothed letters.
    QImage image(w->size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    w->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    for (int x = 0; x < image.width(); ++x)
        for (int y = 0; y < image.height(); ++y)
            if (qAlpha(image.pixel(x, y)) > 60)
                return w->mapTo(sidebar, QPoint(x, 0)).x();
    // No ink at all. Callers have to rule this value out before comparing two positions.
    return -1;
}

TEST_F(SidebarTest, NoChatsIsIndentedLikeTheChatTitles)
{
    openSidebar();
    // A new project has no chats and is listed last, which is how the section is found below.
    container->notifier(workspaceProvider)->createProject(QStringLiteral("Cantiere Verdi"));
    QCoreApplication::processEvents();
    ProjectSection* empty = sidebar->sections().last();
    ASSERT_TRUE(empty->noChats()->isVisibleTo(sidebar));
    ChatRow* chat = sidebar->sections().first()->chatRows().first();
    const int title = inkLeftIn(sidebar, chat->title());
    const int none = inkLeftIn(sidebar, empty->noChats());
    // Rules out the -1 of a title without ink; if both widgets drew nothing, the two results would
    // otherwise match.
    ASSERT_GT(title, 0);
    // The texts begin with different letters, whose ink need not start at exactly the same column.
    // A title starting at 40 would accept anything from 38 to 42.
    EXPECT_NEAR(none, title, 2) << "\"Nessuna conversazione\" starts where the chat titles do";
    EXPECT_EQ(empty->noChats()->height(), empty->noChats()->sizeHint().height())
        << "its margins above and below are part of its height";
}

TEST_F(SidebarTest, ARowsSelectionMarkFollowsItAtOnceEvenWhenItsFadeHasNotMovedYet)
{
    // A bare surface placed straight in the window, so no sidebar rebuild can repaint it and hide
    // a missing update.
    auto* surface = place(new RowSurface(12));
    surface->setFixedHeight(36);
    QCoreApplication::processEvents();
    // What the window shows at the mark's place, the middle of the bar.
    auto markShown = [&](bool settle = true) {
        if (settle)
            QCoreApplication::processEvents();
        const QPoint at = surface->mapTo(window.get(), QPoint(RowSurface::barWidth / 2, surface->height() / 2));
        const QImage shown = window->screen()->grabWindow(window->winId(), at.x(), at.y(), 1, 1).toImage();
        return shown.pixelColor(0, 0) == colorOf(ColorRole::primary);
    };
    ASSERT_FALSE(markShown());
    // Selected and painted before the fade's first step, then let go at
    // once: the fade goes from nothing to nothing and changes no value.
    surface->setSelected(true);
    // Paints immediately, whereas an update would wait for the event loop and let the fade take
    // its first step.
    surface->repaint();
    ASSERT_TRUE(markShown(false));
    surface->setSelected(false);
    // Events are processed here, so a repaint requested by the deselection gets its turn. If
    // repaints came only from the fade's value changing, the old mark would still be on screen.
    EXPECT_FALSE(markShown());
    surface->setSelected(true);
    EXPECT_TRUE(markShown());
}

TEST_F(SidebarTest, TheFooterTellsWhetherTheAgentIsReady)
{
    // No key stored: the client cannot work.
    openSidebar();
    EXPECT_EQ(sidebar->agentStatus()->label()->text(), "Agente non collegato");
    EXPECT_EQ(sidebar->agentStatus()->dot(), AgentStatus::Dot::unavailable);
    delete sidebar;
    // The key is stored between the two sidebars, so the second one is built over a container that
    // starts with it.
    storeGoodKey();
    openSidebar();
    EXPECT_EQ(sidebar->agentStatus()->label()->text(), "Agente pronto");
    EXPECT_EQ(sidebar->agentStatus()->dot(), AgentStatus::Dot::ready);
    // Nothing on offer: the update entry above the footer takes no room.
    ASSERT_TRUE(sidebar->updateButton());
    EXPECT_FALSE(sidebar->updateButton()->isVisible());
    // The parent is checked too, since a button that was never put into the sidebar would also
    // count as not visible.
    EXPECT_EQ(sidebar->updateButton()->parentWidget(), sidebar);
}

} // namespace
} // namespace quillory

/*
 * Drives the view state through its notifier and compares what the state, the workspace and the
 * preferences file hold afterwards. The fixture class works on the file directly, so a test can
 * place bytes before the start or read what a theme change wrote. The room cases and the theme
 * cases each begin with a new container, while the steps of the single-field test share one and
 * build on each other.
 */
#include "features/workspace/review/review_turn_notifier.h"
#include "features/workspace/ui_notifier.h"
#include "workspace_fixture.h"

#include <functional>

namespace quillory::testing {
namespace {

class ViewState : public WorkspaceFixture {
protected:
    QString preferencesPath() const { return QDir(temp.filePath("data")).filePath(LocalStore::preferencesName); }
    void putPreferences(const QByteArray& bytes) const
    {
        // A test may put the file there before anything has made the data folder, and opening a
        // file for writing does not create its folder.
        QDir().mkpath(temp.filePath("data"));
        QFile f(preferencesPath());
        // A failed assertion returns from this helper only; the calling test goes on, with the
        // failure recorded.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }
    QByteArray preferencesBytes() const
    {
        QFile f(preferencesPath());
        // A missing file reads as empty bytes, which is how a test sees that nothing was written.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // Looked up in the current container at each call, because tests replace the container midway;
    // a reference kept across container.reset() would belong to the old one.
    UiNotifier& ui() { return *container->notifier(uiProvider); }
    UiStatePtr uiState() { return container->read(uiProvider); }
    // The file's bytes for these preferences: the envelope's version, then
    // the payload's keys in their order, compact.
    static QByteArray fileOf(const Preferences& preferences)
    {
        // The payload's own opening brace is cut off, as the prefix already has one:
        // {"themeMode":"dark","locale":"it"} becomes
        // {"version":1,"themeMode":"dark","locale":"it"}. This needs a payload with at least one
        // key, or the comma would be left hanging.
        return QByteArray(R"({"version":1,)") + json::dumpBytes(preferences.toJson()).mid(1);
    }
};

TEST_F(ViewState, TheThemeModeIsReadFromThePreferences)
{
    // Wrong capitals, a number, a missing key and text that is not JSON all fall back to system,
    // and the stored "en" still gives the locale "it". The empty bytes of the last case stand for
    // no file at all.
    const std::vector<std::pair<QByteArray, ThemeMode>> cases = {
        {R"({"version":1,"themeMode":"dark","locale":"it"})", ThemeMode::dark},
        {R"({"version":1,"themeMode":"light"})", ThemeMode::light},
        {R"({"version":1,"themeMode":"Dark"})", ThemeMode::system},
        {R"({"version":1,"themeMode":3})", ThemeMode::system},
        {R"({"version":1,"locale":"en"})", ThemeMode::system},
        {"{not json", ThemeMode::system},
        {{}, ThemeMode::system},
    };
    for (const auto& [bytes, mode] : cases) {
        SCOPED_TRACE(bytes.toStdString());
        // The old container goes before the file is replaced, so the state of the case before
        // cannot answer for this one; the next start has to read the file again.
        container.reset();
        QFile::remove(preferencesPath());
        if (!bytes.isEmpty())
            putPreferences(bytes);
        start(sample(), true);
        EXPECT_EQ(uiState()->preferences().themeMode, mode);
        EXPECT_EQ(uiState()->preferences().locale, QStringLiteral("it"));
        // The section and the panel width are not in the file, so they have the same starting
        // values whatever it holds.
        EXPECT_EQ(uiState()->section(), AppSection::chat);
        EXPECT_EQ(uiState()->panelWidth(), 600);
    }
}

TEST_F(ViewState, AThemeChangeWritesThePreferencesByteForByte)
{
    start(sample(), true);
    ui().resizePanel(20);
    ui().toggleSidebar();
    ui().togglePanel();
    ui().setEditorMode(EditorMode::edit);
    // Four changes to the view have been made by now, and the file still does not exist.
    EXPECT_TRUE(preferencesBytes().isEmpty()) << "only a theme change writes";

    ui().setThemeMode(ThemeMode::dark);
    EXPECT_EQ(preferencesBytes(), fileOf({.themeMode = ThemeMode::dark}));

    // From system, the toggle flips what is shown.
    ui().setThemeMode(ThemeMode::system);
    // The argument is the brightness now on screen, needed because system alone does not say which
    // one is shown. Dark on screen therefore becomes an explicit light.
    ui().toggleTheme(Brightness::dark);
    EXPECT_EQ(uiState()->preferences().themeMode, ThemeMode::light);
    EXPECT_EQ(preferencesBytes(), fileOf({.themeMode = ThemeMode::light}));
    ui().toggleTheme(Brightness::light);
    EXPECT_EQ(uiState()->preferences().themeMode, ThemeMode::dark);

    // A second container over the same folder shows that the last toggle reached the disk and is
    // read back, not just held in memory.
    container.reset();
    start(sample(), true);
    EXPECT_EQ(uiState()->preferences().themeMode, ThemeMode::dark);
}

// The sidebar toggle follows the room the shell reports: with room for the
// sidebar's column it shows or hides the column, without it it opens or
// closes the sidebar over the main area, which a choice or a window that got
// room closes. Where the panel has no room beside the chat, asking for it
// (the toggle, a tab opened) brings it over the main area instead; a choice
// that leaves the chat, the toggle again or room beside the chat closes it
// there, and panelOpen is what a window with room shows. Only one of the two
// stands over the main area at a time. The agent's own reveal covers nothing.
TEST_F(ViewState, TheTogglesFollowTheRoomTheWindowHas)
{
    // The defaults mean room for everything: in this room the toggles hide the column or the
    // docked panel and put nothing over the main area.
    const WindowRoom wide;
    const WindowRoom narrow{.sidebar = false, .panelBesideSidebar = false, .panelAlone = false};
    // The panel fits only while the sidebar's column is hidden, so here a sidebar toggle also
    // decides whether the panel docks. With the panel over the chat, hiding the column leaves
    // sidebarOpen false, panelOpen true and panelOverlay false.
    const WindowRoom medium{.sidebar = true, .panelBesideSidebar = false, .panelAlone = true};
    struct Case {
        const char* what;
        WindowRoom room;
        std::function<void(UiNotifier&)> act;
        bool sidebarOpen;
        bool drawer;
        bool panelOpen;
        // Has a default so that cases which end with nothing over the chat can leave it out.
        bool panelOverlay = false;
    };
    // The values after each action are sidebarOpen, drawer, panelOpen and panelOverlay. In the
    // narrow room sidebarOpen stays true throughout, since the toggle there moves only the drawer
    // and the column's own choice waits for a wider window.
    const Case cases[] = {
        {"wide: the column hides", wide, [](UiNotifier& u) { u.toggleSidebar(); }, false, false, true},
        {"narrow: the sidebar comes over the main area", narrow, [](UiNotifier& u) { u.toggleSidebar(); }, true, true, true},
        {"narrow: and goes again", narrow, [](UiNotifier& u) { u.toggleSidebar(); u.toggleSidebar(); }, true, false, true},
        {"narrow: a chat chosen closes it", narrow,
         [](UiNotifier& u) { u.toggleSidebar(); u.openThread(QStringLiteral("t2")); }, true, false, true},
        {"narrow: a new chat closes it", narrow, [](UiNotifier& u) { u.toggleSidebar(); u.newChat(); }, true, false, true},
        {"narrow: the settings close it", narrow,
         [](UiNotifier& u) { u.toggleSidebar(); u.show(AppSection::settings); }, true, false, true},
        {"narrow: room for the column closes it", narrow,
         [wide](UiNotifier& u) { u.toggleSidebar(); u.setWindowRoom(wide); }, true, false, true},
        {"narrow: closed on request", narrow, [](UiNotifier& u) { u.toggleSidebar(); u.closeSidebarDrawer(); }, true, false, true},
        {"narrow: the panel toggle brings the panel over the chat", narrow, [](UiNotifier& u) { u.togglePanel(); },
         true, false, true, true},
        {"narrow: the panel toggle again takes it away", narrow, [](UiNotifier& u) { u.togglePanel(); u.togglePanel(); },
         true, false, true, false},
        {"narrow: a panel hidden before comes over the chat, and opens", narrow,
         [wide](UiNotifier& u) {
             // The wide room comes first so that the toggle really hides the docked panel and
             // panelOpen turns false. The toggle in the narrow room then has to set both panelOpen
             // and panelOverlay; in the other narrow cases panelOpen was true from the start.
             u.setWindowRoom(wide);
             u.togglePanel();
             u.setWindowRoom(WindowRoom{.sidebar = false, .panelBesideSidebar = false, .panelAlone = false});
             u.togglePanel();
         },
         true, false, true, true},
        {"narrow: a tab asked for comes over the chat", narrow, [](UiNotifier& u) { u.showPanel(); }, true, false, true, true},
        {"narrow: the agent's reveal covers nothing", narrow, [](UiNotifier& u) { u.openPanelBeside(); }, true, false, true,
         false},
        {"narrow: closed on request, panelOpen kept", narrow, [](UiNotifier& u) { u.showPanel(); u.closePanelOverlay(); },
         true, false, true, false},
        {"narrow: the settings close the panel over the chat", narrow,
         [](UiNotifier& u) { u.showPanel(); u.show(AppSection::settings); }, true, false, true, false},
        {"narrow: the chat section again keeps it", narrow, [](UiNotifier& u) { u.showPanel(); u.show(AppSection::chat); },
         true, false, true, true},
        {"narrow: a new chat closes it", narrow, [](UiNotifier& u) { u.showPanel(); u.newChat(); }, true, false, true, false},
        {"narrow: room beside the chat docks it", narrow, [wide](UiNotifier& u) { u.showPanel(); u.setWindowRoom(wide); },
         true, false, true, false},
        {"narrow: the sidebar over the main area closes the panel there", narrow,
         [](UiNotifier& u) { u.showPanel(); u.toggleSidebar(); }, true, true, true, false},
        {"narrow: the panel over the main area closes the sidebar there", narrow,
         [](UiNotifier& u) { u.toggleSidebar(); u.showPanel(); }, true, false, true, true},
        {"medium: over the chat beside the sidebar", medium, [](UiNotifier& u) { u.togglePanel(); }, true, false, true, true},
        {"medium: hiding the sidebar makes room and docks it", medium,
         [](UiNotifier& u) { u.togglePanel(); u.toggleSidebar(); }, false, false, true, false},
        {"medium: without the sidebar there is room", medium,
         [](UiNotifier& u) { u.toggleSidebar(); u.togglePanel(); }, false, false, false},
        {"wide: the panel hides", wide, [](UiNotifier& u) { u.togglePanel(); }, true, false, false},
        {"wide: a tab asked for docks it", wide, [](UiNotifier& u) { u.togglePanel(); u.showPanel(); }, true, false, true,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case needs the starting values again, with the sidebar and panel open and nothing
        // over the main area; otherwise one case's toggles would turn the next one's around.
        container.reset();
        start(sample(), true);
        // The room has to be reported before the action, as the same toggle does different things
        // in different rooms.
        ui().setWindowRoom(c.room);
        c.act(ui());
        EXPECT_EQ(uiState()->sidebarOpen(), c.sidebarOpen);
        EXPECT_EQ(uiState()->sidebarDrawer(), c.drawer);
        EXPECT_EQ(uiState()->panelOpen(), c.panelOpen);
        EXPECT_EQ(uiState()->panelOverlay(), c.panelOverlay);
        // What is visible follows from one flag or the other, depending on the fit. In the narrow
        // room with the overlay closed, panelOpen is true but the panel is not shown; in the
        // medium room with the column hidden, panelOpen alone decides.
        EXPECT_EQ(uiState()->panelShown(), uiState()->panelFits() ? c.panelOpen : c.panelOverlay);
    }
}

TEST_F(ViewState, AFailedPreferencesWriteKeepsTheThemeAndTellsTheStore)
{
    start(sample(), true);
    container->read(uiProvider); // reads the preferences before the blocker exists
    // A folder where the file should be: the rename over it fails.
    ASSERT_TRUE(QDir().mkpath(QDir(preferencesPath()).filePath("blocker")));
    // The state takes the new theme even though the write fails, so the user's choice holds for
    // this session.
    ui().setThemeMode(ThemeMode::dark);
    EXPECT_EQ(uiState()->preferences().themeMode, ThemeMode::dark);
    // The cast gives null for an absent notice or one of another kind, so this checks both that
    // the store has a notice and that it reports a failed save.
    EXPECT_TRUE(std::dynamic_pointer_cast<const SaveFailedNotice>(store->notices().value()));
}

// One operation and what the state holds after it.
struct UiStep {
    const char* what;
    std::function<void(UiNotifier&)> action;
    // Takes both states because the active thread is kept in the workspace state, while the
    // section, the panel and the new-chat project are in the view state.
    std::function<void(const UiState&, const WorkspaceState&)> check;
};

TEST_F(ViewState, OperationsChangeTheirFieldOnly)
{
    start();
    // Order matters, as each step starts from what the one before left. The width goes up to 1100,
    // then 1100 - 1500 = -400 is held at 360, and the last step still expects that 360. New steps
    // belong where they do not disturb these values.
    const std::vector<UiStep> steps = {
        {"widen past the maximum", [](UiNotifier& u) { u.resizePanel(1000); },
         [](const UiState& s, const WorkspaceState&) { EXPECT_EQ(s.panelWidth(), 1100); }},
        {"narrow past the minimum", [](UiNotifier& u) { u.resizePanel(-1500); },
         [](const UiState& s, const WorkspaceState&) { EXPECT_EQ(s.panelWidth(), 360); }},
        {"settings keep the active thread", [](UiNotifier& u) { u.show(AppSection::settings); },
         [](const UiState& s, const WorkspaceState& w) {
             EXPECT_EQ(s.section(), AppSection::settings);
             EXPECT_EQ(w.activeThreadId(), QStringLiteral("ta"));
         }},
        {"an unknown thread keeps the active one but shows the chat",
         [](UiNotifier& u) { u.openThread(QStringLiteral("zz")); },
         [](const UiState& s, const WorkspaceState& w) {
             // The step before left the settings open, so this proves that an unknown id still
             // switches the section even though it selects no thread.
             EXPECT_EQ(s.section(), AppSection::chat);
             EXPECT_EQ(w.activeThreadId(), QStringLiteral("ta"));
         }},
        {"open a thread", [](UiNotifier& u) { u.show(AppSection::settings); u.openThread(QStringLiteral("tb")); },
         [](const UiState& s, const WorkspaceState& w) {
             EXPECT_EQ(s.section(), AppSection::chat);
             EXPECT_EQ(w.activeThreadId(), QStringLiteral("tb"));
         }},
        {"choose a new-chat project", [](UiNotifier& u) { u.setNewChatProject(QStringLiteral("p2")); },
         [](const UiState& s, const WorkspaceState&) { EXPECT_EQ(s.newChatProjectId(), QStringLiteral("p2")); }},
        {"new chat without a project keeps it",
         [](UiNotifier& u) { u.show(AppSection::settings); u.newChat(); },
         [](const UiState& s, const WorkspaceState& w) {
             // The project p2 chosen in the step before survives, because a call without an
             // argument means no new choice. Clearing it takes setNewChatProject with nullopt, as
             // a later step does.
             EXPECT_EQ(s.newChatProjectId(), QStringLiteral("p2"));
             EXPECT_EQ(s.section(), AppSection::chat);
             EXPECT_EQ(w.activeThreadId(), std::nullopt);
         }},
        {"new chat with another project replaces it", [](UiNotifier& u) { u.newChat(QStringLiteral("p1")); },
         [](const UiState& s, const WorkspaceState&) { EXPECT_EQ(s.newChatProjectId(), QStringLiteral("p1")); }},
        {"clear the project", [](UiNotifier& u) { u.setNewChatProject(std::nullopt); },
         [](const UiState& s, const WorkspaceState&) { EXPECT_EQ(s.newChatProjectId(), std::nullopt); }},
        {"hide and show the panel", [](UiNotifier& u) { u.togglePanel(); u.showPanel(); },
         [](const UiState& s, const WorkspaceState&) {
             // The panel is hidden first so that showPanel has something to bring back, and its
             // width must outlast the hiding.
             EXPECT_TRUE(s.panelOpen());
             EXPECT_EQ(s.panelWidth(), 360);
             EXPECT_TRUE(s.sidebarOpen());
         }},
    };
    for (const UiStep& step : steps) {
        SCOPED_TRACE(step.what);
        step.action(ui());
        // Both states are read after the action, so the check sees its result and not a snapshot
        // from before.
        step.check(*uiState(), *state());
    }
}

TEST_F(ViewState, EveryOperationTellsObserversEvenWithTheSameValues)
{
    start();
    int told = 0;
    Subscription sub = container->listen(uiProvider, [&](const UiStatePtr*, const UiStatePtr&) { ++told; });
    ui().showPanel();
    ui().showPanel();
    ui().setEditorMode(EditorMode::preview);
    // The panel is open from the start, so even the first showPanel changes no value, yet each
    // call is counted. Exactly three also means that listening does not itself call the observer.
    EXPECT_EQ(told, 3);
    EXPECT_EQ(toString(EditorMode::preview), QStringLiteral("EditorMode.preview"));
    EXPECT_EQ(toString(AppSection::settings), QStringLiteral("AppSection.settings"));
}

TEST_F(ViewState, TheReviewTurnIsAssignedByItsUsers)
{
    start();
    EXPECT_EQ(container->read(reviewTurnProvider), std::nullopt);
    // The value is empty until someone sets it from outside: the notifier takes the turn's id as
    // given, and a read right afterwards returns it.
    container->notifier(reviewTurnProvider)->setState(QStringLiteral("turn-3"));
    EXPECT_EQ(container->read(reviewTurnProvider), QStringLiteral("turn-3"));
}

} // namespace
} // namespace quillory::testing

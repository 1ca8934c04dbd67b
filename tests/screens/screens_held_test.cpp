// Every screen as the user meets it again: hidden and shown, after a
// restart, after a tab switch and at each width of the side panel, compared
// with a fresh show of the same screen; and every picture checked for
// widgets drawn narrower than they may be and for widgets that paint
// nothing. What is compared is what the window's backing store holds, that
// is what the widgets really painted.
//
// First the gallery's whole screens (their fixtures, in the light theme),
// then the real shell over a data folder with a chat, its side panel and the
// settings, restarted over the same folder.

#include "gallery_fixtures.h"
#include "support/hidden_start.h"
#include "support/paint_log.h"
#include "support/qt_print.h"
#include "support/screen_shot.h"
#include "ui_shell/shell_fixture.h"

#include "core/time/date_time.h"
#include "features/agent/chat/chat_cards.h"
#include "features/agent/chat/chat_transcript.h"
#include "features/agent/session/agent_controller.h"
#include "features/workspace/ui_notifier.h"
#include "features/workspace/viewer/rendered_pdf.h"
#include "ui/common/page_thumbnail.h"
#include "ui/document/image_editor.h"
#include "ui/document/outline_editor.h"
#include "ui/document/page_card.h"
#include "ui/pdf/pdf_page_view.h"
#include "ui/pdf/pdf_preview.h"
#include "ui/panel/side_panel.h"
#include "ui/shell/app_shell.h"
#include "ui/shell/slide.h"

#include <QApplication>
#include <QCursor>
#include <QToolTip>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace quillory {
namespace {

using testing::HiddenStart;
using testing::PaintLog;
using testing::ScreenShot;

// Faults the walk meets that belong to work of others still under way: the
// screen (a gallery fixture, or "shell"; a final '*' takes every screen whose
// name starts so), a part of what the walk reports, and the item that mends
// it. Emptied as that work lands; an entry the walk no longer meets on a
// screen it walked fails too, so that it goes.
struct KnownFault {
    const char* screen;
    const char* fault;
    const char* item;
};
// None now: every screen the walk meets is held to its checks.
const std::vector<KnownFault> knownLayoutFaults;

bool concerns(const KnownFault& k, const QString& screen)
{
    const QString pattern = QString::fromUtf8(k.screen);
    if (pattern.isEmpty())
        return false;
    return pattern.endsWith(QLatin1Char('*')) ? screen.startsWith(pattern.chopped(1)) : screen == pattern;
}

// The faults of one walked screen that no entry of the list explains, and
// the entries of that screen nothing matched.
QStringList unexplained(const QString& screen, const QStringList& found)
{
    QStringList left;
    QSet<const KnownFault*> used;
    for (const QString& line : found) {
        const KnownFault* known = nullptr;
        for (const KnownFault& k : knownLayoutFaults)
            if (concerns(k, screen) && line.contains(QString::fromUtf8(k.fault)))
                known = &k;
        if (known)
            used.insert(known);
        else
            left << line;
    }
    for (const KnownFault& k : knownLayoutFaults)
        if (concerns(k, screen) && !used.contains(&k))
            left << QStringLiteral("%1: the known fault \"%2\" (%3) is gone: take it off the list")
                        .arg(screen, QString::fromUtf8(k.fault), QString::fromUtf8(k.item));
    return left;
}

void expectHeld(const QString& screen, const QStringList& found)
{
    const QStringList left = unexplained(screen, found);
    EXPECT_TRUE(left.isEmpty()) << left.join(QLatin1Char('\n')).toStdString();
}

// What a screen changes on purpose when it is shown again, and why: the
// walk still checks it for faults there, but does not hold it to the fresh
// show.
struct IntendedChange {
    const char* screen;
    const char* when;
    const char* why;
};
const IntendedChange intendedChanges[] = {
    {"new_chat_view-document", "shown again",
     "a new chat left for another view starts again without the document chosen in it"},
};

bool intended(const QString& screen, const QString& when)
{
    return std::any_of(std::begin(intendedChanges), std::end(intendedChanges), [&](const IntendedChange& c) {
        return screen == QLatin1String(c.screen) && when == QLatin1String(c.when);
    });
}

// With QUILLORY_SCREENS_SHOTS=<folder>, the two pictures of every
// difference the walk finds are saved there, for a look.
void keepPictures(const QString& screen, const QString& when, const ScreenShot& fresh, const ScreenShot& other)
{
    const QString folder = qEnvironmentVariable("QUILLORY_SCREENS_SHOTS");
    if (folder.isEmpty())
        return;
    QDir().mkpath(folder);
    QString stem = screen + QLatin1Char('-') + when;
    stem.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9_-]+")), QStringLiteral("_"));
    fresh.picture.save(QDir(folder).filePath(stem + QStringLiteral("-fresh.png")));
    other.picture.save(QDir(folder).filePath(stem + QStringLiteral("-other.png")));
}

// Lines of one walk of a screen.
class Findings {
public:
    explicit Findings(QString screen) : screen_(std::move(screen)) {}
    void add(const QString& when, const QStringList& lines)
    {
        for (const QString& line : lines)
            lines_ << when + QStringLiteral(": ") + line;
    }
    // The differences of another shot of the screen to its fresh one.
    void compare(const QString& when, const ScreenShot& fresh, const ScreenShot& other)
    {
        if (intended(screen_, when))
            return;
        const QStringList lines = fresh.differencesTo(other);
        if (!lines.isEmpty())
            keepPictures(screen_, when, fresh, other);
        add(when, lines);
    }
    const QStringList& lines() const { return lines_; }

private:
    QString screen_;
    QStringList lines_;
};

// As the window system makes a window that shows the active one.
void activate(QWidget* shown)
{
    shown->window()->activateWindow();
    (void)QTest::qWaitForWindowActive(shown->window(), 1000);
}

void settleEvents()
{
    for (int i = 0; i < 4; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
}

// What the view shows once what it renders in the background is in: the
// active document's PDF, the pages of its page views at their size (until
// then a page view stretches the picture it had) and its page thumbnails.
ScreenShot shoot(QWidget* view, const PaintLog& paints, ProviderContainer* state = nullptr)
{
    // The active window, as the user's is while they use it: one that is not
    // paints in the palette's inactive colours.
    activate(view);
    QDeadlineTimer deadline(20000);
    auto rendered = [view, state] {
        if (state && state->exists(renderedPdfProvider) &&
            RenderedPdfView::status(state->read(renderedPdfProvider)) == PreviewStatus::rendering)
            return false;
        for (const PdfPageView* pages : view->findChildren<PdfPageView*>())
            if (pages->isVisible() && !pages->isSettled())
                return false;
        for (const PageThumbnail* thumbnail : view->findChildren<PageThumbnail*>())
            if (thumbnail->isVisible() && thumbnail->state() == PageThumbnail::State::loading)
                return false;
        // The editor builds its cards and their rows in idle turns and
        // decodes pictures on a worker: a loaded machine gives it fewer.
        for (const OutlineEditor* editor : view->findChildren<OutlineEditor*>())
            if (editor->isVisible() && editor->buildsPending())
                return false;
        for (const PageCard* card : view->findChildren<PageCard*>())
            if (card->isVisible() && !card->isComplete())
                return false;
        // Not a class of its own to Qt's casts: found by its C++ type.
        for (const QWidget* widget : view->findChildren<QWidget*>(QStringLiteral("ImageEditor")))
            if (const auto* image = dynamic_cast<const ImageEditor*>(widget); image && image->isVisible() && image->decoding())
                return false;
        return true;
    };
    while (!rendered() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
    return ScreenShot::of(view, paints);
}

// --- the gallery's screens ---------------------------------------------------

// The fixtures that show a whole screen or a view that fills one of its
// areas; the controls and cards are walked as parts of them.
const QSet<QString> screenBuilders = {
    QStringLiteral("AppShell"),      QStringLiteral("AppSidebar"),     QStringLiteral("SettingsView"),
    QStringLiteral("AccessForm"),    QStringLiteral("ChatView"),       QStringLiteral("NewChatView"),
    QStringLiteral("FileDrop"),      QStringLiteral("WhatsappPairingOverlay"), QStringLiteral("LockFailureView"),
    QStringLiteral("SidePanel"),     QStringLiteral("PreviewTab"),     QStringLiteral("PdfPreview"),
    QStringLiteral("ReviewTab"),     QStringLiteral("SourceTab"),      QStringLiteral("OutlineEditor"),
    QStringLiteral("LogTab"),        QStringLiteral("LibraryTab"),
};
// The screens with the side panel, walked at each of its widths too (the
// views inside the panel are walked at each width in the real shell).
constexpr int panelWidths[] = {900, 560, 360};

class GalleryScreens : public ::testing::TestWithParam<QString> {
protected:
    static void SetUpTestSuite()
    {
        home = std::make_unique<QTemporaryDir>();
        gallery::useTemporaryHome(home->path());
        const QString assets = QStringLiteral(QUILLORY_TEST_DATA_DIR "/assets");
        ASSERT_TRUE(loadInterFonts(assets) && loadIconFont(assets));
        // The same moment in every picture, and a text cursor that does not blink.
        clock = std::make_unique<ManualClock>(
            DateTime::fromQDateTime(QDateTime(QDate(2025, 3, 12), QTime(10, 30))).microsSinceEpoch());
        scoped = std::make_unique<ScopedClock>(*clock);
        QApplication::setCursorFlashTime(0);
        ThemeController::instance().apply(AppTheme::build(Brightness::light));
    }
    static void TearDownTestSuite()
    {
        scoped.reset();
        clock.reset();
        home.reset();
    }

    static std::unique_ptr<QTemporaryDir> home;
    static std::unique_ptr<ManualClock> clock;
    static std::unique_ptr<ScopedClock> scoped;
};
std::unique_ptr<QTemporaryDir> GalleryScreens::home;
std::unique_ptr<ManualClock> GalleryScreens::clock;
std::unique_ptr<ScopedClock> GalleryScreens::scoped;

// The fixture with its picture's width changed.
gallery::Fixture atWidth(gallery::Fixture fixture, int width, int height)
{
    fixture.spec["size"] = Json::array({width, height});
    return fixture;
}

// One screen of the gallery, built in a context of its own and shown.
struct Built {
    std::unique_ptr<gallery::GalleryContext> context;
    std::unique_ptr<QWidget> frame;
    std::unique_ptr<HiddenStart> start;
    QWidget* shown = nullptr;

    // The state the screen shows, when its builder made one.
    ProviderContainer* state() const { return context->hasContainer() ? &context->container() : nullptr; }

    ~Built()
    {
        // The views go before the state they watch.
        start.reset();
        frame.reset();
        context.reset();
        settleEvents();
    }
};

std::shared_ptr<const AppLocalizations> l10nFor(const gallery::Fixture& fixture)
{
    return lookupAppLocalizations(gallery::str(fixture.spec, "locale", QStringLiteral("it")));
}

// Shown as a window of its own, or, as at a start, painted first in a
// hidden window by the engine.
std::unique_ptr<Built> build(const gallery::Fixture& fixture, bool hiddenStart,
                             const std::function<void(gallery::GalleryContext&)>& beforeShow = {})
{
    auto built = std::make_unique<Built>();
    built->context = std::make_unique<gallery::GalleryContext>(Brightness::light, l10nFor(fixture));
    built->frame = gallery::frameFor(fixture, *built->context);
    if (beforeShow)
        beforeShow(*built->context);
    if (hiddenStart) {
        built->start = std::make_unique<HiddenStart>(built->frame->size());
        built->shown = built->frame.release();
        if (!built->start->begin(built->shown) || !built->start->show())
            throw std::runtime_error("the hidden start did not show");
    } else {
        built->shown = built->frame.get();
        built->frame->show();
    }
    activate(built->shown);
    settleEvents();
    built->context->runAfterShow();
    settleEvents();
    return built;
}

// The widths a panel screen is shown at, and how a shown one is brought to
// one: the picture's width for a view of the panel, the panel's own width
// (through the view state) for the shell.
struct PanelSizing {
    bool shell = false;
    int height = 0;
    int margins = 0;

    int frameWidth(int panel) const { return shell ? AppShell::sidebarWidth + AppShell::mainMinWidth + 900 : panel + margins; }
    void setPanel(gallery::GalleryContext& context, int panel) const
    {
        if (!shell)
            return;
        auto ui = context.container().notifier(uiProvider);
        ui->resizePanel(panel - context.container().read(uiProvider)->panelWidth());
    }
};

QStringList walkGalleryScreen(const gallery::Fixture& fixture)
{
    Findings found(fixture.name);
    PaintLog paints;
    const QString builder = gallery::str(fixture.spec, "builder");

    auto fresh = build(fixture, false);
    const ScreenShot first = shoot(fresh->shown, paints, fresh->state());
    found.add(QStringLiteral("fresh"), first.faults());

    // The view hidden and shown again, the focus given back where it was.
    QWidget* part = gallery::partOf(fresh->shown);
    QPointer<QWidget> focused = QApplication::focusWidget();
    part->hide();
    settleEvents();
    paints.clear();
    part->show();
    settleEvents();
    if (focused)
        focused->setFocus();
    fresh->context->restorePointerAndFocus();
    const ScreenShot again = shoot(fresh->shown, paints, fresh->state());
    found.add(QStringLiteral("shown again"), again.faults());
    found.compare(QStringLiteral("shown again"), first, again);

    // A panel screen at each width: brought there from the width before it,
    // and as a fresh show at that width.
    std::optional<PanelSizing> sizing;
    if (builder == u"SidePanel")
        sizing = PanelSizing{.shell = false, .height = fresh->shown->height(),
                             .margins = fresh->shown->width() - gallery::partOf(fresh->shown)->width()};
    else if (builder == u"AppShell" && fresh->shown->findChild<SidePanel*>())
        sizing = PanelSizing{.shell = true, .height = fresh->shown->height()};
    if (sizing) {
        for (const int width : panelWidths) {
            const QString at = QStringLiteral("at %1 px").arg(width);
            fresh->shown->setFixedSize(sizing->frameWidth(width), sizing->height);
            sizing->setPanel(*fresh->context, width);
            settleEvents();
            const ScreenShot resized = shoot(fresh->shown, paints, fresh->state());
            auto other = build(atWidth(fixture, sizing->frameWidth(width), sizing->height), false,
                               [&](gallery::GalleryContext& c) { sizing->setPanel(c, width); });
            const ScreenShot atThisWidth = shoot(other->shown, paints, other->state());
            found.add(at, atThisWidth.faults());
            found.compare(QStringLiteral("resized to %1 px").arg(width), atThisWidth, resized);
        }
    }
    fresh.reset();

    paints.clear();
    auto restarted = build(fixture, true);
    const ScreenShot afterRestart = shoot(restarted->shown, paints, restarted->state());
    found.add(QStringLiteral("after a restart"), afterRestart.faults());
    found.compare(QStringLiteral("after a restart"), first, afterRestart);
    return found.lines();
}

TEST_P(GalleryScreens, ShowAsWhenFreshAfterHidingAfterARestartAndAtEachPanelWidth)
{
    const QString area = QStringLiteral(QUILLORY_SOURCE_DIR "/tests/gallery/fixtures/") + GetParam();
    int walked = 0;
    for (const QString& file : gallery::fixtureFiles({area}))
        for (const gallery::Fixture& fixture : gallery::readFixtures(file)) {
            if (!screenBuilders.contains(gallery::str(fixture.spec, "builder")))
                continue;
            SCOPED_TRACE(fixture.name.toStdString());
            ++walked;
            QStringList found;
            try {
                found = walkGalleryScreen(fixture);
            } catch (const std::exception& e) {
                found << QStringLiteral("failed to build: ") + QString::fromUtf8(e.what());
            }
            expectHeld(fixture.name, found);
        }
    EXPECT_GT(walked, 0) << "no screen in " << area.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Areas, GalleryScreens,
                         ::testing::Values(QStringLiteral("chat"), QStringLiteral("editors"), QStringLiteral("frame"),
                                           QStringLiteral("panel"), QStringLiteral("shell")),
                         [](const ::testing::TestParamInfo<QString>& info) { return info.param.toStdString(); });

// --- the real shell ----------------------------------------------------------

class RealShell : public testing::ShellFixture {
protected:
    static constexpr int windowHeight = 860;
    static constexpr int wideWindow = AppShell::sidebarWidth + AppShell::mainMinWidth + 900;

    void SetUp() override
    {
        ShellFixture::SetUp();
        // The program's fonts, as its start loads them.
        const QString assets = QStringLiteral(QUILLORY_TEST_DATA_DIR "/assets");
        ASSERT_TRUE(loadInterFonts(assets) && loadIconFont(assets));
        QApplication::setCursorFlashTime(0);
        // Nothing under the pointer, no tooltip or window of an earlier test
        // about: the pictures show the screen, not where the pointer was.
        QCursor::setPos(QPoint(-1000, -1000));
        QToolTip::hideText();
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w != window.get() && w->isVisible())
                w->hide();
    }

    // A long chat in the active thread, saved with the workspace.
    void chatInTheDataFolder()
    {
        makeContainer();
        auto chat = container->notifier(agentProvider)->chatFor(QStringLiteral("ta"));
        const DateTime at = DateTime::fromQDateTime(QDateTime(QDate(2025, 3, 12), QTime(10, 30)));
        for (int i = 0; i < 30; ++i)
            chat->add(ChatCards::say(i % 2 ? ChatAuthor::agent() : ChatAuthor::user(),
                                     i % 2 ? QStringLiteral("Ecco la risposta %1, con il punto di diritto e i passi "
                                                            "da seguire per la pratica.").arg(i)
                                           : QStringLiteral("Domanda %1 sulla pratica").arg(i),
                                     at, QStringLiteral("m%1").arg(i)));
        ASSERT_TRUE(AppActions(*container).saveNow());
    }

    // The shell at a panel width, shown in the fixture's window.
    AppShell* freshShell(int panel)
    {
        dropShell();
        container->notifier(uiProvider)->resizePanel(panel - container->read(uiProvider)->panelWidth());
        window->resize(wideWindow, windowHeight);
        shell = place(new AppShell(*container));
        settled(shell);
        return shell;
    }
    void dropShell()
    {
        delete shell.data();
        settleEvents();
    }

    // Loaded, the columns still, the preview's pages painted.
    void settled(AppShell* view)
    {
        ASSERT_TRUE(testing::waitUntil([&] { return view->isLoaded(); }, 20000));
        ASSERT_TRUE(testing::waitUntil(
            [&] {
                if (view->sidebarSlide()->isSliding() || view->panelSlide()->isSliding())
                    return false;
                for (PdfPreview* p : view->findChildren<PdfPreview*>())
                    if (p->isVisible() && !(p->pageView() && p->pageView()->isSettled()))
                        return false;
                return true;
            },
            20000));
        settleEvents();
    }

    // In the fixture's window, which deletes it at the end.
    QPointer<AppShell> shell;
};

TEST_F(RealShell, ShowsAsWhenFreshAfterHidingATabSwitchARestartAndAtEachPanelWidth)
{
    ASSERT_NO_FATAL_FAILURE(chatInTheDataFolder());
    Findings found(QStringLiteral("shell"));
    PaintLog paints;
    AppShell* view = freshShell(600);
    const ScreenShot first = shoot(view, paints, container.get());
    found.add(QStringLiteral("fresh"), first.faults());

    UiNotifier& ui = *container->notifier(uiProvider);
    WorkspaceNotifier& ws = *container->notifier(workspaceProvider);
    const PanelTab source = PanelTab::source(QStringLiteral("perizia_di_stima.pdf"), 2);
    QPointer<QWidget> focused;
    // A window shown again paints all of it; a view switched back paints
    // what it changed, so what it kept shows what it painted before.
    struct Step {
        const char* what;
        std::function<void()> away;
        std::function<void()> back;
        bool repaintsAll = false;
    };
    const Step steps[] = {
        {"shown again after hiding", [&] {
             focused = QApplication::focusWidget();
             window->hide();
         },
         [&] {
             window->show();
             activate(window.get());
             if (focused)
                 focused->setFocus();
         },
         true},
        {"back from the settings", [&] { ui.show(AppSection::settings); }, [&] { ui.show(AppSection::chat); }},
        {"back from another chat", [&] { AppActions(*container).openChat(QStringLiteral("tb")); },
         [&] { AppActions(*container).openChat(QStringLiteral("ta")); }},
        {"back from the library", [&] { ws.openTab(PanelTab::ofKind(PanelTabKind::library)); },
         [&] { ws.closeTab(PanelTab::ofKind(PanelTabKind::library)); }},
        {"back from the review tab", [&] { ws.openTab(PanelTab::ofKind(PanelTabKind::review)); },
         [&] { ws.closeTab(PanelTab::ofKind(PanelTabKind::review)); }},
        {"back from the diagnostics", [&] { ws.openTab(PanelTab::ofKind(PanelTabKind::log)); },
         [&] { ws.closeTab(PanelTab::ofKind(PanelTabKind::log)); }},
        {"back from a source", [&] { ws.openTab(source); }, [&] { ws.closeTab(source); }},
        {"back from Modifica", [&] { ui.setEditorMode(EditorMode::edit); },
         [&] { ui.setEditorMode(EditorMode::preview); }},
    };
    for (const Step& step : steps) {
        step.away();
        settled(view);
        if (step.repaintsAll)
            paints.clear();
        step.back();
        settled(view);
        const ScreenShot back = shoot(view, paints, container.get());
        found.add(QString::fromLatin1(step.what), back.faults());
        found.compare(QString::fromLatin1(step.what), first, back);
    }

    // Each width of the panel, reached by dragging from the one before and
    // as a fresh show; at each, every kind of tab and the editor as well.
    for (const int width : panelWidths) {
        const QString at = QStringLiteral("at %1 px").arg(width);
        ui.resizePanel(width - container->read(uiProvider)->panelWidth());
        settled(view);
        const ScreenShot resized = shoot(view, paints, container.get());
        view = freshShell(width);
        const ScreenShot atThisWidth = shoot(view, paints, container.get());
        found.add(at, atThisWidth.faults());
        found.compare(QStringLiteral("resized to %1 px").arg(width), atThisWidth, resized);
        for (const Step& step : steps) {
            if (step.repaintsAll)
                continue;
            step.away();
            settled(view);
            found.add(at + QStringLiteral(", ") + QString::fromLatin1(step.what).section(QLatin1Char(' '), 2, -1),
                      shoot(view, paints, container.get()).faults());
            step.back();
            settled(view);
        }
    }

    // A restart over the same data folder: the chat comes back from its
    // archive before the hidden window's first frame; the panel is as wide
    // as at every start (only the theme outlives a run).
    ASSERT_TRUE(AppActions(*container).saveNow());
    dropShell();
    makeContainer();
    {
        HiddenStart start(QSize(wideWindow, windowHeight));
        auto* restarted = new AppShell(*container);
        ASSERT_TRUE(start.begin(restarted));
        paints.clear();
        ASSERT_TRUE(start.show());
        settled(restarted);
        const ScreenShot afterRestart = shoot(restarted, paints, container.get());
        found.add(QStringLiteral("after a restart"), afterRestart.faults());
        found.compare(QStringLiteral("after a restart"), first, afterRestart);
    }
    expectHeld(QStringLiteral("shell"), found.lines());
}

} // namespace
} // namespace quillory

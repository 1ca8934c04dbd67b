/*
 * Tests the three places where the user meets an update: the sidebar button, the dialog and the
 * settings section. Tests of looks and texts either call static functions with a made-up
 * UpdateState or put a FixedUpdate behind updateProvider and push states through it. Tests of the
 * whole flow use UpdateHarness, with a real controller on a loopback feed, and follow a click down
 * to the recorded launcher and exit. The dialog opens as a child of the window attached to
 * navigatorKey() and notices go to the messenger attached to messengerKey(), so both have to be
 * attached before a flow starts and detached before the window goes.
 */
#include "qt_print.h"
#include "update_harness.h"

#include "support/await_task.h"

#include "core/platform/file_system_exception.h"
#include "core/theme/app_theme.h"
#include "features/agent/session/agent_controller.h"
#include "features/storage/local_store_provider.h"
#include "l10n/app_localizations.h"
#include "ui/app_actions/app_action_ports.h"
#include "ui/common/app_messenger.h"
#include "ui/common/elided_label.h"
#include "ui/common/global_key.h"
#include "ui/common/pill.h"
#include "ui/settings/update_dialog.h"
#include "ui/settings/update_section.h"
#include "ui/sidebar/update_button.h"

#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace quillory {
namespace {

using testing::UpdateHarness;
using testing::waitUntil;

// Passed to the functions and dialogs that take their localizations as an argument. Widgets that
// find their own language are expected to show Italian throughout these tests.
const Ptr<AppLocalizations> en = lookupAppLocalizations(QStringLiteral("en"));
const Ptr<AppLocalizations> it = lookupAppLocalizations(QStringLiteral("it"));

// Build 15 is one above the build 14 that stateIn() reports as installed, so the pair reads as a
// newer release.
Release release(const QString& notes = QStringLiteral("Correzioni."))
{
    return Release(QStringLiteral("windows"), QStringLiteral("2.0.0"), 15, QStringLiteral("jelvor-windows-2.0.0-b15.zip"),
                   1000, QString(64, QLatin1Char('a')), notes);
}

// Each phase as the controller holds it: a download is part of the check that found it.
UpdateState stateIn(UpdatePhase phase, double progress = 0)
{
    // Version and build are filled in for every phase, off included; a test of an app without them
    // has to reset them or build its state directly.
    UpdateState s;
    s.phase = phase;
    s.version = QStringLiteral("1.4.0");
    s.build = 14;
    if (phase != UpdatePhase::off && phase != UpdatePhase::idle)
        s.release = release();
    s.progress = progress;
    s.checking = phase == UpdatePhase::downloading;
    return s;
}

// The update state as a test sets it, with no controller behind it.
class FixedUpdate : public UpdateController {
public:
    explicit FixedUpdate(UpdateState initial) : initial_(std::move(initial)) {}
    // Replaces the controller's own build(), so the state is just the one given.
    Ptr<UpdateState> build(Ref&) override { return std::make_shared<UpdateState>(initial_); }
    // Wraps the state in a new object, so the pointers handed out earlier keep the state they had.
    void set(UpdateState next) { setState(std::make_shared<UpdateState>(std::move(next))); }

private:
    UpdateState initial_;
};

struct FixedContainer {
    explicit FixedContainer(UpdateState initial)
        : container({.overrides = {updateProvider.overrideWith(
                         [initial] { return std::make_shared<FixedUpdate>(initial); })}})
    {
    }
    // The cast is valid because the override in the constructor makes a FixedUpdate and nothing
    // else.
    FixedUpdate& update() { return static_cast<FixedUpdate&>(*container.notifier(updateProvider)); }
    ProviderContainer container;
};

// --- the sidebar entry ---

TEST(UpdateButtonLook, EachPhaseHasItsIconLabelAndTap)
{
    struct Row {
        UpdatePhase phase;
        bool shown;
        char32_t icon;
        QString english;
        QString italian;
        bool tappable;
        bool error;
    };
    // Hidden phases have neither icon nor label, shown as 0 and empty texts. Only ready and
    // blocked can be tapped, and blocked alone is drawn as an error.
    const QList<Row> rows = {
        {UpdatePhase::off, false, 0, {}, {}, false, false},
        {UpdatePhase::idle, false, 0, {}, {}, false, false},
        {UpdatePhase::downloading, true, 58453, QStringLiteral("Downloading the update… 13%"),
         QStringLiteral("Scarico l'aggiornamento… 13%"), false, false},
        {UpdatePhase::ready, true, 57464, QStringLiteral("Update the app"), QStringLiteral("Aggiorna l'app"), true, false},
        {UpdatePhase::installing, true, 57673, QStringLiteral("Restarting to update…"),
         QStringLiteral("Riavvio per aggiornare…"), false, false},
        {UpdatePhase::blocked, true, 57747, QStringLiteral("Update needs attention"),
         QStringLiteral("Aggiornamento da completare"), true, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(updatePhaseText(row.phase).toStdString());
        // Every phase gets the same progress, so the check of the band below shows that it depends
        // on the phase and not on a progress above zero.
        const UpdateState state = stateIn(row.phase, 0.125);
        const UpdateButton::Look look = UpdateButton::lookOf(state, *en);
        EXPECT_EQ(look.shown, row.shown);
        EXPECT_EQ(look.icon, row.icon);
        EXPECT_EQ(look.label, row.english);
        EXPECT_EQ(UpdateButton::lookOf(state, *it).label, row.italian);
        EXPECT_EQ(look.tappable, row.tappable);
        EXPECT_EQ(look.error, row.error);
        EXPECT_EQ(look.band.has_value(), row.phase == UpdatePhase::downloading);
    }
    EXPECT_DOUBLE_EQ(*UpdateButton::lookOf(stateIn(UpdatePhase::downloading, 0.125), *en).band, 0.125);
    // A progress above 1 is cut to a full band.
    EXPECT_DOUBLE_EQ(*UpdateButton::lookOf(stateIn(UpdatePhase::downloading, 1.7), *en).band, 1.0);
    EXPECT_EQ(UpdateButton::lookOf(stateIn(UpdatePhase::ready), *en).tooltip, QStringLiteral("Version 2.0.0 available"));
    EXPECT_EQ(UpdateButton::lookOf(stateIn(UpdatePhase::ready), *it).tooltip,
              QStringLiteral("Versione 2.0.0 disponibile"));
}

TEST(UpdateButtonLook, ThePercentIsRoundedHalfAwayFromZero)
{
    EXPECT_EQ(UpdateButton::percentOf(0.0), 0);
    // 0.125 is exact in binary, so this is a true half: 12.5 becomes 13, where rounding to the
    // even neighbour would give 12. The 99.4 below goes down to 99.
    EXPECT_EQ(UpdateButton::percentOf(0.125), 13);
    EXPECT_EQ(UpdateButton::percentOf(0.5), 50);
    EXPECT_EQ(UpdateButton::percentOf(0.994), 99);
    EXPECT_EQ(UpdateButton::percentOf(1.0), 100);
}

TEST(UpdateButtonView, TakesNoRoomUntilOfferedAndFollowsTheState)
{
    // Declared before the host, so it is destroyed after the button that listens to it.
    FixedContainer fixed(stateIn(UpdatePhase::idle));
    QWidget host;
    auto* layout = new QVBoxLayout(&host);
    auto* button = new UpdateButton(fixed.container);
    layout->addWidget(button);
    host.resize(260, 200);
    host.show();
    // The host is already shown, so a child that had not hidden itself would be visible here.
    EXPECT_TRUE(button->isHidden());

    // No event loop runs between set() and the checks: the button has to follow the state within
    // the call.
    fixed.update().set(stateIn(UpdatePhase::downloading, 0.125));
    EXPECT_TRUE(button->isVisible());
    EXPECT_EQ(button->text(), QStringLiteral("Scarico l'aggiornamento… 13%"));
    EXPECT_EQ(button->toolTip(), QStringLiteral("Versione 2.0.0 disponibile"));
    EXPECT_EQ(button->height(), UpdateButton::rowHeight);
    // Not tappable: 60 % of the primary colour.
    const AppThemeData& theme = ThemeController::instance().current();
    // The button was hidden until now, so the colour stands at its final value at once. The
    // gradual change is tested further down, between two phases that are both shown.
    EXPECT_NEAR(button->background().alphaF(), 0.6, 0.01);
    EXPECT_EQ(button->background().rgb(), theme.colors.primary.rgb());

    // The band covers 12.5 % of the width, from the left.
    const QImage picture = button->grab().toImage();
    // Positions are taken from the picture's own width, which need not equal the widget's on a
    // scaled screen. At 240 pixels the band ends at 30, and the samples lie at 27 and 33, clear of
    // the edge itself.
    const int w = picture.width();
    const QColor inBand = picture.pixelColor(int(w * 0.125) - 3, 2);
    const QColor pastBand = picture.pixelColor(int(w * 0.125) + 3, 2);
    EXPECT_NE(inBand.rgb(), pastBand.rgb());
    // The same colour just past the band and near the right end shows that the band has one edge
    // and does not start again. Row 2 lies near the top, away from the text.
    EXPECT_EQ(pastBand.rgb(), picture.pixelColor(w - 20, 2).rgb());

    fixed.update().set(stateIn(UpdatePhase::idle));
    EXPECT_TRUE(button->isHidden());
}

TEST(UpdateButtonView, ATapDoesNothingWhileDownloadingOrInstalling)
{
    for (UpdatePhase phase : {UpdatePhase::downloading, UpdatePhase::installing}) {
        FixedContainer fixed(stateIn(phase, 0.5));
        QWidget window;
        window.resize(400, 300);
        // Gives a dialog a window to open in. Without it, finding none would say nothing about the
        // tap.
        navigatorKey().attach(&window);
        auto* button = new UpdateButton(fixed.container, &window);
        button->setGeometry(10, 10, 240, UpdateButton::rowHeight);
        window.show();
        QTest::mouseClick(button, Qt::LeftButton);
        // A dialog may open only after the click has returned, so the loop gets time to show one
        // before its absence is checked.
        testing::spinFor(20);
        EXPECT_EQ(window.findChild<UpdateDialog*>(), nullptr);
        // The key outlives this window and must not go on pointing to it in the next round.
        navigatorKey().detach(&window);
    }
}

// Going from downloading to ready raises the opacity from 0.6 to 1. Right after the change it must
// still be below 0.99, which rules out a jump; the 2 s are only an upper bound for the wait, not a
// measure of the duration.
TEST(UpdateButtonView, TheBackgroundChangesColourOver200ms)
{
    FixedContainer fixed(stateIn(UpdatePhase::downloading, 0.9));
    UpdateButton button(fixed.container);
    button.resize(240, UpdateButton::rowHeight);
    fixed.update().set(stateIn(UpdatePhase::ready));
    EXPECT_LT(button.background().alphaF(), 0.99);
    EXPECT_TRUE(waitUntil([&] { return button.background().alphaF() > 0.999; }, 2000));
    fixed.update().set(stateIn(UpdatePhase::blocked));
    // Both phases can be tapped and are opaque, so here the colour has to tell the change: it must
    // move away from the primary one.
    EXPECT_TRUE(waitUntil([&] { return button.background().rgb() != ThemeController::instance().current().colors.primary.rgb() &&
                                       button.background().alphaF() > 0.999; },
                          2000));
}

// --- the dialog ---

QStringList buttonTexts(const UpdateDialog& dialog)
{
    QStringList texts;
    // The order comes from the object tree, and the expected lists below rely on it: Later first,
    // then the confirming button.
    for (QPushButton* b : dialog.findChildren<QPushButton*>())
        texts.append(b->text());
    return texts;
}

TEST(UpdateDialogContent, OffersTheReleaseWithItsNotesAndRestart)
{
    QWidget parent;
    // The blanks and the line break around the notes are there to be trimmed; the label is
    // expected to show the bare sentence.
    UpdateDialog::Content content{.version = QStringLiteral("2.0.0"), .notes = QStringLiteral("  Correzioni.\n")};
    UpdateDialog dialog(*en, content, &parent);
    EXPECT_EQ(dialog.title()->text(), QStringLiteral("Version 2.0.0"));
    EXPECT_EQ(dialog.message()->text(),
              QStringLiteral("The new version is downloaded and verified. The app closes, updates and reopens by itself: "
                             "your work is saved first."));
    ASSERT_NE(dialog.notes(), nullptr);
    EXPECT_EQ(dialog.notes()->text(), QStringLiteral("Correzioni."));
    // As plain text, markup in the notes of a release shows up as typed and is not interpreted.
    EXPECT_EQ(dialog.notes()->textFormat(), Qt::PlainText);
    EXPECT_TRUE(dialog.notes()->textInteractionFlags() & Qt::TextSelectableByMouse);
    const QLabel* heading = dialog.findChild<QLabel*>(QStringLiteral("UpdateDialogNotesHeading"));
    EXPECT_EQ(heading->text(), QStringLiteral("What's new"));
    EXPECT_EQ(heading->font().weight(), QFont::DemiBold);
    // font() holds the weight that was asked for, QFontInfo the one of the font really used. This
    // fails when the chosen font has no heavier face and the heading would look like the notes.
    EXPECT_GT(QFontInfo(heading->font()).weight(), QFontInfo(dialog.notes()->font()).weight());
    // runningChats is not set in this content, and no chats means no warning label at all.
    EXPECT_EQ(dialog.runningWarning(), nullptr);
    EXPECT_EQ(buttonTexts(dialog), (QStringList{QStringLiteral("Later"), QStringLiteral("Restart and update")}));
    // The default button of a dialog is the one that Enter presses.
    EXPECT_TRUE(dialog.confirmButton()->isDefault());
    EXPECT_EQ(dialog.message()->width(), UpdateDialog::contentWidth);

    UpdateDialog italian(*it, content, &parent);
    EXPECT_EQ(italian.title()->text(), QStringLiteral("Versione 2.0.0"));
    EXPECT_EQ(buttonTexts(italian), (QStringList{QStringLiteral("Più tardi"), QStringLiteral("Riavvia e aggiorna")}));
    EXPECT_EQ(italian.findChild<QLabel*>(QStringLiteral("UpdateDialogNotesHeading"))->text(), QStringLiteral("Novità"));
}

TEST(UpdateDialogContent, AFolderThatCannotBeChangedShowsItAndOnlyLater)
{
    QWidget parent;
    // Sets a failed attempt and two running chats as well, to show which one wins: the folder's
    // message takes the place of the others, and without a restart on offer there is no warning
    // about chats.
    UpdateDialog::Content content{.version = QStringLiteral("2.0.0"),
                                  .problem = InstallProblem::notWritable,
                                  .lastAttemptFailed = true,
                                  .installFolder = QStringLiteral("C:\\Program Files\\Quillory"),
                                  .runningChats = 2};
    UpdateDialog dialog(*en, content, &parent);
    EXPECT_EQ(dialog.message()->text(),
              QStringLiteral("The app cannot update itself: the folder C:\\Program Files\\Quillory cannot be changed. Move "
                             "it to a folder of your own and reopen it, or install the new version by hand."));
    EXPECT_EQ(buttonTexts(dialog), QStringList{QStringLiteral("Later")});
    EXPECT_EQ(dialog.runningWarning(), nullptr);
    UpdateDialog italian(*it, content, &parent);
    EXPECT_EQ(italian.message()->text(),
              QStringLiteral("L'app non può aggiornarsi da sola: la cartella C:\\Program Files\\Quillory non è "
                             "modificabile. Spostala in una cartella tua e riaprila, o installa la nuova versione a mano."));
}

TEST(UpdateDialogContent, AFailedEarlierAttemptPointsToTheLogAndOffersTryAgain)
{
    QWidget parent;
    // Notes of nothing but blanks count as no notes: both the label and its heading are left out.
    UpdateDialog::Content content{.version = QStringLiteral("2.0.0"), .notes = QStringLiteral(" \n "),
                                  .lastAttemptFailed = true, .logPath = QStringLiteral("C:\\Q\\logs\\update.log")};
    UpdateDialog dialog(*en, content, &parent);
    EXPECT_EQ(dialog.message()->text(),
              QStringLiteral("The last update did not complete: the app is still the previous version. You can try "
                             "again; the details are in C:\\Q\\logs\\update.log."));
    EXPECT_EQ(dialog.notes(), nullptr);
    EXPECT_EQ(dialog.findChild<QLabel*>(QStringLiteral("UpdateDialogNotesHeading")), nullptr);
    // The earlier failure changes the label of the confirming button, not the choice itself.
    EXPECT_EQ(buttonTexts(dialog), (QStringList{QStringLiteral("Later"), QStringLiteral("Try again")}));
    UpdateDialog italian(*it, content, &parent);
    EXPECT_EQ(italian.confirmButton()->text(), QStringLiteral("Riprova"));
    EXPECT_EQ(italian.message()->text(),
              QStringLiteral("L'ultimo aggiornamento non è andato a buon fine: l'app è rimasta alla versione precedente. "
                             "Puoi riprovare; i dettagli sono in C:\\Q\\logs\\update.log."));
}

TEST(UpdateDialogContent, WarnsAboutRunningChatsByTheirCount)
{
    QWidget parent;
    struct Row {
        int count;
        QString english;
        QString italian;
    };
    // One and two cover the singular and the plural, which differ in more than the number in both
    // languages.
    for (const Row& row : QList<Row>{
             {0, {}, {}},
             {1, QStringLiteral("A chat is still working: restarting stops it."),
              QStringLiteral("Una conversazione è ancora in corso: il riavvio la interrompe.")},
             {2, QStringLiteral("2 chats are still working: restarting stops them."),
              QStringLiteral("2 conversazioni sono ancora in corso: il riavvio le interrompe.")},
         }) {
        SCOPED_TRACE(row.count);
        UpdateDialog::Content content{.version = QStringLiteral("2.0.0"), .runningChats = row.count};
        UpdateDialog english(*en, content, &parent);
        UpdateDialog italian(*it, content, &parent);
        // With no chats there is no label to read, so the round ends before the texts are
        // compared.
        if (row.count == 0) {
            EXPECT_EQ(english.runningWarning(), nullptr);
            continue;
        }
        ASSERT_NE(english.runningWarning(), nullptr);
        EXPECT_EQ(english.runningWarning()->text(), row.english);
        EXPECT_EQ(italian.runningWarning()->text(), row.italian);
        // Compares the role and not a colour value, so the check holds whatever shade the theme
        // gives it.
        EXPECT_EQ(english.runningWarning()->tint().role(), ColorRole::danger);
    }
}

// --- the dialog in the application: save, then install ---

class FakeSessions final : public ChatSessions {
public:
    // Only counts, so a test can tell whether the dialog's way to the installation went through a
    // save.
    void flush() override { ++flushes; }
    void deleteChat(const QString&) override {}
    int flushes = 0;
};

// A controller whose sessions are given: two of them busy.
class BusyAgent final : public AgentController {
public:
    Ptr<AgentState> build(Ref&) override
    {
        QHash<QString, Ptr<SessionState>> sessions;
        for (const char* id : {"t1", "t2", "t3"}) {
            auto s = std::make_shared<SessionState>();
            // Two sessions work and one is idle. A dialog that counted all sessions would say 3
            // where 2 is expected.
            s->phase = QByteArray(id) == "t3" ? AgentPhase::idle : AgentPhase::working;
            sessions.insert(QString::fromLatin1(id), s);
        }
        return std::make_shared<AgentState>(sessions);
    }
};

// Opens the real dialog over a harness. The window, the messenger and the recorded sessions are
// ready after SetUp, but the harness is not started: each test first publishes a release and adds
// its overrides, then calls h.start().
class UpdateDialogFlow : public ::testing::Test {
protected:
    void SetUp() override
    {
        window.resize(900, 700);
        // The window owns the messenger, so TearDown only detaches it and does not delete it.
        messenger = new AppMessenger(&window);
        messengerKey().attach(messenger);
        navigatorKey().attach(&window);
        window.show();
        // The simulated clicks and the focus need a window that is really on the screen.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        h.extraOverrides.push_back(chatSessionsProvider.overrideWithValue(sessions));
    }
    void TearDown() override
    {
        // Both keys outlive the fixture, so they let go of the window and the messenger while
        // these still exist.
        navigatorKey().detach(&window);
        messengerKey().detach(messenger);
    }

    // Opens the dialog and answers it with the named button.
    void answerWith(const QString& button)
    {
        bool done = false;
        // Takes its data as parameters because a coroutine keeps those in its own frame. Captures
        // would stay in the lambda object, which may be gone when the coroutine resumes.
        auto run = [](ProviderContainer* c, bool* finished) -> Task<> {
            co_await showUpdateDialog(*c);
            *finished = true;
        };
        // Runs beside the test. Awaiting it here would never end, since the dialog waits for the
        // click that comes further down.
        spawn(run(h.container.get(), &done), {});
        ASSERT_TRUE(waitUntil([&] { return window.findChild<UpdateDialog*>() != nullptr; }));
        dialog = window.findChild<UpdateDialog*>();
        // Looks the button up by its object name, so the helper works whatever language the dialog
        // shows.
        auto* target = dialog->findChild<QPushButton*>(button);
        ASSERT_NE(target, nullptr);
        QTest::mouseClick(target, Qt::LeftButton);
        // The flag is set once showUpdateDialog() has ended, and with it all that the answer set
        // off, so a caller can check the results straight away.
        ASSERT_TRUE(waitUntil([&] { return done; }));
    }

    QWidget window;
    AppMessenger* messenger = nullptr;
    std::shared_ptr<FakeSessions> sessions = std::make_shared<FakeSessions>();
    UpdateHarness h;
    QPointer<UpdateDialog> dialog;
};

TEST_F(UpdateDialogFlow, RestartSavesEverythingThenInstallsAndQuits)
{
    h.feed.publish(15);
    h.start();
    // start() returns when the download is over, which for build 15 against the installed 14 means
    // ready.
    ASSERT_EQ(h.state()->phase, UpdatePhase::ready);
    answerWith(QStringLiteral("UpdateDialogConfirm"));
    EXPECT_EQ(sessions->flushes, 1);
    EXPECT_EQ(h.launcher->starts.size(), 1);
    // Reached with the harness's defaults: the launcher acknowledges the start and the exit
    // request is granted at once.
    EXPECT_EQ(h.exit->quits, QList<int>{0});
}

TEST_F(UpdateDialogFlow, LaterChangesNothing)
{
    h.feed.publish(15);
    h.start();
    answerWith(QStringLiteral("UpdateDialogLater"));
    EXPECT_EQ(sessions->flushes, 0);
    EXPECT_TRUE(h.launcher->starts.isEmpty());
    // The release stays on offer, so the user can take it up later without another download.
    EXPECT_EQ(h.state()->phase, UpdatePhase::ready);
}

TEST_F(UpdateDialogFlow, ASaveThatFailsShowsTheNoticeAndTheUpdateStaysOffered)
{
    // A store whose folder is a file: every write is held back.
    QFile blocker(h.home.filePath(QStringLiteral("data")));
    // A file now stands where the store wants its folder, so it can create nothing below that
    // path.
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    auto store = std::make_shared<LocalStore>(blocker.fileName());
    try {
        store->writeDocument(QStringLiteral("d1"), Json::object());
    } catch (const FileSystemException&) {
        // Reported through the store's notice; the write stays pending.
    }
    // The condition the whole test rests on: with nothing left unsaved, the save would succeed and
    // the update would go ahead.
    ASSERT_TRUE(store->hasUnsavedWrites());
    // Has to be in place before h.start(), which hands the overrides to the container.
    h.extraOverrides.push_back(localStoreProvider.overrideWithValue(store));
    h.feed.publish(15);
    h.start();
    answerWith(QStringLiteral("UpdateDialogConfirm"));
    EXPECT_EQ(messenger->currentNotice(), currentL10n().exitUnsavedHelp());
    // The same notice once more, as literal text: the first check ties it to the right message,
    // this one to its wording and language.
    EXPECT_EQ(messenger->currentNotice(),
              QStringLiteral("Il salvataggio non è riuscito. Mantieni aperta l’app e riprova dopo aver verificato spazio e "
                             "permessi del disco. Uscendo perderai le modifiche non salvate."));
    // The failed save ends the flow before the installer is started, and the phase goes back to or
    // stays at ready.
    EXPECT_TRUE(h.launcher->starts.isEmpty());
    EXPECT_EQ(h.state()->phase, UpdatePhase::ready);
    EXPECT_TRUE(h.state()->offered());
}

TEST_F(UpdateDialogFlow, TheDialogNamesTheRunningChatsTheInstallFolderAndTheLog)
{
    // Supplies two working chats and an idle one. The provider is read once after the start, so
    // the agent's state exists by the time the dialog counts.
    h.extraOverrides.push_back(agentProvider.overrideWith([] { return std::make_shared<BusyAgent>(); }));
    h.feed.publish(15);
    h.start();
    (void)h.container->read(agentProvider);
    bool done = false;
    auto run = [](ProviderContainer* c, bool* finished) -> Task<> {
        co_await showUpdateDialog(*c);
        *finished = true;
    };
    // Not done through answerWith(), which would close the dialog before its texts could be read.
    spawn(run(h.container.get(), &done), {});
    ASSERT_TRUE(waitUntil([&] { return window.findChild<UpdateDialog*>() != nullptr; }));
    dialog = window.findChild<UpdateDialog*>();
    ASSERT_NE(dialog->runningWarning(), nullptr);
    EXPECT_EQ(dialog->runningWarning()->text(),
              QStringLiteral("2 conversazioni sono ancora in corso: il riavvio le interrompe."));
    EXPECT_EQ(dialog->title()->text(), QStringLiteral("Versione 2.0.0"));
    EXPECT_TRUE(dialog->isVisible());
    // Asks for the focus inside the dialog, which does not depend on the window system having made
    // it the active window.
    EXPECT_EQ(dialog->focusWidget(), dialog->confirmButton());
    dialog->reject();
    // The coroutine writes to done through a pointer, so the test must not return before it has
    // finished.
    ASSERT_TRUE(waitUntil([&] { return done; }));
}

TEST_F(UpdateDialogFlow, TappingTheEntryOpensTheDialogWhileReadyOrBlocked)
{
    h.feed.publish(15);
    h.start();
    auto* entry = new UpdateButton(*h.container, &window);
    entry->setGeometry(10, 10, 240, UpdateButton::rowHeight);
    // A child added to a window that is already visible stays hidden until it is shown itself.
    // With no layout in the window, the geometry is set by hand too.
    entry->show();
    ASSERT_TRUE(entry->look().tappable);
    QTest::mouseClick(entry, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return window.findChild<UpdateDialog*>() != nullptr; }));
    QPointer<UpdateDialog> open = window.findChild<UpdateDialog*>();
    EXPECT_EQ(open->title()->text(), QStringLiteral("Versione 2.0.0"));
    open->reject();
    // The dialog may be deleted on closing or merely hidden; the QPointer turns null in the first
    // case, so both count as closed.
    EXPECT_TRUE(waitUntil([&] { return !open || !open->isVisible(); }));
    EXPECT_TRUE(h.launcher->starts.isEmpty());
}

TEST_F(UpdateDialogFlow, WithoutAnOfferedReleaseNoDialogOpens)
{
    // The same build as the installed one, so the check succeeds and finds nothing to offer.
    h.feed.publish(14);
    h.start();
    // Can be awaited directly because the task ends by itself when there is nothing to show. An
    // open dialog would keep it waiting for an answer.
    testing::awaitTask(showUpdateDialog(*h.container));
    EXPECT_EQ(window.findChild<UpdateDialog*>(), nullptr);
}

// --- the settings section ---

TEST(UpdateSectionHelp, TheFirstRuleThatAppliesGivesTheHelp)
{
    // stateIn() fills in a version even for off; both values are cleared to form the state of an
    // app that has none.
    UpdateState off = stateIn(UpdatePhase::off);
    off.version.reset();
    off.build.reset();
    EXPECT_EQ(UpdateSection::helpOf(off, *en), QStringLiteral("This version does not update itself."));
    UpdateState checking = stateIn(UpdatePhase::idle);
    checking.checking = true;
    EXPECT_EQ(UpdateSection::helpOf(checking, *en), QStringLiteral("Checking for updates…"));
    EXPECT_EQ(UpdateSection::helpOf(checking, *it), QStringLiteral("Controllo gli aggiornamenti…"));
    UpdateState failed = stateIn(UpdatePhase::idle);
    failed.checkFailed = true;
    EXPECT_EQ(UpdateSection::helpOf(failed, *en), QStringLiteral("Cannot reach the update server: trying again later."));
    EXPECT_EQ(UpdateSection::helpOf(failed, *it),
              QStringLiteral("Non riesco a raggiungere il servizio degli aggiornamenti: riprovo più tardi."));
    EXPECT_EQ(UpdateSection::helpOf(stateIn(UpdatePhase::idle), *en),
              QStringLiteral("The app is up to date: it checks by itself every half hour."));
    EXPECT_EQ(UpdateSection::helpOf(stateIn(UpdatePhase::idle), *it),
              QStringLiteral("L'app è aggiornata: controlla da sola ogni mezz'ora."));
    // A download carries the checking flag, as stateIn() sets it, and so reads as a check that is
    // still running.
    EXPECT_EQ(UpdateSection::helpOf(stateIn(UpdatePhase::downloading), *en), QStringLiteral("Checking for updates…"));
    EXPECT_EQ(UpdateSection::helpOf(stateIn(UpdatePhase::downloading), *it), QStringLiteral("Controllo gli aggiornamenti…"));
    // These three share one text: the help names the version that is ready and leaves the
    // difference between the phases to the buttons.
    for (UpdatePhase phase : {UpdatePhase::ready, UpdatePhase::installing, UpdatePhase::blocked}) {
        EXPECT_EQ(UpdateSection::helpOf(stateIn(phase), *en),
                  QStringLiteral("Version 2.0.0 is ready: restart the app to install it."));
        EXPECT_EQ(UpdateSection::helpOf(stateIn(phase), *it),
                  QStringLiteral("La versione 2.0.0 è pronta: riavvia l'app per installarla."));
    }
}

TEST(UpdateSectionView, ShowsTheVersionAndTheOneButtonOfEachPhase)
{
    FixedContainer fixed(stateIn(UpdatePhase::idle));
    UpdateSection section(fixed.container);
    section.resize(680, 120);
    section.show();
    EXPECT_EQ(section.caption()->text(), QStringLiteral("Aggiornamenti"));
    EXPECT_EQ(section.findChild<QLabel*>(QStringLiteral("InstalledVersionTitle"))->text(),
              QStringLiteral("Versione installata"));
    ASSERT_TRUE(section.versionPill()->isVisible());
    EXPECT_EQ(section.versionPill()->text(), QStringLiteral("1.4.0 (revisione 14)"));
    // The section shows the Italian form, so the English one is checked on the localizations
    // themselves.
    EXPECT_EQ(en->updateVersionAndBuild(QStringLiteral("1.4.0"), 14), QStringLiteral("1.4.0 (build 14)"));
    EXPECT_TRUE(section.checkButton()->isVisible());
    EXPECT_TRUE(section.checkButton()->isEnabled());
    EXPECT_EQ(section.checkButton()->text(), QStringLiteral("Controlla ora"));
    EXPECT_FALSE(section.updateButton()->isVisible());

    // While a check runs the button stays in its place and is only disabled.
    UpdateState checking = stateIn(UpdatePhase::idle);
    checking.checking = true;
    fixed.update().set(checking);
    EXPECT_FALSE(section.checkButton()->isEnabled());
    EXPECT_EQ(section.help()->text(), QStringLiteral("Controllo gli aggiornamenti…"));

    // Both phases disable the button but differ in the help: downloading counts as checking,
    // installing already names the release.
    for (UpdatePhase phase : {UpdatePhase::downloading, UpdatePhase::installing}) {
        fixed.update().set(stateIn(phase));
        EXPECT_TRUE(section.checkButton()->isVisible());
        EXPECT_FALSE(section.checkButton()->isEnabled());
        EXPECT_EQ(section.help()->text(), phase == UpdatePhase::downloading
                                              ? QStringLiteral("Controllo gli aggiornamenti…")
                                              : QStringLiteral("La versione 2.0.0 è pronta: riavvia l'app per installarla."));
    }
    // The two buttons take turns: where the update can be started, the one for checking is hidden.
    for (UpdatePhase phase : {UpdatePhase::ready, UpdatePhase::blocked}) {
        fixed.update().set(stateIn(phase));
        EXPECT_TRUE(section.updateButton()->isVisible());
        EXPECT_EQ(section.updateButton()->text(), QStringLiteral("Aggiorna l'app"));
        EXPECT_FALSE(section.checkButton()->isVisible());
    }

    // Built directly, because stateIn() would supply version 1.4.0 and the pill would have
    // something to show.
    UpdateState off;
    off.phase = UpdatePhase::off;
    fixed.update().set(off);
    EXPECT_FALSE(section.checkButton()->isVisible());
    EXPECT_FALSE(section.updateButton()->isVisible());
    EXPECT_FALSE(section.versionPill()->isVisible());
    EXPECT_EQ(section.help()->text(), QStringLiteral("Questa versione non si aggiorna da sola."));
}

TEST(UpdateSectionView, KeepsItsHeightWhenTheVersionReadLateTurnsTheUpdatesOff)
{
    // The settings' first frame shows the section before the installed
    // version is known; a version without a build turns the phase off and
    // hides the button, and the column below must not move up for it.
    FixedContainer fixed(stateIn(UpdatePhase::idle));
    UpdateSection section(fixed.container);
    section.resize(680, section.sizeHint().height());
    section.show();
    // Compares size hints, as these are what a surrounding layout goes by. The height of the
    // section was set by resize() and would not show a change.
    const int before = section.sizeHint().height();
    UpdateState off;
    off.phase = UpdatePhase::off;
    fixed.update().set(off);
    // If the button were still visible, an equal height would prove nothing.
    ASSERT_FALSE(section.checkButton()->isVisible());
    EXPECT_EQ(section.sizeHint().height(), before);
    fixed.update().set(stateIn(UpdatePhase::ready));
    ASSERT_TRUE(section.updateButton()->isVisible());
    // Holds as well when the other button takes the empty place.
    EXPECT_EQ(section.sizeHint().height(), before);
}

TEST(UpdateSectionView, CheckNowAsksTheFeed)
{
    UpdateHarness h;
    // With no newer build on offer the section shows the button for checking, which the click
    // below needs.
    h.feed.publish(14);
    h.start();
    // The check made by start() accounts for the first request, so the second can be put down to
    // the click.
    ASSERT_EQ(h.feed.manifestRequests(), 1);
    UpdateSection section(*h.container);
    section.show();
    ASSERT_TRUE(section.checkButton()->isEnabled());
    QTest::mouseClick(section.checkButton(), Qt::LeftButton);
    EXPECT_TRUE(waitUntil([&] { return h.feed.manifestRequests() == 2; }));
    // Lets the check finish before the section and the harness are destroyed.
    h.waitUntilSettled();
}

} // namespace
} // namespace quillory

namespace quillory {
namespace {

TEST(UpdateDialogContent, LongNotesScrollInsideTheDialog)
{
    QWidget parent;
    parent.resize(800, 600);
    // Forty lines are far more than a dialog 520 pixels high can show, and the one running chat
    // puts a warning below them.
    UpdateDialog::Content content{.version = QStringLiteral("2.0.0"),
                                  .notes = QStringLiteral("Una riga di note piuttosto lunga.\n").repeated(40),
                                  .runningChats = 1};
    UpdateDialog dialog(*it, content, &parent);
    // Turns the dialog into an ordinary child drawn inside the parent, not a window of its own.
    // Changing the flags hides a widget, so this comes before show().
    dialog.setWindowFlags(Qt::Widget);
    dialog.setFixedSize(420, 520);
    parent.show();
    dialog.show();
    auto* scroll = dialog.findChild<QScrollArea*>(QStringLiteral("UpdateDialogContent"));
    ASSERT_NE(scroll, nullptr);
    // The layout and the range of the scroll bar are worked out in events, so these have to run
    // before the range is read.
    QCoreApplication::processEvents();
    EXPECT_GT(scroll->verticalScrollBar()->maximum(), 0);
    EXPECT_TRUE(scroll->verticalScrollBar()->isVisible());
    EXPECT_LE(dialog.laterButton()->geometry().bottom(), dialog.height());
    // The warning is at the end of the content, reached by scrolling.
    scroll->ensureWidgetVisible(dialog.runningWarning());
    // The bar starts at 0, so a higher value shows that the warning had been out of view.
    EXPECT_GT(scroll->verticalScrollBar()->value(), 0);
}

} // namespace
} // namespace quillory

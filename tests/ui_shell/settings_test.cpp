/*
 * Drives the settings view, and the access dialog it opens, with simulated clicks and typing, then
 * compares labels, geometry, the container's state and the stored preferences file with what a
 * user should find. Tests reach the view through openSettings, which builds a fresh container over
 * the fixture's data folder and puts the view in its window. The column test is the exception: it
 * builds the whole shell and compares where widgets were first painted with where they come to
 * rest. A key has to be stored before openSettings when a test wants the view to start with one.
 */
#include "shell_fixture.h"

#include "support/hidden_start.h"
#include "support/paint_log.h"
#include "support/qt_print.h"

#include "features/workspace/ui_notifier.h"
#include "l10n/card_types.h"
#include "ui/common/elided_label.h"
#include "ui/common/pill.h"
#include "ui/settings/settings_section.h"
#include "ui/settings/settings_view.h"
#include "ui/settings/theme_choice.h"
#include "ui/settings/update_section.h"
#include "ui/shell/app_shell.h"
#include "ui/access/access_dialog.h"
#include "ui/access/access_form.h"

#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>

namespace quillory {
namespace {

using testing::awaitTask;
using testing::goodKey;
using testing::waitUntil;

class SettingsTest : public testing::ShellFixture {
protected:
    // Replaces the container, and makeContainer drops the old one first. A view left from an
    // earlier call therefore has to be deleted before calling this again, or it would outlive the
    // container it was built on.
    SettingsView* openSettings()
    {
        makeContainer();
        settings = place(new SettingsView(*container));
        return settings;
    }
    // Reads the file from disk rather than asking the container, so a test can tell a stored
    // choice from one held only in memory. A file that can't be opened gives an empty array, which
    // makes a contains check fail in the ordinary way.
    QByteArray preferences() const
    {
        QFile f(dataRoot() + QStringLiteral("/preferences.json"));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    // Owned by the window once placed, so a test deletes it only to simulate a restart. After that
    // delete it dangles until openSettings sets it again.
    SettingsView* settings = nullptr;
};

TEST_F(SettingsTest, TheChosenThemeIsStoredAndSurvivesARestart)
{
    openSettings();
    ThemeChoice* theme = settings->themeChoice();
    EXPECT_EQ(theme->mode(), ThemeMode::system);
    EXPECT_EQ(theme->button(ThemeMode::dark)->text(), "Scuro");
    // The state and the file are both checked straight after the click, with no wait: choosing a
    // theme has to write the preferences synchronously.
    QTest::mouseClick(theme->button(ThemeMode::dark), Qt::LeftButton);
    EXPECT_EQ(container->read(uiProvider)->preferences().themeMode, ThemeMode::dark);
    EXPECT_TRUE(preferences().contains("\"dark\"")) << preferences().toStdString();

    // The selected one again changes nothing.
    const UiStatePtr before = container->read(uiProvider);
    // Comparing the state pointers, not just the modes, shows that no new state was published for
    // a choice that changes nothing.
    QTest::mouseClick(theme->button(ThemeMode::dark), Qt::LeftButton);
    EXPECT_EQ(container->read(uiProvider), before);

    // The view goes before its container does. The second openSettings then starts from a new
    // container, so the dark mode found below can only have come from the data folder.
    delete settings;
    openSettings();
    EXPECT_EQ(container->read(uiProvider)->preferences().themeMode, ThemeMode::dark);
    EXPECT_EQ(settings->themeChoice()->mode(), ThemeMode::dark);
    EXPECT_TRUE(settings->themeChoice()->button(ThemeMode::dark)->isChecked());
}

// Each mode keeps its own segment, stored name and label, wherever its
// segment stands: choosing a segment stores the mode it shows.
TEST_F(SettingsTest, EveryThemeSegmentChoosesTheModeItShows)
{
    // One row ties together the four things that must agree for a mode: the enum value, the name
    // used in storage, the label the user reads and the segment's object name.
    struct Case {
        ThemeMode mode;
        const char* stored;
        const char* label;
        const char* segment;
    };
    const Case cases[] = {
        {ThemeMode::system, "system", "Sistema", "ThemeSystem"},
        {ThemeMode::light, "light", "Chiaro", "ThemeLight"},
        {ThemeMode::dark, "dark", "Scuro", "ThemeDark"},
    };
    openSettings();
    ThemeChoice* theme = settings->themeChoice();
    // Guards the table itself: a segment added to the widget without a row here would otherwise go
    // untested.
    EXPECT_EQ(theme->findChildren<QPushButton*>().size(), qsizetype(std::size(cases))) << "one segment per mode";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        // The name is checked in both directions, because a mode written under one name and read
        // back under another would be lost at the next start.
        EXPECT_EQ(themeModeName(c.mode), c.stored);
        EXPECT_EQ(themeModeFromName(QString::fromLatin1(c.stored)), c.mode);
        QPushButton* button = theme->button(c.mode);
        ASSERT_TRUE(button);
        EXPECT_EQ(button->text(), QString::fromUtf8(c.label));
        EXPECT_EQ(button->objectName(), c.segment);
        // A fresh data folder starts on the system mode, so the first row is already selected and
        // is only checked. Light and dark are each reached by a click.
        if (theme->mode() != c.mode)
            QTest::mouseClick(button, Qt::LeftButton);
        EXPECT_EQ(container->read(uiProvider)->preferences().themeMode, c.mode);
        EXPECT_EQ(theme->mode(), c.mode);
        EXPECT_TRUE(button->isChecked());
    }
}

// A visible jump would mean that the column was painted before its layout was final. Two ways into
// the settings are tried, since the shell is built at a different moment in each.
TEST_F(SettingsTest, TheColumnStandsWhereItsFirstFrameDrewIt)
{
    makeContainer();
    // The title and the sections that the first frame painted: where they
    // were then, and where they are once everything settled.
    auto column = [](SettingsView* view) {
        // The title has to stay first: settingsIn takes the front of this list as the sign that
        // the view has been painted.
        return QList<QWidget*>{view->findChild<QWidget*>(QStringLiteral("SettingsTitle"))} + view->sections();
    };
    // Describes each painted widget as its name, position and size in window coordinates, so that
    // two moments compare as plain string lists. With first set, the box comes from the paint log,
    // otherwise from the widget as it stands now. Widgets without a paint are left out, as they
    // have no first place to compare.
    auto places = [&](SettingsView* view, const testing::PaintLog& paints, bool first) {
        QStringList all;
        for (QWidget* w : column(view)) {
            if (!paints.painted(w))
                continue;
            const QRect r = first ? paints.firstAt(w) : QRect(w->mapTo(w->window(), QPoint(0, 0)), w->size());
            all << QStringLiteral("%1 %2,%3 %4x%5").arg(w->objectName()).arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
        }
        return all;
    };
    auto settingsIn = [&](AppShell* shell, const testing::PaintLog& paints) -> SettingsView* {
        SettingsView* view = nullptr;
        // Finding the view is not enough, because it can exist before it has painted and the log
        // would then hold no first position for it.
        waitUntil([&] {
            view = shell->findChild<SettingsView*>();
            return view && paints.painted(column(view).front());
        });
        return view;
    };
    {
        SCOPED_TRACE("a start with the settings open: the shell is built after the hidden first frame");
        container->notifier(uiProvider)->show(AppSection::settings);
        // The log is created before the shell, so that it is there for the shell's very first
        // paint.
        testing::PaintLog paints;
        testing::HiddenStart start(QSize(1480, 900));
        auto* shell = new AppShell(*container);
        ASSERT_TRUE(start.begin(shell));
        ASSERT_TRUE(waitUntil([&] { return shell->isLoaded(); }));
        // The window shows a while later, everything built meanwhile.
        QTest::qWait(50);
        ASSERT_TRUE(start.show());
        SettingsView* view = settingsIn(shell, paints);
        ASSERT_TRUE(view);
        const QStringList first = places(view, paints, true);
        // Requires the title and at least one section. Without this, two empty lists would compare
        // equal and the test would prove nothing.
        ASSERT_GE(first.size(), 2);
        // Leaves time for a late layout pass to move something before the places are read again.
        QTest::qWait(20);
        EXPECT_EQ(places(view, paints, false), first);
    }
    {
        SCOPED_TRACE("opened from a chat in the window shown");
        // The container is shared with the block above, which left the settings open, so the
        // starting section has to be set back.
        container->notifier(uiProvider)->show(AppSection::chat);
        // Without the panel, which would slide away under the opening settings.
        container->notifier(uiProvider)->togglePanel();
        testing::HiddenStart start(QSize(1480, 900));
        auto* shell = new AppShell(*container);
        ASSERT_TRUE(start.begin(shell));
        // The order is the reverse of the first block: the window is shown first and the shell
        // finishes loading in view.
        ASSERT_TRUE(start.show());
        ASSERT_TRUE(waitUntil([&] { return shell->isLoaded(); }));
        // Started only once the shell has loaded, so the first paints it records belong to the
        // settings being opened.
        testing::PaintLog paints;
        container->notifier(uiProvider)->show(AppSection::settings);
        SettingsView* view = settingsIn(shell, paints);
        ASSERT_TRUE(view);
        const QStringList first = places(view, paints, true);
        QTest::qWait(20);
        EXPECT_EQ(places(view, paints, false), first);
    }
}

TEST_F(SettingsTest, TheAgentSectionCountsToolsAndComponentsAndNamesWhatNeedsApproval)
{
    openSettings();
    EXPECT_EQ(static_cast<Pill*>(settings->toolsRow()->control())->props().label, "18 strumenti sul documento");
    EXPECT_EQ(settings->toolsRow()->help()->text(),
              "L'agente modifica il documento con strumenti dedicati; Elimino la pagina chiede prima la tua approvazione.");
    EXPECT_EQ(static_cast<Pill*>(settings->componentsRow()->control())->props().label,
              QStringLiteral("%1 componenti").arg(cardTypeTable().size()));
    EXPECT_EQ(settings->componentsRow()->help()->text(),
              "Cosa l'agente può mostrare nella conversazione: Operazione, Pagina, Confronto delle modifiche, "
              "Documento, Struttura del documento, Grafico, Esportazione, Conferma richiesta, Riepilogo delle "
              "modifiche, Riferimenti normativi, Analisi del fascicolo, Avanzamento, Fonti e riscontri, "
              "Confronto documentale.");
    // A fixed count, so adding or removing a shortcut row means changing it here.
    EXPECT_EQ(settings->shortcuts()->rows().size(), 21);
}

TEST_F(SettingsTest, TheSectionsStandInOrderWithTheUpdatesBeforeTheShortcuts)
{
    openSettings();
    QStringList names;
    for (QWidget* section : settings->sections())
        names << section->objectName();
    EXPECT_EQ(names, (QStringList{"AppearanceSection", "AgentSection", "WhatsappSection", "UpdateSection",
                                  "ShortcutsSection"}));
    // A build without a build number never updates itself, and says so.
    auto* updates = static_cast<UpdateSection*>(settings->sections()[3]);
    EXPECT_EQ(updates->caption()->text(), "Aggiornamenti");
    // The sentence may arrive after the view is built, hence the wait. The buttons are looked at
    // only once it is there.
    EXPECT_TRUE(waitUntil([&] { return updates->help()->text() == "Questa versione non si aggiorna da sola."; }))
        << updates->help()->text().toStdString();
    EXPECT_FALSE(updates->checkButton()->isVisible());
    EXPECT_FALSE(updates->updateButton()->isVisible());
}

// The fixture's SetUp leaves the credentials without a key, so the view opens in its unconnected
// state with nothing more to prepare.
TEST_F(SettingsTest, WithoutAKeyTheServerRowExplainsAndTheDialogEntersOne)
{
    openSettings();
    EXPECT_EQ(settings->serverPill()->props().label, "Agente non collegato");
    EXPECT_EQ(settings->accessKeyButton()->text(), "Inserisci");

    QTest::mouseClick(settings->accessKeyButton(), Qt::LeftButton);
    auto dialog = openDialog<AccessDialog>();
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->cancelButton()->text(), "Annulla");
    AccessForm* form = dialog->form();
    QTest::keyClicks(form->keyField(), goodKey);
    form->noticeBox()->setChecked(true);
    QTest::mouseClick(form->activateButton(), Qt::LeftButton);
    // The dialog pointer is guarded and turns null when the dialog deletes itself, so both a
    // hidden and a deleted dialog count as closed.
    ASSERT_TRUE(waitUntil([&] { return !dialog || !dialog->isVisible(); }, 10000)) << "a good key closes the dialog";
    // The renewed client changes the rows at once.
    EXPECT_TRUE(waitUntil([&] { return settings->accessKeyButton()->text() == "Sostituisci"; }));
    EXPECT_NE(settings->serverPill()->props().label, "Agente non collegato");
}

// The dialog grows with the form's error instead of cutting its button off
// below a scroll bar; it scrolls only where the screen has no more room.
TEST_F(SettingsTest, TheAccessDialogGrowsForTheFormsErrorSoTheButtonStaysWhole)
{
    openSettings();
    QTest::mouseClick(settings->accessKeyButton(), Qt::LeftButton);
    auto dialog = openDialog<AccessDialog>();
    ASSERT_TRUE(dialog);
    AccessForm* form = dialog->form();
    QScrollArea* scroll = dialog->scrollArea();
    // Maps the part into the viewport's coordinates and asks for its full rectangle to lie inside,
    // so a button cut by a single row of pixels fails.
    auto showsWhole = [&](QWidget* part) {
        const QRect inView(part->mapTo(scroll->viewport(), QPoint()), part->size());
        return scroll->viewport()->rect().contains(inView);
    };
    // Lets pending layouts run first, so that the height kept below is the settled one without an
    // error.
    QApplication::processEvents();
    EXPECT_EQ(scroll->verticalScrollBar()->maximum(), 0) << "nothing to scroll without an error";
    EXPECT_TRUE(showsWhole(form->activateButton()));
    const int before = dialog->height();

    // One key has the prefix but is too short, the other lacks the prefix. Both have to end in the
    // same message.
    const struct {
        const char* what;
        QString key;
    } cases[] = {
        {"a key of the wrong form", QStringLiteral("jlv_short")},
        {"a key without the prefix", QStringLiteral("abc_AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        form->keyField()->setText(c.key);
        form->noticeBox()->setChecked(true);
        QTest::mouseClick(form->activateButton(), Qt::LeftButton);
        // Read directly after the click, so the form has to refuse such a key on the spot, without
        // waiting for an answer from the service.
        ASSERT_EQ(form->shownError(), "Inserisci una chiave Jelvor completa, con prefisso jlv_.");
        // The height is compared with the one before the first error. In the second round the
        // dialog may already be tall enough, and it must not have shrunk back.
        ASSERT_TRUE(waitUntil([&] { return dialog->height() > before; })) << "the dialog kept its height";
        EXPECT_EQ(scroll->verticalScrollBar()->maximum(), 0) << "the form scrolls although the screen has room";
        EXPECT_TRUE(showsWhole(form->activateButton())) << "the button is cut";
        EXPECT_TRUE(showsWhole(form->keyField()));
        // Growing has a limit: the dialog with its window frame still has to fit the screen's
        // usable area.
        EXPECT_LE(dialog->frameGeometry().height(), dialog->screen()->availableGeometry().height());
    }
}

// SetUp puts the service double's address in QUILLORY_URL, which is the condition that makes the
// reset refuse. The refusal is read from the fixture's messenger.
TEST_F(SettingsTest, ResetRefusesWhileTheEnvironmentNamesTheAddress)
{
    storeGoodKey();
    openSettings();
    QTest::mouseClick(settings->resetButton(), Qt::LeftButton);
    EXPECT_EQ(messenger->currentNotice(),
              "L'indirizzo del servizio è impostato dall'ambiente QUILLORY_URL: chiedi all'amministratore di aggiornarlo.");
}

} // namespace
} // namespace quillory

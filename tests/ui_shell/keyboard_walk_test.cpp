// The whole window by keyboard alone, as a user who cannot use a pointer
// meets it: the program's frame (the document keys, the desktop-shell root,
// the access gate) over the service double, walked by Tab from the first
// control to the last and back by Shift+Tab, on the sign-in form, a chat with
// a reply, the side panel's tabs, the new-chat view, the settings and the
// dialogs. Every stop must show the focus ring (painted: its pixels are
// looked for), be a control and not a container, keep to the reading order
// of its column, and carry an accessible name and role; the walk back must
// be the walk forth reversed.

#include "shell_fixture.h"
#include "support/pixels_near.h"

#include "app.h"
#include "core/theme/app_theme.h"
#include "core/time/date_time.h"
#include "features/agent/chat/chat_cards.h"
#include "features/agent/session/agent_controller.h"
#include "features/workspace/ui_notifier.h"
#include "features/workspace/viewer/viewer_notifier.h"
#include "features/workspace/workspace_notifier.h"
#include "ui/access/access_dialog.h"
#include "ui/access/access_form.h"
#include "ui/shell/access_gate.h"
#include "ui/app_actions/app_actions.h"
#include "ui/app_actions/confirm_delete_dialog.h"
#include "ui/common/color_role.h"
#include "ui/common/cross_fade_stack.h"
#include "ui/common/empty_state.h"
#include "ui/common/focus_ring.h"
#include "ui/chat/chat_header.h"
#include "ui/common/toolbar_button.h"
#include "ui/panel/side_panel.h"
#include "ui/pdf/pdf_page_view.h"
#include "ui/pdf/pdf_preview.h"
#include "ui/pdf/pdf_preview_controls.h"
#include "ui/shell/app_shell.h"
#include "ui/shell/panel_overlay.h"
#include "ui/shell/slide.h"
#include "ui/shell/view_switcher.h"

#include "../tivex/src/safe_reading_order.h"
#include "../tivex/src/tivex.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTextEdit>
#include <QToolButton>

namespace quillory {
namespace {

using testing::waitUntil;

QRect boxOf(const QWidget* w) { return QRect(w->mapTo(w->window(), QPoint(0, 0)), w->size()); }

QString accessibleName(QWidget* w)
{
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(w);
    return a ? a->text(QAccessible::Name) : QString();
}

QString describe(QWidget* w)
{
    if (!w)
        return QStringLiteral("(nothing)");
    const QRect box = boxOf(w);
    return QStringLiteral("%1 '%2' \"%3\" at %4,%5")
        .arg(QString::fromLatin1(w->metaObject()->className()), w->objectName(), accessibleName(w))
        .arg(box.x())
        .arg(box.y());
}

// Roles a reader announces as nothing in particular.
bool emptyRole(QAccessible::Role role)
{
    return role == QAccessible::NoRole || role == QAccessible::Client || role == QAccessible::Pane
           || role == QAccessible::LayeredPane || role == QAccessible::Grouping || role == QAccessible::Window;
}

// A stop that shows nothing of its own: a bare widget, frame or scroll area,
// or one holding other stops (a field's own buttons aside).
bool isContainer(QWidget* w)
{
    const QByteArray cls = w->metaObject()->className();
    if (cls == "QWidget" || cls == "QFrame" || cls == "QScrollArea" || cls == "QAbstractScrollArea")
        return true;
    if (qobject_cast<QLineEdit*>(w))
        return false;
    for (QWidget* inner : w->findChildren<QWidget*>())
        if (tivex::SafeReadingOrderTraversalPolicy::traversable(inner, w->window()))
            return true;
    return false;
}

// Pixels of the primary colour along the ring's box.
int ringPixels(QWidget* window, const QRect& box)
{
    const QImage shot = window->grab(box.adjusted(-1, -1, 1, 1)).toImage();
    const qreal scale = shot.devicePixelRatio();
    return int(testing::pixelsNear(shot, colorOf(ColorRole::primary)) / (scale * scale));
}

class KeyboardWalk : public testing::ShellFixture {
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        const QString assets = QStringLiteral(QUILLORY_TEST_DATA_DIR "/assets");
        ASSERT_TRUE(loadInterFonts(assets) && loadIconFont(assets));
        FocusRing::install();
    }

    // A chat with a question and a reply with a heading, a link and a list.
    void chatWithAReply()
    {
        auto chat = container->notifier(agentProvider)->chatFor(QStringLiteral("ta"));
        const DateTime at = DateTime::fromQDateTime(QDateTime(QDate(2025, 3, 12), QTime(10, 30)));
        chat->add(ChatCards::say(ChatAuthor::user(), QStringLiteral("Prepara la diffida per le fatture"), at,
                                 QStringLiteral("m1")));
        chat->add(ChatCards::say(ChatAuthor::agent(),
                                 QStringLiteral("## Diffida\n\nEcco la bozza. Vedi [il sito](https://example.com).\n\n"
                                                "- primo punto\n- secondo punto\n"),
                                 at, QStringLiteral("m2")));
    }

    // The program's frame around the gate, as its start builds it.
    void openFrame()
    {
        ProviderContainer* c = container.get();
        FrameActions actions;
        actions.undo = [] {};
        actions.redo = [] {};
        actions.desktopShell = [c](QWidget* content) -> QWidget* {
            return new tivex::Tivex(content, AppActions(*c).shortcutMap(), AppActions(*c).contextMenuItems());
        };
        gate = new AccessGate(*container);
        frame = place(new QuilloryApp(*container, gate, actions));
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    }

    // A screen changed: laid out, no view fading in over another and no
    // column sliding, and the preview on show (if any) showing its PDF with
    // the viewer's controls over it: they come only with the first render,
    // which a loaded machine may finish after the screen itself.
    void settleScreen()
    {
        EXPECT_TRUE(waitUntil([&] { return atRest(); }, 30000))
            << "the screen does not come to rest: " << unrest().toStdString();
        settle();
    }

    bool atRest() const { return unrest().isEmpty(); }

    // A preview on show, with its PDF.
    bool previewShown() const
    {
        const QList<PdfPreview*> previews = window->findChildren<PdfPreview*>();
        return std::any_of(previews.begin(), previews.end(), [](PdfPreview* p) { return p->isVisible() && p->isReady(); })
               && atRest();
    }

    // What still moves or loads, or nothing.
    QString unrest() const
    {
        for (CrossFadeStack* s : window->findChildren<CrossFadeStack*>())
            if (s->isFading())
                return QStringLiteral("a view fading in");
        for (ViewSwitcher* s : window->findChildren<ViewSwitcher*>())
            if (s->isFading())
                return QStringLiteral("the main view fading in");
        for (Slide* s : window->findChildren<Slide*>())
            if (s->isSliding())
                return QStringLiteral("a column sliding");
        for (PdfPreview* p : window->findChildren<PdfPreview*>()) {
            if (!p->isVisible() || p->failure()->isVisible())
                continue;
            PdfPageView* pages = p->pageView();
            if (!pages || pages->pageCount() == 0 || !p->controls()->isVisible())
                return QStringLiteral("the preview still rendering");
            // The controls follow the viewer, which follows the pages loaded.
            if (container->read(viewerProvider)->pageCount() != pages->pageCount())
                return QStringLiteral("the preview's controls not yet told the pages");
        }
        return {};
    }

    static void settle()
    {
        for (int i = 0; i < 5; ++i) {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            QCoreApplication::processEvents();
        }
    }

    void tab(QWidget* top, bool forward)
    {
        QWidget* at = QApplication::focusWidget();
        QTest::keyClick(at ? at : top, Qt::Key_Tab, forward ? Qt::NoModifier : Qt::ShiftModifier);
        settle();
    }

    // One round by Tab from the focus, until it is back where it began.
    QList<QWidget*> round(QWidget* top, bool forward, QStringList& faults, const QString& screen)
    {
        QList<QWidget*> stops;
        QWidget* start = QApplication::focusWidget();
        for (int i = 0; i < 150; ++i) {
            tab(top, forward);
            QWidget* now = QApplication::focusWidget();
            if (!now) {
                faults << screen + QStringLiteral(": Tab left nothing with the focus");
                break;
            }
            if (stops.contains(now))
                break;
            stops << now;
            if (start == nullptr)
                start = now;
            if (forward)
                checkStop(now, faults, screen);
            if (now == start)
                break;
        }
        return stops;
    }

    void checkStop(QWidget* w, QStringList& faults, const QString& screen)
    {
        const QString at = screen + QStringLiteral(": ") + describe(w);
        if (isContainer(w))
            faults << at + QStringLiteral(" is a container");
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(w);
        if (!a || emptyRole(a->role()))
            faults << at + QStringLiteral(" has no role");
        if (!a || a->text(QAccessible::Name).trimmed().isEmpty())
            faults << at + QStringLiteral(" has no name");
        if (FocusRing::ringed() != w) {
            faults << at + QStringLiteral(" shows no ring");
            return;
        }
        const QRect box = FocusRing::ringBox();
        const int perimeter = 2 * (box.width() + box.height());
        if (ringPixels(w->window(), box) < perimeter / 2) {
            faults << at + QStringLiteral(" paints no ring");
            if (const QByteArray shots = qgetenv("QUILLORY_RING_SHOTS"); !shots.isEmpty())
                w->window()->grab(box.adjusted(-4, -4, 4, 4)).save(QString::fromLocal8Bit(shots) + QLatin1Char('/') + screen + QLatin1Char('-') + w->objectName() + QStringLiteral(".png"));
        }
    }

    // Forth and back from the focus; the order checked along the way.
    QList<QWidget*> walk(QWidget* top, const QString& screen, QStringList& faults)
    {
        const QList<QWidget*> forth = round(top, true, faults, screen);
        // Above the last stop and not in a column to its right: once, where
        // the round goes from the window's last control to its first.
        QStringList upward;
        for (qsizetype i = 1; i < forth.size(); ++i) {
            const QRect a = boxOf(forth[i - 1]);
            const QRect b = boxOf(forth[i]);
            if (b.bottom() < a.top() && b.left() < a.right())
                upward << screen + QStringLiteral(": back up the column from ") + describe(forth[i - 1])
                              + QStringLiteral(" to ") + describe(forth[i]);
        }
        if (upward.size() > 1)
            faults << upward;
        QList<QWidget*> back = round(top, false, faults, screen);
        std::reverse(back.begin(), back.end());
        // Back from the first stop after the start: the start comes last.
        if (!forth.isEmpty() && !back.isEmpty()) {
            QList<QWidget*> rotated = back;
            while (!rotated.isEmpty() && rotated.front() != forth.front())
                rotated.push_back(rotated.takeFirst());
            if (rotated != forth)
                faults << screen + QStringLiteral(": Shift+Tab does not retrace Tab (%1 stops forth, %2 back)")
                                       .arg(forth.size())
                                       .arg(back.size());
        }
        // Every control the keyboard could reach was met.
        for (QWidget* w : top->window()->findChildren<QWidget*>())
            if (tivex::SafeReadingOrderTraversalPolicy::traversable(w, top->window()) && !forth.contains(w)
                && w->window() == top->window())
                faults << screen + QStringLiteral(": never reached ") + describe(w);
        return forth;
    }

    static bool has(const QList<QWidget*>& stops, const QString& name)
    {
        return std::any_of(stops.begin(), stops.end(), [&](QWidget* w) { return w->objectName() == name; });
    }

    AccessGate* gate = nullptr;
    QWidget* frame = nullptr;
};

TEST_F(KeyboardWalk, EveryScreenOfTheWindowByTabAndBack)
{
    makeContainer();
    chatWithAReply();
    ASSERT_NO_FATAL_FAILURE(openFrame());
    ASSERT_TRUE(waitUntil([&] { return gate->form() && gate->form()->isVisible(); }));
    settleScreen();
    QStringList faults;

    // The sign-in form: the field has the focus; the eye is reached after it.
    EXPECT_EQ(QApplication::focusWidget(), gate->form()->keyField());
    QList<QWidget*> stops = walk(window.get(), QStringLiteral("sign-in"), faults);
    EXPECT_TRUE(has(stops, QStringLiteral("AccessKeyVisibilityButton")));

    // Signed in by keys alone: the key, Tab to the eye and the notice, Space
    // ticks it, Tab to the button, Enter presses it.
    gate->form()->keyField()->setFocus(Qt::TabFocusReason);
    QTest::keyClicks(gate->form()->keyField(), goodKey);
    for (QWidget* w = QApplication::focusWidget(); w != gate->form()->noticeBox(); w = QApplication::focusWidget()) {
        tab(window.get(), true);
        ASSERT_NE(QApplication::focusWidget(), gate->form()->keyField()) << "the notice is never reached";
    }
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    tab(window.get(), true);
    ASSERT_EQ(QApplication::focusWidget()->objectName(), QStringLiteral("ActivateButton"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return gate->shell() && gate->shell()->isLoaded(); }));
    settleScreen();
    ASSERT_TRUE(QApplication::focusWidget());
    EXPECT_EQ(QApplication::focusWidget()->objectName(), QStringLiteral("agent-input"))
        << "after sign-in the composer has the focus, not " << describe(QApplication::focusWidget()).toStdString();

    // The chat with its reply and the panel's preview. The panel and its
    // preview come after the chat, the PDF and the viewer's controls over
    // it after its first render: the walk waits for them.
    ASSERT_TRUE(waitUntil([&] { return previewShown(); }, 30000)) << "the preview never shows its PDF";
    settleScreen();
    stops = walk(window.get(), QStringLiteral("chat"), faults);
    for (const char* name : {"MessageCopy", "panelTab", "HideSidebar", "NewProject", "SidebarSettings"})
        EXPECT_TRUE(has(stops, QString::fromLatin1(name))) << name << " is never reached";

    // The panel's tabs: one stop, the arrows move between them.
    AppActions(*container).openTab(PanelTab::ofKind(PanelTabKind::library));
    AppActions(*container).openTab(PanelTab::ofKind(PanelTabKind::log));
    settleScreen();
    auto tabs = [&] { return gate->shell()->findChild<PanelTabStrip*>()->tabs(); };
    ASSERT_GE(tabs().size(), 3);
    PanelTabButton* active = nullptr;
    for (PanelTabButton* t : tabs())
        if (t->isActive())
            active = t;
    ASSERT_EQ(active, tabs().back());
    active->setFocus(Qt::TabFocusReason);
    stops = walk(window.get(), QStringLiteral("log tab"), faults);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Left);
    settleScreen();
    EXPECT_EQ(QApplication::focusWidget(), tabs()[tabs().size() - 2]);
    EXPECT_TRUE(tabs()[tabs().size() - 2]->isActive());
    stops = walk(window.get(), QStringLiteral("library tab"), faults);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Home);
    settleScreen();
    EXPECT_EQ(QApplication::focusWidget(), tabs().front());
    EXPECT_TRUE(tabs().front()->isActive());

    // Enter in the composer sends and leaves the focus there.
    QWidget* field = gate->shell()->findChild<QWidget*>(QStringLiteral("agent-input"));
    field->setFocus(Qt::TabFocusReason);
    QTest::keyClicks(field, QStringLiteral("Grazie"));
    QTest::keyClick(field, Qt::Key_Return);
    settleScreen();
    EXPECT_EQ(QApplication::focusWidget(), field);

    // The new-chat view, and a chat started from it keeps the composer.
    AppActions(*container).newChat();
    settleScreen();
    ASSERT_TRUE(QApplication::focusWidget());
    EXPECT_EQ(QApplication::focusWidget()->objectName(), QStringLiteral("agent-input"));
    stops = walk(window.get(), QStringLiteral("new chat"), faults);
    field = QApplication::focusWidget();
    QTest::keyClicks(field, QStringLiteral("Una nuova pratica"));
    QTest::keyClick(field, Qt::Key_Return);
    settleScreen();
    ASSERT_TRUE(QApplication::focusWidget());
    EXPECT_EQ(QApplication::focusWidget()->objectName(), QStringLiteral("agent-input"));
    EXPECT_NE(QApplication::focusWidget(), field) << "the new chat's own composer";

    // The settings.
    container->notifier(uiProvider)->show(AppSection::settings);
    settleScreen();
    QWidget* settings = gate->shell()->findChild<QWidget*>(QStringLiteral("SettingsView"));
    ASSERT_TRUE(settings);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    stops = walk(window.get(), QStringLiteral("settings"), faults);

    // The access dialog over the settings, by its own window's order.
    spawn(showAccessDialog(container.get(), QPointer<QWidget>(settings)), [](std::exception_ptr) {});
    QPointer<AccessDialog> dialog = openDialog<AccessDialog>();
    ASSERT_TRUE(dialog);
    settleScreen();
    stops = walk(dialog, QStringLiteral("access dialog"), faults);
    EXPECT_TRUE(has(stops, QStringLiteral("AccessKeyVisibilityButton")));
    EXPECT_TRUE(has(stops, QStringLiteral("AccessDialogCancel")));
    dialog->reject();
    settleScreen();

    // The question before a deletion.
    auto answer = std::make_shared<std::optional<bool>>();
    spawn(
        [](QPointer<QWidget> parent, std::shared_ptr<std::optional<bool>> out) -> Task<> {
            *out = co_await confirmDelete(parent, QStringLiteral("Eliminare la chat?"), QStringLiteral("Non si annulla."));
        }(QPointer<QWidget>(settings), answer),
        [](std::exception_ptr) {});
    QPointer<ConfirmDeleteDialog> question = openDialog<ConfirmDeleteDialog>();
    ASSERT_TRUE(question);
    settleScreen();
    walk(question, QStringLiteral("delete question"), faults);
    question->reject();
    ASSERT_TRUE(waitUntil([&] { return answer->has_value(); }));

    EXPECT_TRUE(faults.isEmpty()) << faults.join(QLatin1Char('\n')).toStdString();
}

// What a reader hears of the shell's own controls: the role, the name and
// the states that matter, control by control.
TEST_F(KeyboardWalk, TheShellsControlsCarryTheirRolesNamesAndStates)
{
    makeContainer();
    chatWithAReply();
    storeGoodKey();
    ASSERT_NO_FATAL_FAILURE(openFrame());
    ASSERT_TRUE(waitUntil([&] { return gate->shell() && gate->shell()->isLoaded(); }));
    AppActions(*container).openTab(PanelTab::ofKind(PanelTabKind::library));
    settleScreen();
    auto iface = [&](const QString& name, const std::function<bool(QWidget*)>& which = {}) -> QAccessibleInterface* {
        for (QWidget* w : window->findChildren<QWidget*>(name))
            if (w->isVisible() && (!which || which(w)))
                return QAccessible::queryAccessibleInterface(w);
        return nullptr;
    };
    auto textIs = [](const QString& text) {
        return [text](QWidget* w) { return accessibleName(w).contains(text); };
    };
    struct Case {
        const char* what;
        QAccessibleInterface* control;
        QAccessible::Role role;
        QString name; // contained in the name
        std::function<bool(const QAccessible::State&)> state;
        bool presses;
    };
    auto any = [](const QAccessible::State&) { return true; };
    const std::vector<Case> cases = {
        {"the prompt field", iface(QStringLiteral("agent-input")), QAccessible::EditableText, QString(), any, false},
        {"the open chat's row", iface(QStringLiteral("RowSurface"), [](QWidget* w) { return w->property("accessibleSelected").toBool(); }),
         QAccessible::ListItem, QString(), [](const QAccessible::State& s) { return s.selectable && s.selected; }, true},
        {"a project row", iface(QStringLiteral("RowSurface"), [](QWidget* w) { return w->property("accessibleExpanded").isValid(); }),
         QAccessible::ListItem, QString(), [](const QAccessible::State& s) { return s.expandable && s.expanded; }, true},
        {"the active panel tab", iface(QStringLiteral("panelTab"), textIs(QStringLiteral("Libreria"))), QAccessible::PageTab,
         QStringLiteral("Libreria"), [](const QAccessible::State& s) { return s.selected && s.focusable; }, true},
        {"another panel tab", iface(QStringLiteral("panelTab"), [](QWidget* w) { return !accessibleName(w).contains(QStringLiteral("Libreria")); }),
         QAccessible::PageTab, QString(), [](const QAccessible::State& s) { return s.selectable && !s.selected; }, true},
        {"the document picker", iface(QStringLiteral("DocumentPicker")), QAccessible::ButtonMenu, QString(), any, true},
        {"a message's Copia", iface(QStringLiteral("MessageCopy")), QAccessible::Button, QStringLiteral("Copia"),
         [](const QAccessible::State& s) { return !s.disabled; }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(c.control);
        EXPECT_EQ(c.control->role(), c.role);
        EXPECT_FALSE(c.control->text(QAccessible::Name).trimmed().isEmpty());
        if (!c.name.isEmpty()) {
            EXPECT_TRUE(c.control->text(QAccessible::Name).contains(c.name))
                << c.control->text(QAccessible::Name).toStdString();
        }
        EXPECT_TRUE(c.state(c.control->state()));
        QAccessibleActionInterface* actions = c.control->actionInterface();
        EXPECT_EQ(actions && actions->actionNames().contains(QAccessibleActionInterface::pressAction()), c.presses);
    }

    // The page text tells the page: a text, with nothing to press.
    PanelTabButton* preview = gate->shell()->findChild<PanelTabStrip*>()->tabs().front();
    QTest::keyClick(preview, Qt::Key_Space);
    settleScreen();
    QAccessibleInterface* page = iface(QStringLiteral("PageText"));
    ASSERT_TRUE(page);
    EXPECT_EQ(page->role(), QAccessible::StaticText);
    EXPECT_FALSE(page->text(QAccessible::Name).isEmpty());
    QAccessibleActionInterface* pageActions = page->actionInterface();
    EXPECT_FALSE(pageActions && pageActions->actionNames().contains(QAccessibleActionInterface::pressAction()));

    // The settings: headings, and the theme's choices as radio buttons.
    container->notifier(uiProvider)->show(AppSection::settings);
    settleScreen();
    QAccessibleInterface* title = iface(QStringLiteral("SettingsSectionCaption"));
    ASSERT_TRUE(title);
    EXPECT_EQ(title->role(), QAccessible::Heading);
    int radios = 0;
    int checked = 0;
    for (QPushButton* b : window->findChildren<QPushButton*>())
        if (b->isVisible() && b->property("segment").toBool()) {
            QAccessibleInterface* a = QAccessible::queryAccessibleInterface(b);
            EXPECT_EQ(a->role(), QAccessible::RadioButton) << b->text().toStdString();
            ++radios;
            checked += a->state().checked ? 1 : 0;
        }
    EXPECT_GE(radios, 3);
    EXPECT_EQ(checked, 1) << "one choice of the group is on";
}

// Over the chat, where the panel has no room beside it: opening it puts the
// keyboard on the tab asked for, Tab and Shift+Tab go round the panel's own
// controls only (each a control with its ring, name and role), the chat
// under the scrim is never reached, and closing gives the keyboard back to
// the control that opened the panel.
TEST_F(KeyboardWalk, ThePanelOverTheChatHoldsTheKeyboardUntilItClosesAndGivesItBack)
{
    window->resize(1000, 800);
    makeContainer();
    chatWithAReply();
    storeGoodKey();
    ASSERT_NO_FATAL_FAILURE(openFrame());
    ASSERT_TRUE(waitUntil([&] { return gate->shell() && gate->shell()->isLoaded(); }));
    settleScreen();
    AppShell* shell = gate->shell();
    auto overlayOpen = [&] {
        PanelOverlay* o = shell->panelOverlay();
        return o && o->isOpen() && !o->slide()->isSliding() && o->isAncestorOf(QApplication::focusWidget());
    };
    auto overlayGone = [&] { return !shell->panelOverlay() || !shell->panelOverlay()->isVisible(); };
    QStringList faults;

    struct Way {
        const char* how;
        std::function<QWidget*()> opener;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        PanelTabKind kind;
        Qt::Key closeKey;
        Qt::KeyboardModifiers closeModifiers;
    };
    const Way ways[] = {
        {"the header's panel button by Space, closed by Escape",
         [&] { return static_cast<QWidget*>(shell->findChild<ChatHeader*>()->panelButton()); }, Qt::Key_Space,
         Qt::NoModifier, PanelTabKind::preview, Qt::Key_Escape, Qt::NoModifier},
        {"the library's keys in the composer, closed by the panel's keys",
         [&] { return shell->findChild<QWidget*>(QStringLiteral("agent-input")); }, Qt::Key_T, Qt::ControlModifier,
         PanelTabKind::library, Qt::Key_J, Qt::ControlModifier},
    };
    for (const Way& way : ways) {
        SCOPED_TRACE(way.how);
        QWidget* opener = way.opener();
        ASSERT_TRUE(opener);
        opener->setFocus(Qt::TabFocusReason);
        settle();
        QTest::keyClick(opener, way.key, way.modifiers);
        ASSERT_TRUE(waitUntil(overlayOpen)) << "the keyboard goes into the panel";
        settleScreen();
        PanelOverlay* overlay = shell->panelOverlay();
        auto* tab = qobject_cast<PanelTabButton*>(QApplication::focusWidget());
        ASSERT_TRUE(tab) << "on the tab, not " << describe(QApplication::focusWidget()).toStdString();
        EXPECT_TRUE(tab->isActive());
        const ChatThreadPtr thread = container->read(workspaceProvider)->activeThread();
        ASSERT_TRUE(thread && thread->activeTab());
        EXPECT_EQ(thread->activeTab()->kind, way.kind);

        const QString screen = QStringLiteral("panel over the chat, ") + QString::fromLatin1(way.how);
        const QList<QWidget*> forth = round(window.get(), true, faults, screen);
        EXPECT_GE(forth.size(), 3);
        EXPECT_EQ(forth.back(), tab) << "the round comes back to the tab";
        for (QWidget* w : forth)
            if (!overlay->isAncestorOf(w))
                faults << screen + QStringLiteral(": Tab left the panel for ") + describe(w);
        for (QWidget* w : overlay->findChildren<QWidget*>())
            if (tivex::SafeReadingOrderTraversalPolicy::traversable(w, window.get()) && !forth.contains(w))
                faults << screen + QStringLiteral(": never reached ") + describe(w);
        QList<QWidget*> back = round(window.get(), false, faults, screen);
        std::reverse(back.begin(), back.end());
        QList<QWidget*> rotated = back;
        while (!rotated.isEmpty() && !forth.isEmpty() && rotated.front() != forth.front())
            rotated.push_back(rotated.takeFirst());
        EXPECT_EQ(rotated, forth) << "Shift+Tab retraces Tab";

        // A click that would put the focus in the chat under the scrim.
        opener->setFocus(Qt::MouseFocusReason);
        EXPECT_TRUE(overlay->isAncestorOf(QApplication::focusWidget())) << "the chat under the scrim takes no focus";

        QTest::keyClick(QApplication::focusWidget(), way.closeKey, way.closeModifiers);
        ASSERT_TRUE(waitUntil(overlayGone)) << "it closes";
        EXPECT_EQ(QApplication::focusWidget(), opener) << "the keyboard is back on the opener, not "
                                                       << describe(QApplication::focusWidget()).toStdString();
    }
    EXPECT_TRUE(faults.isEmpty()) << faults.join(QLatin1Char('\n')).toStdString();
}

} // namespace
} // namespace quillory

// A theme switch (Ctrl+Shift+L) while the window stands: every screen with
// its panel tabs then looks as the same screen started in that theme, and
// the panel keeps to the window's right edge at every width it docks at.

#include "program_shell.h"

#include "core/theme/app_theme.h"
#include "features/workspace/workspace_notifier.h"
#include "ui/common/page_thumbnail.h"
#include "ui/panel/side_panel.h"
#include "ui/shell/resize_handle.h"

#include <QMouseEvent>

#include <algorithm>
#include <map>

namespace quillory {
namespace {

using testing::waitUntil;

// What a widget's palette says, role by role, in the active group.
QList<QRgb> paletteOf(const QWidget* w)
{
    // Two lists compare by position: index 0 is always Window and index 8 PlaceholderText.
    // expectSame reports that index, so the order here is part of its message.
    QList<QRgb> out;
    for (const QPalette::ColorRole role :
         {QPalette::Window, QPalette::WindowText, QPalette::Base, QPalette::Text, QPalette::Button,
          QPalette::ButtonText, QPalette::Highlight, QPalette::HighlightedText, QPalette::PlaceholderText})
        out << w->palette().color(QPalette::Active, role).rgba();
    return out;
}

// A widget's place in the tree: class, name and rank among its like siblings, up to the top.
QString pathOf(const QWidget* w, const QWidget* top)
{
    // Built from the widget upwards, each part put in front, so the path reads from the top down.
    // The top itself is left out; asked for the top, the path is empty.
    QStringList parts;
    for (; w && w != top; w = w->parentWidget()) {
        int rank = 0;
        if (const QWidget* parent = w->parentWidget())
            for (const QObject* sibling : parent->children()) {
                // Counting stops at the widget itself, so only like siblings before it count: the
                // third unnamed QWidget under a parent becomes "QWidget#[2]".
                if (sibling == w)
                    break;
                if (sibling->metaObject() == w->metaObject() && sibling->objectName() == w->objectName())
                    ++rank;
            }
        parts.prepend(QString::fromLatin1(w->metaObject()->className()) + QLatin1Char('#') + w->objectName()
                      + QLatin1Char('[') + QString::number(rank) + QLatin1Char(']'));
    }
    return parts.join(QLatin1Char('/'));
}

// One screen as it stood at one moment: look() fills it, and expectSame holds the look after the
// switches against the one from a fresh start.
struct Look {
    // Keyed by pathOf and not by pointer, since the two looks compared come from different windows
    // with different widget objects.
    std::map<QString, QList<QRgb>> palettes;
    // The panel's strip and its tab's tool rows, as painted.
    QImage top;
};

// Pixels further apart than antialiasing makes them.
int differingPixels(const QImage& a, const QImage& b)
{
    // Images of unlike size have no pixels to pair, so every pixel of the first one counts as
    // different.
    if (a.size() != b.size())
        return a.width() * a.height();
    int count = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QColor p = a.pixelColor(x, y);
            const QColor q = b.pixelColor(x, y);
            // The three channel distances are summed: 16 on each makes 48 and still passes, 17 on
            // one and 16 on the others makes 49 and counts.
            if (std::abs(p.red() - q.red()) + std::abs(p.green() - q.green()) + std::abs(p.blue() - q.blue()) > 48)
                ++count;
        }
    return count;
}

// A test opens the window first, then show() brings up a screen, switchTheme() flips the theme and
// look() records the result. The steps assert inside void functions, which ends only the step
// itself, so callers wrap them in ASSERT_NO_FATAL_FAILURE to stop the test too.
class ThemeSwitch : public testing::ProgramShell {
protected:
    struct Screen {
        const char* name;
        PanelTab tab;
        EditorMode mode = EditorMode::preview;
    };

    // The names are keys of the fresh looks and parts of file names, so they must stay unique. The
    // order matters as well: the width test takes entries 0 and 1 by position.
    static std::vector<Screen> screens()
    {
        return {
            {"preview", PanelTab::preview(QStringLiteral("a"))},
            {"editor", PanelTab::preview(QStringLiteral("a")), EditorMode::edit},
            {"source", PanelTab::source(QStringLiteral("Contratto_fornitura.pdf"), 3, QString(), QStringLiteral("s1"))},
            {"review", PanelTab::ofKind(PanelTabKind::review)},
            {"library", PanelTab::ofKind(PanelTabKind::library)},
            {"log", PanelTab::ofKind(PanelTabKind::log)},
        };
    }

    void show(const Screen& screen)
    {
        // The screen's tab alone in the strip, whatever the workspace kept.
        auto workspace = container->notifier(workspaceProvider);
        // The state is read anew in each round because closing a tab changes it. The loop ends
        // when the active thread has no tabs left, or when there is no active thread.
        while (const ChatThreadPtr thread = container->read(workspaceProvider)->activeThread()) {
            if (thread->tabs().isEmpty())
                break;
            workspace->closeTab(thread->tabs().front());
        }
        // Set for every screen, so that the edit mode of "editor" does not carry over to "source",
        // which comes next.
        container->notifier(uiProvider)->setEditorMode(screen.mode);
        AppActions(*container).openTab(screen.tab);
        settle();
        // The panel is looked up again at every poll, as it may not exist when the wait begins.
        // look() relies on this wait: it uses the panel without a null check.
        ASSERT_TRUE(waitUntil([&] {
            SidePanel* panel = shell()->findChild<SidePanel*>();
            return panel && panel->content() && panel->content()->isVisible();
        }));
        settle();
    }

    // Reads the theme in force from the controller and not the mode stored in the ui state, so
    // waiting on it waits for the switch to be applied.
    Brightness shown() const { return ThemeController::instance().current().brightness; }

    void switchTheme()
    {
        // The brightness is remembered before the key press, so the same step works in both
        // directions, light to dark and back.
        const Brightness before = shown();
        press(Qt::Key_L, Qt::ControlModifier | Qt::ShiftModifier);
        ASSERT_TRUE(waitUntil([&] { return shown() != before; })) << "the theme switches";
        settle();
    }

    Look look()
    {
        // No caret, no ring, no pointer: what differs is the theme alone.
        if (QWidget* focused = QApplication::focusWidget())
            focused->clearFocus();
        settle();
        SidePanel* panel = shell()->findChild<SidePanel*>();
        // A page thumbnail shows its skeleton until its page image is made in
        // the background: a look taken before that tells how far the render
        // got, not which theme is shown.
        EXPECT_TRUE(waitUntil([&] {
            // The list is fetched at every poll, so thumbnails made during the wait are covered.
            // Hidden ones and those without height are not waited for.
            const auto thumbnails = panel->findChildren<PageThumbnail*>();
            return std::none_of(thumbnails.begin(), thumbnails.end(), [](const PageThumbnail* t) {
                return t->isVisible() && t->height() > 0 && t->state() == PageThumbnail::State::loading;
            });
        }, 30000)) << "the panel's thumbnails drew their pages";
        settle();
        Look out;
        // Hidden widgets are left out, so two looks of one screen need not hold the same paths;
        // expectSame allows for that.
        for (QWidget* w : shell()->findChildren<QWidget*>())
            if (w->isVisible())
                out.palettes[pathOf(w, shell())] = paletteOf(w);
        // The strip, the tab's toolbar and the line of checks under it.
        out.top = panel->grab(QRect(0, 0, panel->width(), 140)).toImage().convertToFormat(QImage::Format_RGB32);
        return out;
    }

    static void expectSame(const Look& now, const Look& fresh, const QString& what)
    {
        QStringList stale;
        for (const auto& [path, palette] : now.palettes) {
            const auto it = fresh.palettes.find(path);
            // Only widgets found in both looks are compared. A path that the fresh look lacks is
            // passed over and is no failure.
            if (it != fresh.palettes.end() && it->second != palette) {
                QStringList roles;
                // Names each role that differs by its index in paletteOf, with the colour found
                // now first and the fresh one after "not": "role 2" is the Base colour.
                for (qsizetype i = 0; i < palette.size(); ++i)
                    if (palette[i] != it->second[i])
                        roles << QStringLiteral("role %1: %2 not %3")
                                     .arg(i)
                                     .arg(QColor::fromRgba(palette[i]).name(QColor::HexArgb),
                                          QColor::fromRgba(it->second[i]).name(QColor::HexArgb));
                stale << path + QStringLiteral(" (") + roles.join(QStringLiteral(", ")) + QLatin1Char(')');
            }
        }
        EXPECT_TRUE(stale.isEmpty()) << what.toStdString() << ": the old theme's palette in\n"
                                     << stale.join(QLatin1Char('\n')).toStdString();
        // Up to one pixel in 200 may differ: a grab of 600 by 140 has 84000 pixels, so 420 are let
        // through and 421 fail.
        const int differing = differingPixels(now.top, fresh.top);
        EXPECT_LE(differing, now.top.width() * now.top.height() / 200)
            << what.toStdString() << ": the panel's top rows differ from a fresh start in " << differing << " pixels";
        // The images are written only for a look that failed, and only when the variable names a
        // folder.
        if (differing > now.top.width() * now.top.height() / 200)
            if (const QByteArray shots = qgetenv("QUILLORY_THEME_SHOTS"); !shots.isEmpty()) {
                // The folder must already exist, since saving an image does not create it. For the
                // editor after two switches the pair is editor-2-switched.png and
                // editor-2-fresh.png.
                now.top.save(QString::fromLocal8Bit(shots) + QLatin1Char('/') + what + QStringLiteral("-switched.png"));
                fresh.top.save(QString::fromLocal8Bit(shots) + QLatin1Char('/') + what + QStringLiteral("-fresh.png"));
            }
    }

    void startIn(ThemeMode mode)
    {
        // The mode is set in the callback given to openFrame, as part of the start and not as a
        // later switch; that is what makes the look a fresh one.
        ASSERT_NO_FATAL_FAILURE(openFrame(1480, true, [&] { container->notifier(uiProvider)->setThemeMode(mode); }));
    }
};

// The first pass records each of the six screens in a window started light and in one started
// dark, twelve looks in all. The second pass starts light, switches, and compares each screen with
// the recorded look of the theme it ended in.
TEST_F(ThemeSwitch, EveryPanelTabAfterOneTwoAndSevenSwitchesLooksAsStartedInThatTheme)
{
    std::map<std::pair<Brightness, std::string>, Look> fresh;
    for (const ThemeMode mode : {ThemeMode::light, ThemeMode::dark}) {
        ASSERT_NO_FATAL_FAILURE(startIn(mode));
        for (const Screen& screen : screens()) {
            ASSERT_NO_FATAL_FAILURE(show(screen));
            fresh[{shown(), screen.name}] = look();
        }
        // The old window goes before the next startIn opens another, and the pointer is cleared so
        // that it does not dangle.
        delete frame;
        frame = nullptr;
    }
    // One switch ends dark, two come back to light, and seven end dark after the theme has gone
    // back and forth several times.
    for (const int switches : {1, 2, 7}) {
        ASSERT_NO_FATAL_FAILURE(startIn(ThemeMode::light));
        for (const Screen& screen : screens()) {
            SCOPED_TRACE(::testing::Message() << screen.name << " after " << switches << " switches");
            // After an odd number of switches the previous screen left the window dark, so each
            // screen is first brought back to light. Without this the parity check below would be
            // wrong.
            container->notifier(uiProvider)->setThemeMode(ThemeMode::light);
            ASSERT_TRUE(waitUntil([&] { return shown() == Brightness::light; }));
            // The screen stands in the light theme before the switches.
            ASSERT_NO_FATAL_FAILURE(show(screen));
            for (int i = 0; i < switches; ++i)
                ASSERT_NO_FATAL_FAILURE(switchTheme());
            EXPECT_EQ(shown(), switches % 2 ? Brightness::dark : Brightness::light);
            expectSame(look(), fresh[{shown(), screen.name}],
                       QString::fromLatin1(screen.name) + QStringLiteral("-") + QString::number(switches));
        }
        delete frame;
        frame = nullptr;
    }
}

// After switches and a drag of the handle, at every width the panel docks
// at, the panel ends on the window's right edge: the chat gives way.
TEST_F(ThemeSwitch, AfterSwitchesAndADragThePanelKeepsToTheWindowsRightEdgeAtEveryWidth)
{
    ASSERT_NO_FATAL_FAILURE(openFrame(1480));
    for (const Screen& screen : {screens()[0], screens()[1]}) {
        SCOPED_TRACE(screen.name);
        // The width loop leaves the window at 1040 px, so the second screen needs the full width
        // back before its drag.
        window->resize(1480, 800);
        ASSERT_NO_FATAL_FAILURE(show(screen));
        for (int i = 0; i < 3; ++i)
            ASSERT_NO_FATAL_FAILURE(switchTheme());
        // The handle dragged left, as far as the room lets the panel grow.
        ResizeHandle* handle = shell()->resizeHandle();
        ASSERT_TRUE(handle->isVisible());
        const QPointF start = handle->mapToGlobal(QPointF(2, handle->height() / 2.0));
        // Positions are kept in global coordinates and mapped to the handle at each event, because
        // the handle itself may move as the panel grows. As in Qt's own events, a release reports
        // no button as still held.
        auto send = [handle](QEvent::Type type, QPointF global) {
            QMouseEvent event(type, handle->mapFromGlobal(global), global, Qt::LeftButton,
                              type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(handle, &event);
        };
        send(QEvent::MouseButtonPress, start);
        send(QEvent::MouseMove, start - QPointF(150, 0));
        send(QEvent::MouseMove, start - QPointF(300, 0));
        send(QEvent::MouseButtonRelease, start - QPointF(300, 0));
        // The width the drag leaves in the ui state depends on the editor mode: 900 for the
        // preview, 1100 for the editor.
        EXPECT_DOUBLE_EQ(container->read(uiProvider)->panelWidth(), screen.mode == EditorMode::preview ? 900 : 1100);
        QStringList faults;
        // Goes down pixel by pixel, 441 widths for each screen. Faults are collected and not
        // asserted, so one bad width does not hide the others.
        for (int width = 1480; width >= 1040; --width) {
            window->resize(width, 800);
            settle();
            SidePanel* panel = shell()->findChild<SidePanel*>();
            // The expected width comes from the shell's own column calculation for this window
            // width, so the test checks that the panel really stands as calculated.
            const AppShell::Columns columns = AppShell::columnsFor(width, *container->read(uiProvider), true);
            if (!panel || !panel->isVisible()) {
                faults << QStringLiteral("%1 px: no panel").arg(width);
                continue;
            }
            const QRect box = boxOf(panel);
            // QRect::right() is left plus width minus one: in a window 1480 wide, a panel 900 wide
            // must stand at 580..1479.
            if (box.right() != window->width() - 1 || box.width() != columns.panel || box.left() < 0)
                faults << QStringLiteral("%1 px: the panel stands at %2..%3, %4 wide, not %5 wide at the right edge")
                              .arg(width)
                              .arg(box.left())
                              .arg(box.right())
                              .arg(box.width())
                              .arg(columns.panel);
            // Nor is anything of the panel's rows cut off inside it.
            for (const char* name : {"panelTabStrip", "panelHide", "previewToolbar", "previewModePreview", "previewModeEdit",
                                     "previewTitle", "previewUndo", "previewRedo", "previewExport", "DocumentReviewStrip",
                                     "previewStatusBar"}) {
                // Which parts exist depends on the screen and its mode, so a part that is missing
                // or hidden is skipped.
                QWidget* part = panel->findChild<QWidget*>(QString::fromLatin1(name));
                if (!part || !part->isVisible())
                    continue;
                const QRect partBox = boxOf(part);
                if (!box.contains(partBox))
                    faults << QStringLiteral("%1 px: %2 stands at %3..%4, out of the panel's %5..%6")
                                  .arg(width)
                                  .arg(QString::fromLatin1(name))
                                  .arg(partBox.left())
                                  .arg(partBox.right())
                                  .arg(box.left())
                                  .arg(box.right());
            }
        }
        // The message gives the full count but prints only the first 20 faults, since one layout
        // error can repeat at hundreds of widths.
        EXPECT_TRUE(faults.isEmpty()) << faults.size() << " faults:\n" << faults.mid(0, 20).join(QLatin1Char('\n')).toStdString();
    }
}

} // namespace
} // namespace quillory

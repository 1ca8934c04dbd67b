#pragma once

// The shell as the program builds it: the frame (document keys, the
// desktop-shell root with the window's shortcuts, the access gate) around
// the real screens, signed in over the service double, in the fixture's
// window at a given width, with the open chat holding a reply that cites a
// source and carries a document card and a page card.

#include "shell_fixture.h"

#include "app.h"
#include "core/time/date_time.h"
#include "features/agent/chat/chat_cards.h"
#include "features/agent/session/agent_controller.h"
#include "features/workspace/ui_notifier.h"
#include "ui/app_actions/app_actions.h"
#include "ui/shell/access_gate.h"
#include "ui/shell/app_shell.h"
#include "ui/shell/panel_overlay.h"
#include "ui/shell/slide.h"

#include "../tivex/src/tivex.h"

#include <QApplication>
#include <QDateTime>
#include <QTest>

namespace quillory::testing {

class ProgramShell : public ShellFixture {
protected:
    // A source the reply cites, by its link.
    static QString sourceLink()
    {
        return QStringLiteral("[Contratto fornitura, pagina 3](jelvor-source://"
                              "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef/3?name=Contratto_fornitura.pdf)");
    }

    void replyWithCards()
    {
        auto chat = container->notifier(agentProvider)->chatFor(QStringLiteral("ta"));
        const DateTime at = DateTime::fromQDateTime(QDateTime(QDate(2025, 3, 12), QTime(10, 30)));
        chat->add(ChatCards::say(ChatAuthor::user(), QStringLiteral("Prepara la diffida"), at, QStringLiteral("m1")));
        chat->add(ChatCards::say(ChatAuthor::agent(),
                                 QStringLiteral("Ecco la bozza, come da ") + sourceLink()
                                     + QStringLiteral(".\n\n```ui:document_card\n{}\n```\n\n```ui:pdf_page\n{\"page\":1}\n```\n"),
                                 at, QStringLiteral("m2")));
    }

    // Signed in, the frame in a window `width` wide; the sidebar's column
    // hidden by the user's choice when `sidebar` is false.
    void openFrame(int width, bool sidebar = true, std::function<void()> before = {})
    {
        storeGoodKey();
        makeContainer();
        replyWithCards();
        if (!sidebar)
            container->notifier(uiProvider)->toggleSidebar();
        if (before)
            before();
        window->resize(width, 800);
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
        ASSERT_TRUE(waitUntil([&] { return gate->shell() && gate->shell()->isLoaded(); }, 20000));
        settle();
    }

    AppShell* shell() const { return gate ? gate->shell() : nullptr; }

    // The layouts have run and nothing slides.
    void settle()
    {
        waitUntil([&] {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            AppShell* s = shell();
            if (!s)
                return true;
            const bool overlaySliding = s->panelOverlay() && s->panelOverlay()->slide()->isSliding();
            return !s->sidebarSlide()->isSliding() && !s->panelSlide()->isSliding() && !overlaySliding;
        });
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            QCoreApplication::processEvents();
        }
    }

    // A key as the user presses it, where the focus is.
    void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QWidget* at = QApplication::focusWidget();
        QTest::keyClick(at ? at : window.get(), key, modifiers);
    }

    // A widget's box in the window's coordinates.
    static QRect boxOf(const QWidget* w) { return QRect(w->mapTo(w->window(), QPoint(0, 0)), w->size()); }

    AccessGate* gate = nullptr;
    QWidget* frame = nullptr;
};

} // namespace quillory::testing

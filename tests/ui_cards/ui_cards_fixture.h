#pragma once

// Cards over the sample workspace in a real container: the application's
// own agent controller (with the real approvals of each thread), the
// application's fonts and theme, a window with a notice area, and the texts
// of each card as a test reads them.

#include "features/agent/chat/chat_transcript.h"
#include "features/agent/session/agent_controller.h"
#include "support/await_task.h"
#include "support/show_window.h"
#include "ui/chat/components/chrome/card_context.h"
#include "ui/chat/components/chrome/component_card.h"
#include "ui/common/app_messenger.h"
#include "ui/common/global_key.h"
#include "ui_common/ui_common_fixture.h"
#include "workspace/workspace_fixture.h"

#include <QTest>
#include <QWidget>

#include <memory>

namespace quillory::testing {

class CardsFixture : public WorkspaceFixture {
protected:
    void SetUp() override { useTheme(Brightness::light); }

    void TearDown() override
    {
        messengerKey().attach(nullptr);
        host.reset();
        useTheme(Brightness::light);
    }

    // The sample workspace (ta bound to a, active; tb; tn) with the overrides.
    void begin(std::vector<Override> more = {})
    {
        start({}, false, std::move(more));
        host = std::make_unique<QWidget>();
        host->resize(900, 700);
        messenger = new AppMessenger(host.get());
        messengerKey().attach(messenger);
        CardScope::install(host.get(), *container);
    }

    AgentController& agent() { return *container->notifier(agentProvider); }

    // A context for a card shown as a message of the thread's transcript.
    CardContext inThread(const QString& threadId, std::shared_ptr<const AppLocalizations> l10n = nullptr)
    {
        return CardContext{.container = container.get(), .threadId = threadId, .l10n = std::move(l10n)};
    }

    // Shows the card in the window at a width, laid out.
    template<typename W>
    W* show(W* widget, int width = 760)
    {
        widget->setParent(host.get());
        widget->setGeometry(0, 0, width, widget->hasHeightForWidth() ? widget->heightForWidth(width)
                                                                       : widget->sizeHint().height());
        EXPECT_TRUE(showWindow(host.get(), widget));
        QApplication::processEvents();
        return widget;
    }

    std::unique_ptr<QWidget> host;
    AppMessenger* messenger = nullptr;
};

// The visible texts of a widget's descendants with the object name, in
// creation order (the "text" property, as tests and the gallery read it).
inline QStringList visibleTexts(const QWidget* root, const QString& objectName)
{
    QStringList out;
    for (const QWidget* w : root->findChildren<QWidget*>(objectName))
        if (w->isVisibleTo(root))
            out << w->property("text").toString();
    return out;
}

inline QString visibleText(const QWidget* root, const QString& objectName)
{
    return visibleTexts(root, objectName).join(QStringLiteral("|"));
}

} // namespace quillory::testing

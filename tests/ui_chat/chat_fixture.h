#pragma once

// The chat screens over the real application state: the sample workspace in
// a store of a temporary folder, the real agent controller and service
// client talking to the service double over loopback HTTP, a picker that
// answers with the files a test chose, and a window with the notice area
// and the dialog host attached, as the application root has them.

#include "features/access/desktop_credentials.h"
#include "features/agent/attachments/attachment_picker.h"
#include "features/agent/chat/chat_transcript.h"
#include "features/agent/data/agent_client_provider.h"
#include "features/agent/data/http_agent_client.h"
#include "features/agent/session/agent_controller.h"
#include "l10n/app_localizations.h"
#include "support/agent_service_routes.h"
#include "support/await_task.h"
#include "support/chosen_files.h"
#include "support/memory_vault.h"
#include "support/service_double.h"
#include "support/show_window.h"
#include "support/signed_in_service.h"
#include "ui/chat/composer/composer_inputs.h"
#include "ui/chat/composer/prompt_field.h"
#include "ui/common/app_messenger.h"
#include "ui/common/global_key.h"
#include "ui_common/ui_common_fixture.h"
#include "workspace/workspace_fixture.h"

#include <QHash>
#include <QKeyEvent>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>
#include <QVBoxLayout>

#include <memory>

namespace quillory::testing {

class ChatFixture : public WorkspaceFixture, public SignedInService {
protected:
    void SetUp() override
    {
        useTheme(Brightness::light);
        ASSERT_NO_FATAL_FAILURE(startService(QStringLiteral("jlv_key")));
        service.on("POST", "/v1/agent/runs", [this](const RecordedRequest& request) {
            const QString id = json::toQString(request.json().value("sessionId", std::string()));
            const Json body = request.json();
            prompts << json::toQString(body.value("prompt", std::string()));
            QStringList names;
            if (const auto files = body.find("attachments"); files != body.end() && files->is_array())
                for (const Json& f : *files)
                    names << json::toQString(f.value("name", std::string()));
            sentAttachments << names;
            return runReply(scripts.value(id, Json::array({Json{{"type", "text"}, {"text", "Fatto."}},
                                                           Json{{"type", "done"}}})));
        });
        begin();
        host = std::make_unique<QWidget>();
        host->resize(1100, 800);
        hostLayout = new QVBoxLayout(host.get());
        hostLayout->setContentsMargins(0, 0, 0, 0);
        // The window keeps the size the test gives it.
        hostLayout->setSizeConstraint(QLayout::SetNoConstraint);
        messenger = new AppMessenger(host.get());
        messengerKey().attach(messenger);
        navigatorKey().attach(host.get());
    }

    void TearDown() override
    {
        messengerKey().attach(nullptr);
        navigatorKey().attach(nullptr);
        host.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        container.reset();
        restoreHome();
    }

    // A container over the same store: a restart of the application (with
    // more overrides, such as another string set).
    void begin(std::vector<Override> more = {})
    {
        client = std::make_shared<HttpAgentClient>(AgentServerConfig(service.baseUrl(), QStringLiteral("jlv_key")),
                                                   *credentials,
                                                   []() -> const AppLocalizations& { return currentL10n(); });
        container.reset();
        more.push_back(agentClientProvider.overrideWithValue(std::shared_ptr<AgentClient>(client)));
        more.push_back(attachmentPickerProvider.overrideWithValue(std::shared_ptr<AttachmentPicker>(picker)));
        start({}, !store, std::move(more));
    }

    // Shows a view in the window, laid out and exposed.
    template<typename W>
    W* show(W* view)
    {
        hostLayout->addWidget(view);
        EXPECT_TRUE(showWindow(host.get()));
        settle();
        return view;
    }

    static void settle()
    {
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
        }
    }

    AgentController& controller() { return *container->notifier(agentProvider); }
    std::shared_ptr<ChatTranscript> chat(const QString& id) { return controller().chatFor(id); }
    Ptr<SessionState> session(const QString& id) { return container->read(sessionProvider(id)); }
    std::shared_ptr<ComposerInputs> inputs() { return container->read(composerInputsProvider); }
    QString draft(const QString& key) { return inputs()->draftOf(key)->toPlainText(); }
    std::optional<QString> notice() { return messenger->currentNotice(); }

    // Types text into the field as key events (any characters).
    static void type(QWidget* field, const QString& text)
    {
        field->setFocus();
        for (const QChar c : text) {
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
            QCoreApplication::sendEvent(field, &press);
            QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
            QCoreApplication::sendEvent(field, &release);
        }
    }
    static void pressKey(QWidget* widget, Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier, bool repeat = false)
    {
        QKeyEvent press(QEvent::KeyPress, key, mods, QString(), repeat);
        QCoreApplication::sendEvent(widget, &press);
        QKeyEvent release(QEvent::KeyRelease, key, mods, QString(), repeat);
        QCoreApplication::sendEvent(widget, &release);
    }

    // One line per transcript message: the author and the text, or the card type.
    QStringList transcript(const QString& id)
    {
        QStringList out;
        for (const ChatMessage& m : chat(id)->messages()) {
            if (m.isCard())
                out << QStringLiteral("card:") + m.resultKind();
            else
                out << (m.author.isUser() ? QStringLiteral("user:") : QStringLiteral("agent:")) + m.text;
        }
        return out;
    }

    QHash<QString, Json> scripts;
    QStringList prompts;
    // The attachments' names each run request carried.
    QList<QStringList> sentAttachments;
    std::shared_ptr<HttpAgentClient> client;
    std::shared_ptr<ChosenFiles> picker = std::make_shared<ChosenFiles>();
    std::unique_ptr<QWidget> host;
    QVBoxLayout* hostLayout = nullptr;
    AppMessenger* messenger = nullptr;
};

} // namespace quillory::testing

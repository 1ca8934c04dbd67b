#pragma once

// The main area while a chat thread is open: its header, the conversation
// (the transcript, or the greeting of an empty thread) and the composer,
// centred and at most 760 px wide. While the thread's session is busy,
// Escape anywhere in the view stops the turn. The view follows only whether
// the session is busy; the composer and the transcript follow the rest.
//
//   auto* chat = new ChatView(container, container.read(activeThreadProvider));
//   chat->setThread(next);   // another thread: a fresh transcript, the composer on its draft

#include "core/state/provider_container.h"
#include "features/agent/session/session_state.h"
#include "features/workspace/chat_thread.h"
#include "ui/common/binding.h"

#include <QPointer>
#include <QWidget>

#include <memory>

class QShortcut;
class QStackedLayout;

namespace quillory {

class ChatHeader;
class ChatTranscript;
class Composer;
class EmptyThread;
class SourceCitationScope;
class TranscriptView;

class ChatView : public QWidget {
    Q_OBJECT
public:
    static constexpr int composerWidth = 760;
    static constexpr int composerSide = 20;
    static constexpr int composerAbove = 4;
    static constexpr int composerBelow = 18;

    ChatView(ProviderContainer& container, ChatThreadPtr thread, QWidget* parent = nullptr);
    ~ChatView() override;

    void setThread(ChatThreadPtr thread);
    const ChatThreadPtr& thread() const { return thread_; }

    ChatHeader* header() const { return header_; }
    Composer* composer() const { return composer_; }
    TranscriptView* transcript() const { return transcript_; }
    EmptyThread* emptyThread() const { return empty_; }
    // Whether the conversation area shows the transcript (else the empty thread).
    bool showsTranscript() const;
    // Whether Escape stops the turn now.
    bool escapeStops() const;

    // What the composer's send does: false (the text stays) while the thread
    // is busy or an attachment still uploads, or when the prompt was refused.
    bool sendPrompt(const QString& text);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void buildConversation();
    void refreshConversation();
    void chooseDocument(std::optional<QString> documentId);

    ProviderContainer& container_;
    ChatThreadPtr thread_;
    std::shared_ptr<ChatTranscript> chat_;
    ChatHeader* header_;
    QWidget* conversation_;
    QStackedLayout* stack_;
    SourceCitationScope* scope_ = nullptr;
    TranscriptView* transcript_ = nullptr;
    EmptyThread* empty_ = nullptr;
    Composer* composer_;
    QShortcut* escape_;
    QMetaObject::Connection chatConnection_;
    Binding<Ptr<SessionState>> session_;
};

} // namespace quillory

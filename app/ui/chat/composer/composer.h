#pragma once

// The message box of the chat view and the new-chat view: what the agent is
// doing while a turn runs, the files attached to the next prompt, the prompt
// field (the draft of its key, borrowed from ComposerInputs), the attach
// button, the document picker and Send, which turns into Stop while the
// agent works. It follows the session of its key on its own.
//
//   auto* composer = new Composer(container, {.key = thread->id(),
//       .onSend = [](const QString& text) { ...; return sent; }, .projectId = thread->projectId()});

#include "core/state/provider_container.h"
#include "features/agent/session/session_state.h"
#include "ui/common/binding.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QHBoxLayout;
class QTextDocument;

namespace quillory {

class ActivityLine;
class AgentAttachment;
class AttachmentChip;
class ComposerInputs;
class DocumentPicker;
class FlowLayout;
class PromptField;
class SendButton;
class ToolbarButton;
template<typename Item, typename W, typename Key>
class KeyedList;

class Composer : public QWidget {
    Q_OBJECT
public:
    static constexpr int radius = 16;
    static constexpr int chipSpacing = 6;
    // Below this much room between the attach button and Send the picker goes.
    static constexpr int minPickerSpace = 56;

    struct Props {
        // A thread id, or "_draft" in the new-chat view: the draft and the session shown.
        QString key;
        // Called with the text to send; answers whether it was sent (a prompt
        // that was not sent stays in the field).
        std::function<bool(const QString&)> onSend;
        std::optional<QString> documentId;
        QString projectId;
        // A document id, or none for "No document".
        std::function<void(std::optional<QString>)> onDocument;
        std::optional<QString> hint;
    };

    Composer(ProviderContainer& container, Props props, QWidget* parent = nullptr);
    ~Composer() override;

    // A new key binds the field to that key's draft and the view to its
    // session; the old draft stays as it is.
    void setProps(Props props);
    const Props& props() const { return props_; }

    // The send step: the given text, or the field's (cleared once sent).
    void send(std::optional<QString> text = std::nullopt);

    PromptField* field() const { return field_; }
    SendButton* sendButton() const { return send_; }
    ToolbarButton* attachButton() const { return attach_; }
    DocumentPicker* picker() const { return picker_; }
    ActivityLine* activity() const { return activity_; }
    QWidget* box() const { return box_; }
    QList<AttachmentChip*> chips() const;
    bool isBusy() const { return busy_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void bindDraft();
    void showSession(const Ptr<SessionState>& state);
    void refreshSend();
    void refreshPickerRoom();
    void pickFiles();
    QString fieldText() const;
    // Whether the field holds more than blanks.
    bool hasWords() const;

    ProviderContainer& container_;
    Props props_;
    std::shared_ptr<ComposerInputs> inputs_;
    QPointer<QTextDocument> draft_;
    QMetaObject::Connection draftConnection_;
    bool busy_ = false;

    ActivityLine* activity_;
    QWidget* box_;
    QWidget* chipsHost_;
    FlowLayout* chipsLayout_;
    PromptField* field_;
    QWidget* bottom_;
    ToolbarButton* attach_;
    DocumentPicker* picker_;
    SendButton* send_;
    std::unique_ptr<KeyedList<std::optional<AgentAttachment>, AttachmentChip, const void*>> chips_;
    Binding<Ptr<SessionState>> session_;
};

} // namespace quillory

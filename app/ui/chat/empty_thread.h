#pragma once

// What a thread without messages shows: a title that names its document (or
// asks what to write) and the suggested first prompts, each sent as if the
// user had typed it. The column is at most 560 px wide, centred, and
// scrolls when the window is too low. It follows the thread's document only.

#include "core/state/provider_container.h"
#include "features/document/model/quill_document.h"
#include "features/workspace/chat_thread.h"
#include "features/workspace/workspace_state.h"
#include "ui/common/binding.h"

#include <QScrollArea>

#include <functional>
#include <memory>

class QVBoxLayout;

namespace quillory {

class ElidedLabel;

class EmptyThread : public QScrollArea {
    Q_OBJECT
public:
    static constexpr int maxWidth = 560;

    // onSuggestion: what a suggestion does with its text.
    EmptyThread(ProviderContainer& container, ChatThreadPtr thread, std::function<void(QString)> onSuggestion,
                QWidget* parent = nullptr);

    void setThread(ChatThreadPtr thread);
    QString title() const;
    QStringList suggestions() const { return suggestions_; }
    // Clicks a suggestion row (tests).
    void choose(int index);

private:
    void showDocument(const DocumentPtr& document);

    ProviderContainer& container_;
    ChatThreadPtr thread_;
    std::function<void(QString)> onSuggestion_;
    ElidedLabel* title_;
    QVBoxLayout* rows_;
    QStringList suggestions_;
    std::unique_ptr<Binding<WorkspaceStatePtr>> document_;
};

} // namespace quillory

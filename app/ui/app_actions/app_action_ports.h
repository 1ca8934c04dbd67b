#pragma once

// What the application actions need of parts that are bound in elsewhere:
// the chat sessions and the PDF export. The application binds both at
// start-up (overrides); tests give doubles.

#include "core/async/async.h"
#include "core/state/providers.h"
#include "features/document/model/quill_document.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace quillory {

// The agent sessions: saving every chat archive now, and deleting a chat with
// its archive and its case file.
class ChatSessions {
public:
    virtual ~ChatSessions() = default;
    virtual void flush() = 0;
    virtual void deleteChat(const QString& threadId) = 0;
};

// None until the agent controller is bound in.
inline const Provider<std::shared_ptr<ChatSessions>> chatSessionsProvider(
    [](Ref&) { return std::shared_ptr<ChatSessions>(); });

// Exports one document: the written path, or none when the save dialog was
// cancelled; throws when the export fails or is refused.
using DocumentExport = std::function<Task<std::optional<QString>>(DocumentPtr)>;

// None until the export service is bound in; exporting then fails.
inline const Provider<DocumentExport> documentExportProvider([](Ref&) { return DocumentExport(); });

} // namespace quillory

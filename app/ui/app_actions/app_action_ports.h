#pragma once

// What the application actions need of parts that are bound in elsewhere:
// the chat sessions and the PDF export. Tests give doubles.

#include "core/async/async.h"
#include "core/state/providers.h"
#include "features/agent/tools/tool_export.h"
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

// The same full export the export tool runs (render, service review, save
// dialog, write).
inline const Provider<DocumentExport> documentExportProvider(
    [](Ref& ref) { return DocumentExport(ref.watch(toolExportProvider)); });

} // namespace quillory

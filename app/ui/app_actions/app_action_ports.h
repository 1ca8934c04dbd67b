#pragma once

// What the application actions need of the chat sessions and the PDF export,
// behind small ports so tests can put doubles in their place. By default
// they are the agent controller and the export service of the tools.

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

// The agent controller of the same container.
extern const Provider<std::shared_ptr<ChatSessions>> chatSessionsProvider;

// Exports one document: the written path, or none when the save dialog was
// cancelled; throws when the export fails or is refused.
using DocumentExport = std::function<Task<std::optional<QString>>(DocumentPtr)>;

// The same full export the export tool runs (render, service review, save
// dialog, write).
inline const Provider<DocumentExport> documentExportProvider(
    [](Ref& ref) { return DocumentExport(ref.watch(toolExportProvider)); });

} // namespace quillory

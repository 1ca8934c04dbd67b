#pragma once

#include "core/json/json.h"
#include "features/agent/domain/agent_attachment.h"
#include "features/document/model/quill_document.h"

#include <QList>
#include <QString>

#include <optional>

namespace quillory {

// One earlier exchange of the thread: role "user" or "assistant".
struct AgentTurn {
    QString role;
    QString text;

    Json toJson() const;
};

// The body of one run: the prompt and its context.
struct AgentRequest {
    QString sessionId;                 // the chat thread's id
    QString prompt;
    DocumentPtr document;              // the bound document as the turn starts, or none
    std::optional<int> currentPage;    // the page the preview shows, when known
    QList<AgentAttachment> attachments;
    QList<AgentTurn> history;          // oldest first, at most the last 200

    // Members in wire order: sessionId, prompt, document, currentPage,
    // attachments, history.
    Json toJson() const;
};

} // namespace quillory

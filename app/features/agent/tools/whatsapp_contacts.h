#pragma once

#include "features/agent/tools/tool_result.h"

#include <QSet>
#include <QString>

namespace quillory {

// The WhatsApp contacts that a contact search returned while this program
// runs: messages go only to them, never to an id the agent made up.
class WhatsappContacts {
public:
    // Keeps the "id" of every contact in a successful search's "contacts".
    void remember(const ToolResult& searchResult);
    bool knows(const QString& contactId) const { return ids_.contains(contactId); }

private:
    QSet<QString> ids_;
};

} // namespace quillory

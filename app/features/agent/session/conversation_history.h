#pragma once

#include "features/agent/data/agent_request.h"

#include <QList>

#include <span>

namespace quillory {

class ChatMessage;

// The conversation of a thread's transcript as the service reads it: prompts
// as "user", replies and card digests as "assistant" (consecutive assistant
// texts joined by a blank line), failures left out, oldest first.
QList<AgentTurn> conversationOf(std::span<const ChatMessage> messages);

// The part of the conversation that goes with a request: the last 200 entries.
QList<AgentTurn> recentConversation(std::span<const ChatMessage> messages);

} // namespace quillory

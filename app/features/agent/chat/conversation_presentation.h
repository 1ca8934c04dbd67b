#pragma once

#include "features/agent/chat/chat_message.h"
#include "l10n/app_localizations.h"

#include <QString>

namespace quillory {

// How the transcript presents the session's status and progress.
namespace ConversationPresentation {

// The activity line for a status kind of the run; an unknown kind reads as
// thinking.
QString activity(const AppLocalizations& l10n, const QString& kind);

// Whether the transcript shows the message: every message except a progress
// card that is not marked operational (archives of older builds hold such
// cards).
bool visible(const ChatMessage& message);

} // namespace ConversationPresentation
} // namespace quillory

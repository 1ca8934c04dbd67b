#pragma once

// The one notice that lists the files that could not be attached, from a
// drop or from the attach button: a line per reason (unsupported type, too
// large, unreadable), each with its count and at most three names.

#include "features/agent/domain/agent_attachment.h"

#include <QString>

namespace quillory {

class AppLocalizations;
class AppMessenger;

// The size budget of a thread's attachments as the notice names it, in MB.
inline constexpr int kLeftOutBudgetMegabytes = 140;

// The notice's text; empty when nothing was left out.
QString leftOutText(const AppLocalizations& l10n, const LeftOut& leftOut);

// Shows the text as one short notice; nothing without a notice area or when
// nothing was left out.
void showLeftOut(AppMessenger* notices, const AppLocalizations& l10n, const LeftOut& leftOut);

} // namespace quillory

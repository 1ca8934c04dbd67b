#pragma once

#include "features/workspace/chat_thread.h"

namespace quillory {

// The rules by which a thread's tabs, active tab and bound document change.
// Pure: each gives a new thread, or the same object when nothing changes.
struct PanelTabs {
    // Makes the tab active; a preview tab also binds the thread to its
    // document. The tab need not be open.
    static ChatThreadPtr focusing(const ChatThreadPtr& thread, const PanelTab& tab);
    // Puts the tab in place of every equal tab (or appends it), then focuses it.
    static ChatThreadPtr opening(const ChatThreadPtr& thread, const PanelTab& tab);
    // Focuses the tab when an equal one is open; otherwise nothing.
    static ChatThreadPtr activating(const ChatThreadPtr& thread, const PanelTab& tab);
    // Removes the first equal tab; when it was active, its neighbour (the
    // one before it, or the new first one) becomes active.
    static ChatThreadPtr closing(const ChatThreadPtr& thread, const PanelTab& tab);
    // Drops the document's preview tabs and the binding to it (a deleted
    // document); an active preview of it leaves no active tab.
    static ChatThreadPtr forgetting(const ChatThreadPtr& thread, const QString& documentId);
};

} // namespace quillory

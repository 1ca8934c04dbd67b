/*
 * Computes the next state of a thread's side panel when a tab is opened, focused or closed, or its
 * document goes away. Opening, activating and closing an active tab end in focusing, the one place
 * where a preview binds the thread to its document. PanelTab equality finds a tab, while the
 * stricter field-by-field comparison decides whether the given thread can be returned as it is.
 */
#include "features/workspace/panel_tabs.h"

#include <algorithm>

namespace quillory {

namespace {

// Every field alike, page and quote included: then nothing would change.
bool identical(const std::optional<PanelTab>& a, const std::optional<PanelTab>& b)
{
    if (a.has_value() != b.has_value())
        return false;
    return !a || (*a == *b && a->sourcePage == b->sourcePage && a->sourceQuote == b->sourceQuote);
}

ChatThreadPtr withTabs(const ChatThreadPtr& thread, QList<PanelTab> tabs, std::optional<PanelTab> active,
                       std::optional<QString> documentId)
{
    ChatThreadChanges changes;
    changes.tabs = std::move(tabs);
    // These lambdas refer to the parameters of this function, so changes must not be kept beyond
    // the copyWith call.
    changes.activeTab = [&] { return active; };
    changes.documentId = [&] { return documentId; };
    return thread->copyWith(changes);
}

} // namespace

ChatThreadPtr PanelTabs::focusing(const ChatThreadPtr& thread, const PanelTab& tab)
{
    // Tabs other than previews keep the current binding, so switching to the log does not unbind
    // the document.
    const std::optional<QString> documentId = tab.kind == PanelTabKind::preview ? tab.documentId : thread->documentId();
    if (identical(thread->activeTab(), tab) && documentId == thread->documentId())
        return thread;
    return withTabs(thread, thread->tabs(), tab, documentId);
}

ChatThreadPtr PanelTabs::opening(const ChatThreadPtr& thread, const PanelTab& tab)
{
    QList<PanelTab> tabs = thread->tabs();
    bool found = false;
    for (PanelTab& open : tabs) {
        if (open == tab) {
            open = tab;
            found = true;
        }
    }
    if (!found)
        tabs.append(tab);
    // Plain list equality would miss a new page or quote. Opening a source tab at page 7 while it
    // is open at page 3 counts as found but not same, so the list is replaced.
    const bool same = found && std::equal(tabs.begin(), tabs.end(), thread->tabs().begin(), thread->tabs().end(),
                                          [](const PanelTab& a, const PanelTab& b) { return identical(a, b); });
    return focusing(same ? thread : withTabs(thread, std::move(tabs), thread->activeTab(), thread->documentId()), tab);
}

ChatThreadPtr PanelTabs::activating(const ChatThreadPtr& thread, const PanelTab& tab)
{
    return thread->tabs().contains(tab) ? focusing(thread, tab) : thread;
}

ChatThreadPtr PanelTabs::closing(const ChatThreadPtr& thread, const PanelTab& tab)
{
    const qsizetype i = thread->tabs().indexOf(tab);
    if (i < 0)
        return thread;
    QList<PanelTab> tabs = thread->tabs();
    tabs.removeAt(i);
    if (thread->activeTab() != tab)
        return withTabs(thread, std::move(tabs), thread->activeTab(), thread->documentId());
    if (tabs.isEmpty())
        return withTabs(thread, std::move(tabs), std::nullopt, thread->documentId());
    // The index refers to the shortened list: closing 2 picks 1, and closing 0 picks the new 0.
    // The neighbour is a copy because the list is moved away in the next statement.
    const PanelTab neighbour = tabs.at(std::clamp<qsizetype>(i - 1, 0, tabs.size() - 1));
    // Going through focusing also rebinds the thread when the neighbour is a preview.
    return focusing(withTabs(thread, std::move(tabs), std::nullopt, thread->documentId()), neighbour);
}

ChatThreadPtr PanelTabs::forgetting(const ChatThreadPtr& thread, const QString& documentId)
{
    // Only previews match this value; a source tab whose documentId happens to be the same text
    // stays open.
    const PanelTab preview = PanelTab::preview(documentId);
    const bool bound = thread->documentId() == documentId;
    if (!thread->tabs().contains(preview) && !bound)
        return thread;
    QList<PanelTab> tabs = thread->tabs();
    tabs.removeAll(preview);
    std::optional<PanelTab> active = thread->activeTab() == preview ? std::nullopt : thread->activeTab();
    return withTabs(thread, std::move(tabs), std::move(active), bound ? std::nullopt : thread->documentId());
}

} // namespace quillory

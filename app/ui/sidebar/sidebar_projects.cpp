/*
 * Turns the workspace and the listing choices into the entries the sidebar shows, without changing
 * either. Each project's chats are filtered by title, cut to the short list unless listed in full,
 * and extended by the open chat if the cut dropped it.
 */
#include "ui/sidebar/sidebar_projects.h"

#include "features/workspace/workspace_state.h"

namespace quillory {

QList<SidebarProject> sidebarProjects(const WorkspaceState& workspace, const SidebarListing& listing)
{
    const QString& q = listing.query;
    const std::optional<QString>& activeId = workspace.activeThreadId();
    QList<SidebarProject> out;
    for (const ProjectPtr& project : workspace.projects()) {
        const QList<ChatThreadPtr> all = workspace.threadsIn(project->id());
        QList<ChatThreadPtr> matching;
        if (q.isEmpty()) {
            matching = all;
        } else {
            // Only the title is lower-cased here, so a query with capitals would match nothing.
            for (const ChatThreadPtr& thread : all)
                if (thread->title().toLower().contains(q))
                    matching.append(thread);
            if (matching.isEmpty())
                continue;
        }

        SidebarProject entry;
        entry.project = project;
        // A filter overrides the collapsed state, so matches are not hidden.
        entry.collapsed = q.isEmpty() && listing.collapsed.contains(project->id());
        const bool listAll = !q.isEmpty() || listing.listedInFull.contains(project->id());
        // Filled for collapsed projects too; collapsed is only a flag on the entry.
        entry.threads = listAll ? matching : matching.mid(0, sidebarChatsShown);
        if (activeId) {
            // The open chat stays visible, as an extra row when it is further down.
            bool matched = false;
            bool listed = false;
            ChatThreadPtr active;
            for (const ChatThreadPtr& thread : matching)
                if (thread->id() == *activeId) {
                    matched = true;
                    active = thread;
                }
            for (const ChatThreadPtr& thread : entry.threads)
                if (thread->id() == *activeId)
                    listed = true;
            // With 8 chats and the 7th open, the first five are listed and the 7th follows as a
            // sixth row. An open chat that the filter excludes is not added.
            if (matched && !listed)
                entry.threads.append(active);
        }
        entry.noChats = q.isEmpty() && all.isEmpty();
        // With exactly five chats showingAll stays empty and no button is offered; from six on it
        // holds true or false.
        if (q.isEmpty() && all.size() > sidebarChatsShown)
            entry.showingAll = listing.listedInFull.contains(project->id());
        out.append(std::move(entry));
    }
    return out;
}

} // namespace quillory

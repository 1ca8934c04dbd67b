#pragma once

// What the sidebar lists under "Projects": for each project in stored order,
// its row, the chats it shows and the small print under them, given the
// filter and the projects the user collapsed or listed in full.

#include "features/workspace/chat_thread.h"
#include "features/workspace/project.h"

#include <QList>
#include <QSet>
#include <QString>

#include <optional>

namespace quillory {

class WorkspaceState;

struct SidebarProject {
    ProjectPtr project;
    bool collapsed = false;
    // The chats shown, most recently changed first (the open chat last when
    // it is not among them otherwise).
    QList<ChatThreadPtr> threads;
    // "No chats": the project has none at all (never while filtering).
    bool noChats = false;
    // The "Show more" / "Show less" button: none when not offered, true
    // while every chat is listed ("Show less").
    std::optional<bool> showingAll;
};

struct SidebarListing {
    // Trimmed and lower-cased; empty: no filter.
    QString query;
    QSet<QString> collapsed;
    QSet<QString> listedInFull;
};

// How many chats a project lists before "Show more".
inline constexpr int sidebarChatsShown = 5;

QList<SidebarProject> sidebarProjects(const WorkspaceState& workspace, const SidebarListing& listing);

} // namespace quillory

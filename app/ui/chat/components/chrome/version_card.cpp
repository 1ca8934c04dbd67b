/*
 * Resolves which stored document version a card shows and hands its key to the subclass through
 * showVersion. New props and a new parent both lead to follow(), which subscribes to the workspace
 * once per container and resolves the key again on each change. Without a container the subclass
 * gets no key and no workspace.
 */
#include "ui/chat/components/chrome/version_card.h"

#include "features/document/export/snapshot_store.h"
#include "features/workspace/workspace_notifier.h"
#include "ui/chat/components/chrome/prop_readers.h"

#include <QEvent>

namespace quillory {

std::optional<QString> resolveSnapshot(SnapshotStore& store, const WorkspaceState& workspace, const Json& props)
{
    if (std::optional<QString> snapshot = propText(propAt(props, "snapshot")))
        return snapshot;
    std::optional<QString> documentId = propText(propAt(props, "documentId"));
    if (!documentId) {
        const ChatThreadPtr thread = workspace.activeThread();
        if (!thread || !thread->documentId())
            return std::nullopt;
        documentId = thread->documentId();
    }
    // A null document, as for an id the workspace lacks, gives no key.
    const DocumentPtr document = workspace.documents().value(*documentId);
    if (!document)
        return std::nullopt;
    return store.put(document);
}

VersionCard::VersionCard(CardContext context, QWidget* parent) : ComponentCard(std::move(context), parent) {}

VersionCard::~VersionCard() = default;

SnapshotStore* VersionCard::snapshots() const
{
    ProviderContainer* c = container();
    return c ? c->read(snapshotStoreProvider).get() : nullptr;
}

void VersionCard::showProps(const Json&, const Json*)
{
    follow();
}

bool VersionCard::event(QEvent* event)
{
    // Placed inside agent text: the container is known from here on.
    if (event->type() == QEvent::ParentChange && container() != watching_)
        follow();
    return ComponentCard::event(event);
}

void VersionCard::follow()
{
    ProviderContainer* c = container();
    if (!c) {
        // The watch goes first, so its callback cannot bring back a version after the card is
        // cleared.
        workspace_.reset();
        watching_ = nullptr;
        showVersion(std::nullopt, nullptr);
        return;
    }
    // With the same container and a live watch a second subscription is not needed; the key is
    // then resolved once below, from the current state and props.
    if (c != watching_ || !workspace_.isActive()) {
        // Kept for comparison only and never dereferenced.
        watching_ = c;
        // Every workspace change: a card without "snapshot" follows the live
        // document, and the cards that show live facts beside a stored
        // version (project, presence) follow those.
        workspace_ = Watch(*c, workspaceProvider, [this](const WorkspaceStatePtr& state) {
            SnapshotStore* store = snapshots();
            showVersion(store ? resolveSnapshot(*store, *state, props()) : std::nullopt, state);
        });
        return;
    }
    const WorkspaceStatePtr state = c->read(workspaceProvider);
    SnapshotStore* store = snapshots();
    showVersion(store ? resolveSnapshot(*store, *state, props()) : std::nullopt, state);
}

} // namespace quillory

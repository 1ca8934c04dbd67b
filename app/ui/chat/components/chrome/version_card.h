#pragma once

// The base of the cards that show a document version: it finds the version
// key the props name (`resolveSnapshot`) and hands it on, again on every
// workspace change while the card follows the live document (no
// "snapshot"). A card inside agent text finds its container only once it is
// placed: until then it is handed no key.

#include "core/state/provider_container.h"
#include "features/workspace/workspace_state.h"
#include "ui/chat/components/chrome/component_card.h"

#include <optional>

namespace quillory {

class SnapshotStore;

// The version key of the props: "snapshot" when it is a text (unchecked);
// else the current version of "documentId" (a text) or of the active
// thread's document, recorded in the store; none without such a document.
std::optional<QString> resolveSnapshot(SnapshotStore& store, const WorkspaceState& workspace, const Json& props);

class VersionCard : public ComponentCard {
    Q_OBJECT
public:
    explicit VersionCard(CardContext context, QWidget* parent = nullptr);
    ~VersionCard() override;

protected:
    // The key resolved now and the workspace it was resolved in (null without
    // a container). Called on every change that may alter what the card shows.
    virtual void showVersion(const std::optional<QString>& key, const WorkspaceStatePtr& workspace) = 0;

    // The store, or null without a container.
    SnapshotStore* snapshots() const;

    void showProps(const Json& props, const Json* previous) final;
    bool event(QEvent* event) override;

private:
    void follow();

    ProviderContainer* watching_ = nullptr;
    Watch workspace_;
};

} // namespace quillory

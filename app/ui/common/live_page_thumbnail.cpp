#include "ui/common/live_page_thumbnail.h"

#include "core/state/provider_container.h"
#include "features/document/export/snapshot_store.h"
#include "features/workspace/workspace_notifier.h"

#include <algorithm>

namespace quillory {

LivePageThumbnail::LivePageThumbnail(ProviderContainer& container, QString documentId, int page, double width,
                                     TapAction onTap, QWidget* parent)
    : PageThumbnail(container, QString(), page, width, {}, parent), liveContainer_(container),
      documentId_(std::move(documentId)), wantedPage_(page), wantedWidth_(width), wantedTap_(std::move(onTap))
{
    setObjectName(QStringLiteral("LivePageThumbnail"));
    showNothing(wantedWidth_);
    // Only this document: edits of other documents rebuild nothing here.
    document_.bind([id = documentId_](const WorkspaceStatePtr& s) { return s->documents().value(id); },
                   [this](const DocumentPtr& d) { showDocument(d); });
    document_.watch(liveContainer_, workspaceProvider);
}

LivePageThumbnail::~LivePageThumbnail() = default;

void LivePageThumbnail::showDocument(const DocumentPtr& document)
{
    hasDocument_ = bool(document);
    if (!document) {
        showNothing(wantedWidth_);
        return;
    }
    // Cheap for a version already recorded: nothing is stored or drawn again.
    const QString key = liveContainer_.read(snapshotStoreProvider)->put(document);
    // A document without pages still asks for its first page; the page
    // images report that as a failure, shown by the failure icon.
    const int count = std::max<int>(1, int(document->pages().size()));
    setSource(key, std::clamp(wantedPage_, 1, count), wantedWidth_, wantedTap_);
}

} // namespace quillory

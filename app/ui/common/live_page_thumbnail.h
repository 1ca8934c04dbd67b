#pragma once

// The thumbnail of the workspace's current version of a document: each new
// version is recorded in the snapshot store and its page shown, the previous
// image standing in until the new one is ready. A document that is not in
// the workspace leaves an empty box of the width.

#include "features/workspace/workspace_state.h"
#include "ui/common/binding.h"
#include "ui/common/page_thumbnail.h"

namespace quillory {

class LivePageThumbnail : public PageThumbnail {
    Q_OBJECT
public:
    LivePageThumbnail(ProviderContainer& container, QString documentId, int page, double width, TapAction onTap = {},
                      QWidget* parent = nullptr);
    ~LivePageThumbnail() override;

    const QString& documentId() const { return documentId_; }
    // False while the workspace has no document with the id.
    bool hasDocument() const { return hasDocument_; }

private:
    void showDocument(const DocumentPtr& document);

    ProviderContainer& liveContainer_;
    QString documentId_;
    int wantedPage_;
    double wantedWidth_;
    TapAction wantedTap_;
    bool hasDocument_ = false;
    Binding<WorkspaceStatePtr> document_;
};

} // namespace quillory

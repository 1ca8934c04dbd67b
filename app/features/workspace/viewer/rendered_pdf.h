#pragma once

#include "core/state/providers.h"
#include "features/document/model/quill_document.h"

#include <QByteArray>
#include <QString>

#include <memory>
#include <optional>

namespace quillory {

// One finished render of the active document.
struct RenderedPdf {
    QString documentId;
    QByteArray bytes;
    // From the process-wide render counter: a later render has a larger one.
    int version = 0;
};
using RenderedPdfPtr = std::shared_ptr<const RenderedPdf>;

enum class PreviewStatus { rendering, outdated, upToDate };

// The last render of the active document. A burst of edits to the open
// document renders once, 300 ms after the last edit; opening another
// document renders at once. A superseded render runs to its end and its
// result is dropped.
class RenderedPdfNotifier : public AsyncNotifier<RenderedPdfPtr> {
public:
    static constexpr std::int64_t kQuietTimeMs = 300;
    Task<RenderedPdfPtr> build(Ref ref) override;

private:
    DocumentPtr m_lastDocument;
};

extern const AsyncNotifierProvider<RenderedPdfNotifier> renderedPdfProvider;

// Reading the preview's state off the notifier's asynchronous value.
struct RenderedPdfView {
    // rendering while loading (tested first), outdated after a failure,
    // else upToDate.
    static PreviewStatus status(const AsyncValue<RenderedPdfPtr>& value);
    // The render held (during loading or after an error: the last good one)
    // when it belongs to the given document; null otherwise.
    static RenderedPdfPtr pagesOf(const AsyncValue<RenderedPdfPtr>& value, const QString& documentId);
};

// The next value of the render counter (interface thread only).
int nextRenderVersion();

} // namespace quillory

#include "ui/shell/shell_preload.h"

#include "core/platform/debug_output.h"
#include "features/document/render/pdf_renderer.h"

#include <QtConcurrent/QtConcurrentRun>

namespace quillory {

namespace {

// Each job catches what it throws: a future's waiter then meets an empty
// result, and the provider that takes it does the work again itself.
QFuture<std::shared_ptr<const PdfFontSet>> readFonts(const QString& assetRoot)
{
    return QtConcurrent::run(backgroundPool(), [assetRoot]() -> std::shared_ptr<const PdfFontSet> {
        try {
            return std::make_shared<const PdfFontSet>(PdfFontSet::load(assetRoot));
        } catch (...) {
            debugLine(QStringLiteral("PDF faces preload failed: ") + errorText(std::current_exception()));
            return nullptr;
        }
    });
}

QFuture<QByteArray> renderPdf(DocumentPtr document, QFuture<std::shared_ptr<const PdfFontSet>> fonts)
{
    return QtConcurrent::run(backgroundPool(), [document = std::move(document), fonts]() mutable -> QByteArray {
        try {
            // Waiting here never holds the pool: a read not yet begun runs on this thread.
            const std::shared_ptr<const PdfFontSet> faces = fonts.result();
            if (!faces || document->pages().empty())
                return {};
            return PdfRenderer(*faces).render(*document);
        } catch (...) {
            debugLine(QStringLiteral("PDF preload failed: ") + errorText(std::current_exception()));
            return {};
        }
    });
}

QFuture<std::shared_ptr<PreloadedChat>> readChat(QString root, LocalStore::Options options, QString threadId)
{
    return QtConcurrent::run(backgroundPool(),
                             [root = std::move(root), options = std::move(options),
                              threadId = std::move(threadId)]() -> std::shared_ptr<PreloadedChat> {
                                 try {
                                     return readChatForPreload(root, threadId, options);
                                 } catch (...) {
                                     debugLine(QStringLiteral("chat preload failed: ")
                                               + errorText(std::current_exception()));
                                     return nullptr;
                                 }
                             });
}

} // namespace

Task<ShellPreload> preloadShell(QString root, QString assetRoot, LocalStore::Options options)
{
    // Not a coroutine itself: the worker's task is handed on as it is.
    return inBackground([root = std::move(root), assetRoot = std::move(assetRoot), options = std::move(options)]() {
        ShellPreload first;
        first.pdf = std::make_shared<PdfPreload>();
        first.pdf->assetRoot = assetRoot;
        first.pdf->fonts = readFonts(assetRoot);
        QFuture<std::shared_ptr<PreloadedChat>> chat;
        std::optional<QString> shownId;
        const auto startRender = [&first](DocumentPtr shown) {
            first.pdf->document = shown;
            first.pdf->pdf = renderPdf(std::move(shown), first.pdf->fonts);
        };
        try {
            first.workspace = readWorkspaceForPreload(
                root, options,
                [&](const ChatThreadPtr& thread) {
                    chat = readChat(root, options, thread->id());
                    shownId = shownDocumentId(*thread);
                },
                // The preview's render is the longest part of the first
                // screen: it begins before the other documents are read.
                [&](const QList<DocumentPtr>& documents) {
                    for (const DocumentPtr& document : documents)
                        if (shownId && document->id() == *shownId)
                            startRender(document);
                });
        } catch (...) {
            debugLine(QStringLiteral("workspace preload failed: ") + errorText(std::current_exception()));
        }
        if (first.workspace && first.workspace->workspace)
            if (DocumentPtr shown = shownDocument(*first.workspace->workspace); shown && shown != first.pdf->document)
                startRender(std::move(shown));
        if (chat.isValid())
            first.chat = chat.result();
        return first;
    });
}

void ShellPreloadSlot::hold(QString root, QString assetRoot, Task<ShellPreload> pending)
{
    root_ = std::move(root);
    assetRoot_ = std::move(assetRoot);
    pending_.emplace(std::move(pending));
}

std::optional<Task<ShellPreload>> ShellPreloadSlot::take(const QString& root, const QString& assetRoot)
{
    if (!pending_ || root != root_ || assetRoot != assetRoot_)
        return std::nullopt;
    std::optional<Task<ShellPreload>> pending = std::move(pending_);
    pending_.reset();
    return pending;
}

std::function<void()> ShellPreloadSlot::holdFirstFrame() const
{
    if (!firstFrameHold_)
        return [] {};
    return firstFrameHold_();
}

const Provider<std::shared_ptr<ShellPreloadSlot>> shellPreloadProvider(
    [](Ref&) { return std::make_shared<ShellPreloadSlot>(); });

} // namespace quillory

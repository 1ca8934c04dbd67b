/*
 * Exports one document value as a PDF: it renders the bytes, has them reviewed, asks for a path
 * and writes those same bytes. Since the user can go on editing during the waits, the export
 * checks after the review and again after the dialog that the workspace still holds the very value
 * it began with. Writing goes through a temporary file and a rename. The providers at the end
 * connect these steps to the application's render, reviewer, workspace and save dialog.
 */
#include "features/document/export/pdf_export.h"

#include "core/platform/file_system_exception.h"
#include "features/storage/durable_file.h"
#include "features/document/render/render_providers.h"
#include "features/workspace/review/document_review.h"
#include "features/workspace/review/document_review_providers.h"
#include "features/workspace/workspace_notifier.h"

#include <QApplication>

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QPointer>
#include <QStandardPaths>

namespace quillory {

namespace {

// A free coroutine with its own copy of the sources: parameters live in the coroutine's frame, so
// the service may go away while the dialog is still open.
Task<std::optional<QString>> runExport(ExportSources sources, DocumentPtr document)
{
    // 1-3: the PDF of this very value, reviewed on its own (not a review
    // made earlier in the background).
    const QByteArray pdf = co_await sources.renderPdf(document);
    const std::shared_ptr<DocumentReviewer> reviewer = sources.reviewer();
    const DocumentReview review = co_await reviewer->reviewDocument(document, pdf);
    // The confirmed findings are read after the review has ended, so one confirmed while it ran
    // still counts.
    review.requireExport(sources.confirmed());
    // Compares pointers, not contents: a new value under the same id stops the export, and so does
    // a document no longer in the workspace, for which the lookup gives null.
    if (sources.currentDocument(document->id()) != document)
        throw DocumentReviewFailure(DocumentReviewFailure::changedDuringReview());

    std::optional<QString> chosen = co_await sources.dialog->askSavePath(document->fileName());
    if (!chosen || chosen->isEmpty())
        co_return std::nullopt;
    QString path = *chosen;
    // "Offerta" becomes "Offerta.pdf", while "Offerta.PDF" stays as it is. Done here too, because
    // another SaveFileDialog may return a bare name.
    if (!path.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive))
        path += QStringLiteral(".pdf");
    // Nothing is awaited between this check and the write, so no other work on this thread can
    // slip in between.
    if (sources.currentDocument(document->id()) != document)
        throw DocumentReviewFailure(DocumentReviewFailure::changedDuringDialog());

    ExportService::writePdf(path, pdf);
    co_return path;
}

} // namespace

Task<std::optional<QString>> ExportService::exportDocument(DocumentPtr document)
{
    return runExport(m_sources, std::move(document));
}

void ExportService::writePdf(const QString& path, const QByteArray& bytes)
{
    const QFileInfo target(path);
    const QString folder = target.absolutePath();
    // In the target's own folder, so that the rename stays within one file system: "a/b.pdf" is
    // first written as "a/b.pdf.part".
    const QString temp = target.absoluteFilePath() + QStringLiteral(".part");
    try {
        // The bytes must reach the disk before the rename; otherwise a power cut could leave the
        // final name on an incomplete file.
        durable_file::writeSynced(temp, bytes);
        durable_file::replace(temp, target.absoluteFilePath());
    } catch (...) {
        try {
            durable_file::remove(temp);
        } catch (const std::exception&) {
            // The write's own error is the one that matters.
        }
        throw;
    }
    // Flushes the folder entry, so that the rename itself survives a power cut. It stands outside
    // the try because the temporary name is gone by now and there is nothing left to remove.
    durable_file::syncFolder(folder);
}

SystemSaveFileDialog::SystemSaveFileDialog(std::function<QWidget*()> parent)
    : m_parent(std::move(parent)), m_lastFolder(std::make_shared<QString>())
{
}

QString SystemSaveFileDialog::startFolder() const
{
    if (!m_lastFolder->isEmpty() && QFileInfo(*m_lastFolder).isDir())
        return *m_lastFolder;
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (!documents.isEmpty() && QFileInfo(documents).isDir())
        return documents;
    return QDir::homePath();
}

QFileDialog* SystemSaveFileDialog::makeDialog(QWidget* parent, const QString& suggestedName) const
{
    auto* dialog = new QFileDialog(parent);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->setNameFilter(QStringLiteral("PDF (*.pdf)"));
    dialog->setDefaultSuffix(QStringLiteral("pdf"));
    // A bare name is taken in the dialog's folder: set that first.
    dialog->setDirectory(startFolder());
    dialog->selectFile(suggestedName);
    dialog->setWindowModality(dialog->parentWidget() ? Qt::WindowModal : Qt::ApplicationModal);
    return dialog;
}

Task<std::optional<QString>> SystemSaveFileDialog::askSavePath(QString suggestedName)
{
    // The dialog deletes itself on closing and may also go with its parent window, so a QPointer
    // watches it and turns null.
    QPointer<QFileDialog> dialog = makeDialog(m_parent ? m_parent() : nullptr, suggestedName);
    // Copied before the wait: after it, the coroutine no longer touches this object.
    const std::shared_ptr<QString> lastFolder = m_lastFolder;
    dialog->open();
    // An await, not exec(): the event loop stays the application's.
    const std::optional<int> result = co_await waitForSignal(dialog.data(), &QDialog::finished);
    if (!result || *result != QDialog::Accepted || !dialog)
        co_return std::nullopt;
    const QStringList files = dialog->selectedFiles();
    if (files.isEmpty())
        co_return std::nullopt;
    *lastFolder = QFileInfo(files.first()).absolutePath();
    co_return files.first();
}

namespace {

Task<QByteArray> sharedRender(ProviderContainer* container, DocumentPtr document)
{
    // Held while awaited, so the preview and the export of one value share a render.
    auto pdf = container->future(documentPdfBytesProvider(std::move(document)));
    co_return co_await std::move(pdf);
}

} // namespace

const Provider<std::shared_ptr<SaveFileDialog>> saveFileDialogProvider([](Ref&) -> std::shared_ptr<SaveFileDialog> {
    // The active window is looked up when a dialog is about to open, not when the provider is
    // built.
    return std::make_shared<SystemSaveFileDialog>([]() -> QWidget* { return QApplication::activeWindow(); });
});

const Provider<std::shared_ptr<ExportService>> exportServiceProvider([](Ref& ref) {
    // The container outlives every value it holds.
    ProviderContainer* container = &ref.container();
    ExportSources sources;
    // The lambda only calls a coroutine whose parameters are kept in its frame, so a suspended
    // render does not depend on the lambda's captures.
    sources.renderPdf = [container](DocumentPtr document) { return sharedRender(container, std::move(document)); };
    sources.reviewer = [container] { return container->read(documentReviewerProvider); };
    sources.confirmed = [container] { return container->read(confirmedTermsProvider); };
    sources.currentDocument = [container](const QString& id) {
        return container->read(workspaceProvider)->documents().value(id);
    };
    // Unlike the sources above, the dialog is fixed when the service is made.
    sources.dialog = ref.read(saveFileDialogProvider);
    return std::make_shared<ExportService>(std::move(sources));
});

} // namespace quillory

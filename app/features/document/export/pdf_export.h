#pragma once

#include "core/async/async.h"
#include "core/state/providers.h"
#include "features/document/model/quill_document.h"
#include "features/workspace/review/document_reviewer.h"

#include <QByteArray>
#include <QSet>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QFileDialog;
class QWidget;

namespace quillory {

// Where to save: the system's save-file dialog behind a small interface, so
// tests answer it. The dialog proposes the suggested name, gives the ".pdf"
// suffix to a name typed without one and asks before an existing file is
// replaced. None when the user cancelled.
class SaveFileDialog {
public:
    virtual ~SaveFileDialog() = default;
    virtual Task<std::optional<QString>> askSavePath(QString suggestedName) = 0;
};

// The system dialog, window-modal over `parent` (none: application-modal).
// It opens in the folder last chosen in it (the last export's) while that
// folder still exists, else in the user's documents folder (the home folder
// when there is none): never in the program's working folder.
class SystemSaveFileDialog final : public SaveFileDialog {
public:
    explicit SystemSaveFileDialog(std::function<QWidget*()> parent = {});
    Task<std::optional<QString>> askSavePath(QString suggestedName) override;

    // The folder the next dialog opens in.
    QString startFolder() const;
    // The dialog as askSavePath shows it, not yet open, deleted when closed.
    QFileDialog* makeDialog(QWidget* parent, const QString& suggestedName) const;

private:
    std::function<QWidget*()> m_parent;
    // Shared with a dialog being answered, which may outlive this object.
    std::shared_ptr<QString> m_lastFolder;
};

// What an export reads, each at the moment it needs it.
struct ExportSources {
    // The PDF of this document value (the render the preview shares).
    std::function<Task<QByteArray>(DocumentPtr)> renderPdf;
    // The reviewing service; throws DocumentReviewFailure when none is connected.
    std::function<std::shared_ptr<DocumentReviewer>()> reviewer;
    // The findings the user confirmed.
    std::function<QSet<QString>()> confirmed;
    // The workspace's current value of the document with this id, or none.
    std::function<DocumentPtr(const QString& id)> currentDocument;
    std::shared_ptr<SaveFileDialog> dialog;
};

// Renders, reviews, asks where to save and writes the PDF, only when the
// review allows it and the document is still the version that was reviewed.
class ExportService {
public:
    explicit ExportService(ExportSources sources) : m_sources(std::move(sources)) {}

    // The written file's path, or none when the save dialog was cancelled.
    // Throws DocumentReviewFailure when the gate is shut or the document
    // changed meanwhile, and passes on render, transport and file errors.
    Task<std::optional<QString>> exportDocument(DocumentPtr document);

    // Writes the bytes to a temporary file beside the target, flushes it to
    // the disk and renames it over the target, so a failed write leaves an
    // earlier file intact. Throws FileSystemException.
    static void writePdf(const QString& path, const QByteArray& bytes);

private:
    ExportSources m_sources;
};

// Where the export asks for the file name: the system dialog over the active
// window; tests override it with their own answers.
extern const Provider<std::shared_ptr<SaveFileDialog>> saveFileDialogProvider;

// The export service of the application, over the shared render of each
// document value, the reviewer, the confirmed findings and the workspace.
extern const Provider<std::shared_ptr<ExportService>> exportServiceProvider;

} // namespace quillory

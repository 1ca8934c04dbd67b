#include "ui/document/document_edit.h"

#include "features/document/service/document_operation_exception.h"
#include "features/workspace/workspace_notifier.h"
#include "l10n/app_localizations.h"
#include "l10n/l10n_provider.h"
#include "ui/app_actions/app_messenger.h"

#include <QCoreApplication>
#include <QTimer>

namespace quillory {

namespace {

int rebuildDepth = 0;

void run(const std::weak_ptr<WorkspaceNotifier>& weak, const std::shared_ptr<const AppLocalizations>& l10n,
         const QString& documentId, const std::vector<DocOperation>& operations)
{
    const std::shared_ptr<WorkspaceNotifier> notifier = weak.lock();
    if (!notifier)
        return; // the application went away first
    try {
        notifier->apply(operations, documentId);
    } catch (const DocumentOperationException& failure) {
        toast(failure.localized(*l10n));
    }
}

} // namespace

DocumentEdit::DocumentEdit(ProviderContainer& container, QString documentId)
    : notifier_(container.notifier(workspaceProvider)), l10n_(container.read(l10nProvider)),
      documentId_(std::move(documentId))
{
}

void DocumentEdit::operator()(std::vector<DocOperation> operations) const
{
    if (!Rebuild::active()) {
        run(notifier_, l10n_, documentId_, operations);
        return;
    }
    QTimer::singleShot(0, QCoreApplication::instance(),
                       [weak = notifier_, l10n = l10n_, id = documentId_, ops = std::move(operations)] {
                           run(weak, l10n, id, ops);
                       });
}

DocumentEdit::Rebuild::Rebuild() { ++rebuildDepth; }
DocumentEdit::Rebuild::~Rebuild() { --rebuildDepth; }
bool DocumentEdit::Rebuild::active() { return rebuildDepth > 0; }

} // namespace quillory

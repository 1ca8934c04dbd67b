/*
 * Carries an edit from a field or control to the workspace notifier. onPage, onBlock and the call
 * operator each wrap their change in a resolver and pass it to resolved(), which schedules run();
 * only there is the document looked up, the resolver called and the result applied. Targets are
 * therefore found at run time, not when the user typed. The rebuild depth, shared by all edits,
 * decides whether that happens at once or later.
 */
#include "ui/document/document_edit.h"

#include "features/document/service/document_operation_exception.h"
#include "features/workspace/workspace_notifier.h"
#include "l10n/app_localizations.h"
#include "l10n/l10n_provider.h"
#include "ui/common/app_messenger.h"

#include <QCoreApplication>
#include <QTimer>

namespace quillory {

namespace {

// A count and not a flag, because rebuilds can nest: when an inner one ends, 2 drops to 1 and
// edits still wait. It is a plain int, so rebuilds and edits belong on one thread.
int rebuildDepth = 0;

void run(const std::weak_ptr<WorkspaceNotifier>& weak, const std::shared_ptr<const AppLocalizations>& l10n,
         const QString& documentId, const DocumentEdit::Resolve& resolve)
{
    const std::shared_ptr<WorkspaceNotifier> notifier = weak.lock();
    if (!notifier)
        return; // the application went away first
    try {
        const DocumentPtr document = notifier->state()->documents().value(documentId);
        if (!document)
            throw DocumentOperationException::noDocument();
        // No value means the target is gone, which ends in a notice; a rejected operation arrives
        // as an exception instead.
        std::optional<std::vector<DocOperation>> operations = resolve(*document);
        if (!operations) {
            toast(l10n->editorRemovedWhileEditing());
            return;
        }
        notifier->apply(*operations, documentId);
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

void DocumentEdit::schedule(std::function<void()> task) const
{
    if (!Rebuild::active()) {
        task();
        return;
    }
    // The application object is the timer's context, so the task outlives the widget that asked
    // for it.
    QTimer::singleShot(0, QCoreApplication::instance(), std::move(task));
}

void DocumentEdit::operator()(std::vector<DocOperation> operations) const
{
    // Always yields a value, so a plain list of operations never raises the "removed" notice.
    resolved([ops = std::move(operations)](const QuillDocument&) { return std::optional(ops); });
}

void DocumentEdit::resolved(Resolve resolve) const
{
    // Captures copies and not this, since the DocumentEdit may be destroyed before a delayed run.
    schedule([weak = notifier_, l10n = l10n_, id = documentId_, resolve = std::move(resolve)] {
        run(weak, l10n, id, resolve);
    });
}

void DocumentEdit::onPage(const QString& pageId, std::function<DocOperation(std::int64_t index)> operation) const
{
    resolved([pageId, operation = std::move(operation)](
                 const QuillDocument& document) -> std::optional<std::vector<DocOperation>> {
        const PageList& pages = document.pages();
        // If the page moved from index 1 to 3 meanwhile, the operation is built with 3.
        for (std::size_t i = 0; i < pages.size(); ++i)
            if (pages.at(i)->id() == pageId)
                return std::vector<DocOperation>{operation(std::int64_t(i))};
        return std::nullopt;
    });
}

void DocumentEdit::onBlock(const QString& blockId, ChangeBlock change) const
{
    resolved([blockId, change = std::move(change)](
                 const QuillDocument& document) -> std::optional<std::vector<DocOperation>> {
        const auto at = document.findBlock(blockId);
        if (!at)
            return std::nullopt;
        // The change starts from the block as it is now, so it can keep what others altered in it.
        std::optional<BlockPtr> next = change(document.pages().at(at->page)->blocks().at(at->block));
        if (!next)
            return std::nullopt;
        return std::vector<DocOperation>{UpdateBlock{std::move(*next)}};
    });
}

DocumentEdit::Rebuild::Rebuild() { ++rebuildDepth; }
DocumentEdit::Rebuild::~Rebuild() { --rebuildDepth; }
bool DocumentEdit::Rebuild::active() { return rebuildDepth > 0; }

} // namespace quillory

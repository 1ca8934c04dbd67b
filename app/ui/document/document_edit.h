#pragma once

// The one way the document editor changes a document: a list of operations
// for one document through WorkspaceNotifier.apply, so that a hand edit is
// one labelled undo step, saved, reviewed and rendered like the agent's.
//
// An edit holds the notifier weakly, the document id and the texts; never a
// widget, so a field that commits as it goes away can still be applied.
// While an editor is rebuilding (a field can go away in the middle of it and
// commit) the edit runs right after, on the event loop; otherwise at once. A
// rejected operation shows its message as a toast and changes nothing.

#include "core/state/provider_container.h"
#include "features/document/service/doc_operation.h"

#include <QString>

#include <memory>
#include <vector>

namespace quillory {

class AppLocalizations;
class WorkspaceNotifier;

class DocumentEdit {
public:
    DocumentEdit(ProviderContainer& container, QString documentId);

    const QString& documentId() const { return documentId_; }
    void operator()(std::vector<DocOperation> operations) const;
    void apply(const DocOperation& operation) const { (*this)({operation}); }

    // Marks an editor's rebuild; edits made while one is open wait for it.
    class Rebuild {
    public:
        Rebuild();
        ~Rebuild();
        Rebuild(const Rebuild&) = delete;
        Rebuild& operator=(const Rebuild&) = delete;
        static bool active();
    };

private:
    std::weak_ptr<WorkspaceNotifier> notifier_;
    std::shared_ptr<const AppLocalizations> l10n_;
    QString documentId_;
};

} // namespace quillory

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
//
// What a field or a control edits (a page, a block, a row of a table) is
// found again when its edit runs, by id, in the document as it stands then:
// the agent may have moved or removed it meanwhile. When it is gone the
// edit goes to nothing else, and a notice says that the agent removed what
// the user was editing.

#include "core/state/provider_container.h"
#include "features/document/model/quill_document.h"
#include "features/document/service/doc_operation.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace quillory {

class AppLocalizations;
class WorkspaceNotifier;

class DocumentEdit {
public:
    DocumentEdit(ProviderContainer& container, QString documentId);

    // Gives the operations for the document as it stands when the edit
    // runs, or none when what the user edited is gone from it.
    using Resolve = std::function<std::optional<std::vector<DocOperation>>(const QuillDocument&)>;
    // A block's new version made from the block the document holds then
    // (same id), or none when the part the user edited is gone from it.
    using ChangeBlock = std::function<std::optional<BlockPtr>(const BlockPtr&)>;

    const QString& documentId() const { return documentId_; }
    void operator()(std::vector<DocOperation> operations) const;
    void apply(const DocOperation& operation) const { (*this)({operation}); }
    void resolved(Resolve resolve) const;
    // The page of that id, by its index when the edit runs.
    void onPage(const QString& pageId, std::function<DocOperation(std::int64_t index)> operation) const;
    // An UpdateBlock of the block of that id.
    void onBlock(const QString& blockId, ChangeBlock change) const;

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
    void schedule(std::function<void()> run) const;

    std::weak_ptr<WorkspaceNotifier> notifier_;
    std::shared_ptr<const AppLocalizations> l10n_;
    QString documentId_;
};

} // namespace quillory

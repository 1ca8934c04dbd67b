#pragma once

#include "core/json/json.h"
#include "core/time/date_time.h"
#include "features/agent/session/turn_record.h"
#include "features/document/model/quill_document.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <functional>
#include <optional>

namespace quillory {

// What one turn in flight did to documents, how many tool calls it started
// and which warnings it already showed. Shared by the turn, its surface and
// the tool runner (std::shared_ptr); the turn's identity is this object.
class RunningTurn {
public:
    // The start time is taken now.
    RunningTurn(QString id, QString prompt);

    const QString& id() const { return id_; }
    const QString& prompt() const { return prompt_; }
    const DateTime& startedAt() const { return startedAt_; }

    // Tool calls started; the tool runner counts each call id once.
    int tools() const { return tools_; }
    void addTool() { ++tools_; }

    // Details of "degraded" status events already noted in this turn.
    QSet<QString>& degradedNotes() { return degradedNotes_; }

    // Two versions of one document around one tool call: the first "before"
    // of the turn stays, the latest "after" replaces earlier ones.
    void record(const DocumentPtr& before, const DocumentPtr& after);

    // Document ids in order of first change.
    const QList<QString>& changedDocuments() const { return order_; }
    DocumentPtr beforeOf(const QString& documentId) const { return before_.value(documentId); }
    DocumentPtr afterOf(const QString& documentId) const { return after_.value(documentId); }

    // Stores a version and returns its key (SnapshotStore::put).
    using Put = std::function<QString(const DocumentPtr&)>;
    struct Closed {
        TurnRecord record;
        QList<Json> summaries; // properties of the change-summary cards, in order
    };
    // None when no document was recorded. Otherwise the record (ended now)
    // and the summaries of the documents whose pages changed.
    std::optional<Closed> close(const Put& put) const;

private:
    QString id_;
    QString prompt_;
    DateTime startedAt_;
    int tools_ = 0;
    QSet<QString> degradedNotes_;
    QList<QString> order_;
    QHash<QString, DocumentPtr> before_;
    QHash<QString, DocumentPtr> after_;
};

} // namespace quillory

#pragma once

#include "core/json/json.h"
#include "core/time/date_time.h"

#include <QList>
#include <QString>

#include <optional>
#include <utility>

namespace quillory {

// The version keys of one document that a turn changed.
struct TurnChange {
    QString documentId;
    QString before; // version key from before the turn
    QString after;  // version key of its latest version in the turn
};

// One finished turn that changed at least one document.
struct TurnRecord {
    QString id;      // "turn" and a number from the chat clock
    QString prompt;  // trimmed, without the attachment line
    DateTime startedAt;
    DateTime endedAt;
    int tools = 0;   // tool calls the turn started
    QList<TurnChange> changes; // in order of first change

    // The change of a document, or null.
    const TurnChange* changeFor(const QString& documentId) const;

    // {"id", "prompt", "startedAt", "endedAt", "tools", "changes": {doc: [before, after]}}
    Json toJson() const;
    // None for a value that is not an object or whose "startedAt" does not
    // parse; throws JsonError for a member of the wrong JSON type (that ends
    // the reading of the whole archive).
    static std::optional<TurnRecord> fromJson(const Json& value);
};

} // namespace quillory

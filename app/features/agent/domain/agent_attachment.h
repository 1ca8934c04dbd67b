#pragma once

#include "core/json/json.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace quillory {

class AppLocalizations;

enum class AttachmentStatus { local, uploading, ready, failed };

// One attachable file type: its extension (lower case, no dot) and MIME type.
struct AttachableType {
    QString extension;
    QString mimeType;
};

// The file types that can be attached, in the order the picker and the
// left-out report show them.
const QList<AttachableType>& attachableTypeTable();
// Just the extensions of that table, in order.
const QStringList& attachableTypes();
// The table's MIME type for an extension (compared in lower case); none when
// the type cannot be attached.
std::optional<QString> attachableMimeType(const QString& extension);

// A file attached to a prompt, with its upload state. Immutable; two values
// are the same attachment when they share one selection token.
class AgentAttachment {
public:
    AgentAttachment(QString name, QString mimeType, QByteArray bytes = {}, std::optional<QString> path = std::nullopt);

    const QString& name() const { return m_name; }
    const QString& mimeType() const { return m_mimeType; }
    const QByteArray& bytes() const { return m_bytes; }
    const std::optional<QString>& path() const { return m_path; }
    AttachmentStatus status() const { return m_status; }
    const std::optional<QString>& serverName() const { return m_serverName; }
    const std::optional<QString>& summary() const { return m_summary; }

    // A copy with the new status; serverName and summary replace the old
    // ones only when given. A ready attachment lies in the case file, so its
    // bytes are dropped.
    AgentAttachment withStatus(AttachmentStatus status, std::optional<QString> serverName = std::nullopt,
        std::optional<QString> summary = std::nullopt) const;

    // The attachment's form inside a run request.
    Json toJson() const;

    bool sameSelection(const AgentAttachment& other) const { return m_token == other.m_token; }
    // The selection's identity, for sets of attachments (e.g. cancelled
    // uploads); equal for every copy of one added attachment.
    const void* selection() const { return m_token.get(); }

private:
    struct Token {};
    QString m_name;
    QString m_mimeType;
    QByteArray m_bytes;
    std::optional<QString> m_path;
    std::shared_ptr<const Token> m_token;
    AttachmentStatus m_status = AttachmentStatus::local;
    std::optional<QString> m_serverName;
    std::optional<QString> m_summary;
};

// The service's answer to an upload.
struct AttachmentCard {
    QString name;
    int pages = 0;
    QString kind;
    QStringList notes;
    bool readable = true;
    bool isNew = false; // "new": the upload added the file to the case file

    // Throws JsonError for a key of another JSON type.
    static AttachmentCard fromJson(const Json& object);

    // The kind, the page count and every note, joined with " · ".
    QString summary(const AppLocalizations& l10n) const;
};

// The files that were not attached, by reason; names in the order met.
struct LeftOut {
    QStringList unsupported; // the type cannot be attached
    QStringList tooLarge;    // over a size limit, the thread's budget or the count
    QStringList unreadable;  // reading the file, or listing its folder, failed

    bool isEmpty() const { return unsupported.isEmpty() && tooLarge.isEmpty() && unreadable.isEmpty(); }
};

} // namespace quillory

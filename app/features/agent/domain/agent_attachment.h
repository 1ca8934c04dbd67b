#pragma once

#include "core/json/json.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace quillory {

enum class AttachmentStatus { local, uploading, ready, failed };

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
};

} // namespace quillory

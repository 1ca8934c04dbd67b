#include "features/agent/domain/agent_attachment.h"

#include "l10n/app_localizations.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace quillory {

const QList<AttachableType>& attachableTypeTable()
{
    static const QList<AttachableType> table{
        {QStringLiteral("pdf"), QStringLiteral("application/pdf")},
        {QStringLiteral("p7m"), QStringLiteral("application/pkcs7-mime")},
        {QStringLiteral("docx"), QStringLiteral("application/vnd.openxmlformats-officedocument.wordprocessingml.document")},
        {QStringLiteral("txt"), QStringLiteral("text/plain")},
        {QStringLiteral("png"), QStringLiteral("image/png")},
        {QStringLiteral("jpg"), QStringLiteral("image/jpeg")},
        {QStringLiteral("jpeg"), QStringLiteral("image/jpeg")},
    };
    return table;
}

const QStringList& attachableTypes()
{
    static const QStringList extensions = [] {
        QStringList out;
        for (const AttachableType& type : attachableTypeTable())
            out << type.extension;
        return out;
    }();
    return extensions;
}

std::optional<QString> attachableMimeType(const QString& extension)
{
    const QString lower = extension.toLower();
    for (const AttachableType& type : attachableTypeTable()) {
        if (type.extension == lower)
            return type.mimeType;
    }
    return std::nullopt;
}

AgentAttachment::AgentAttachment(QString name, QString mimeType, QByteArray bytes, std::optional<QString> path)
    : m_name(std::move(name))
    , m_mimeType(std::move(mimeType))
    , m_bytes(std::move(bytes))
    , m_path(std::move(path))
    , m_token(std::make_shared<const Token>())
{
}

AgentAttachment AgentAttachment::withStatus(
    AttachmentStatus status, std::optional<QString> serverName, std::optional<QString> summary) const
{
    AgentAttachment copy = *this;
    copy.m_status = status;
    if (serverName)
        copy.m_serverName = std::move(serverName);
    if (summary)
        copy.m_summary = std::move(summary);
    if (status == AttachmentStatus::ready)
        copy.m_bytes.clear();
    return copy;
}

Json AgentAttachment::toJson() const
{
    Json out = Json::object();
    out["name"] = json::toStd(m_serverName.value_or(m_name));
    out["mimeType"] = json::toStd(m_mimeType);
    out["data"] = m_status == AttachmentStatus::ready ? std::string() : m_bytes.toBase64().toStdString();
    return out;
}

AttachmentCard AttachmentCard::fromJson(const Json& object)
{
    if (!object.is_object())
        throw JsonError(std::string("an upload answer must be a JSON object, not ") + json::typeName(object));
    AttachmentCard card;
    card.name = json::optString(object, "name").value_or(QString());
    // A real count is truncated to an integer.
    card.pages = int(std::clamp(std::trunc(json::optNumber(object, "pages").value_or(0)), double(INT_MIN), double(INT_MAX)));
    card.kind = json::optString(object, "kind").value_or(QString());
    if (const Json* notes = json::optArray(object, "notes")) {
        for (const Json& note : *notes)
            card.notes << json::scalarText(note);
    }
    card.readable = json::optBool(object, "readable").value_or(true);
    card.isNew = json::optBool(object, "new").value_or(false);
    return card;
}

QString AttachmentCard::summary(const AppLocalizations& l10n) const
{
    QStringList parts;
    if (!kind.isEmpty())
        parts << kind;
    parts << l10n.attachmentPageCount(pages);
    parts << notes;
    return parts.join(QStringLiteral(" · "));
}

} // namespace quillory

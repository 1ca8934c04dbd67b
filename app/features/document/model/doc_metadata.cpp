/*
 * Turns a document's descriptive fields into JSON and back, and builds changed copies of them.
 * Reading sends the text fields through the strict readers of the format namespace, while an
 * unusable status or an unparsable time falls back quietly. The status is stored by name, and a
 * single name function serves both directions, so writing and reading cannot drift apart. There
 * are no setters, so an edit means building a new value.
 */
#include "features/document/model/doc_metadata.h"

#include "features/document/model/format_read.h"

namespace quillory {

QString documentStatusName(DocumentStatus status)
{
    switch (status) {
    case DocumentStatus::draft:
        return QStringLiteral("draft");
    case DocumentStatus::review:
        return QStringLiteral("review");
    case DocumentStatus::approved:
        return QStringLiteral("approved");
    }
    // Reached only by a value outside the enumerators, such as one cast from an integer.
    return QStringLiteral("draft");
}

std::optional<DocumentStatus> parseDocumentStatus(QStringView name)
{
    // Compares exactly, case included: "Draft" matches nothing and gives none.
    for (const DocumentStatus s : kDocumentStatuses)
        if (name == documentStatusName(s))
            return s;
    return std::nullopt;
}

QString defaultDocumentTitle() { return QStringLiteral("Documento senza titolo"); }

DocMetadata::DocMetadata(QString title, QString subtitle, QString author, QString client, DocumentStatus status,
                         DateTime createdAt, DateTime updatedAt)
    : title_(std::move(title))
    , subtitle_(std::move(subtitle))
    , author_(std::move(author))
    , client_(std::move(client))
    , status_(status)
    , createdAt_(createdAt)
    , updatedAt_(updatedAt)
{
}

DocMetadata DocMetadata::fromJson(const Json& json)
{
    // Input that is not an object reads as an empty one, so every field takes its fallback instead
    // of throwing.
    const Json& o = json.is_object() ? json : format::emptyObject();
    QString title = format::stringOr(o, "title", defaultDocumentTitle());
    QString subtitle = format::stringOr(o, "subtitle");
    QString author = format::stringOr(o, "author");
    QString client = format::stringOr(o, "client");

    DocumentStatus status = DocumentStatus::draft;
    // More lenient than the text fields: a status that is not a string, or a name that is unknown,
    // becomes draft without an exception.
    if (const auto it = o.find("status"); it != o.end() && it->is_string())
        status = parseDocumentStatus(json::toQString(it->get_ref<const std::string&>())).value_or(DocumentStatus::draft);

    // One reading time, so that two fallbacks hold the same instant.
    const DateTime readAt = DateTime::now();
    const auto readTime = [&](std::string_view key) {
        const std::optional<QString> text = format::optString(o, key);
        if (!text)
            return readAt;
        // Text that is present but not a valid ISO 8601 time also falls back to the reading time.
        return DateTime::parseIso8601(*text).value_or(readAt);
    };
    const DateTime createdAt = readTime("createdAt");
    const DateTime updatedAt = readTime("updatedAt");
    return DocMetadata(std::move(title), std::move(subtitle), std::move(author), std::move(client), status, createdAt,
                       updatedAt);
}

Json DocMetadata::toJson() const
{
    Json out = Json::object();
    out["title"] = json::toStd(title_);
    out["subtitle"] = json::toStd(subtitle_);
    out["author"] = json::toStd(author_);
    out["client"] = json::toStd(client_);
    out["status"] = json::toStd(documentStatusName(status_));
    out["createdAt"] = json::toStd(createdAt_.toIso8601());
    out["updatedAt"] = json::toStd(updatedAt_.toIso8601());
    return out;
}

DocMetadata DocMetadata::copyWith(std::optional<QString> title, std::optional<QString> subtitle,
                                  std::optional<QString> author, std::optional<QString> client,
                                  std::optional<DocumentStatus> status, std::optional<DateTime> updatedAt) const
{
    // Presence decides, not content: an empty title that is passed replaces the old one. updatedAt
    // is not refreshed here, so a caller that wants a new time must pass it.
    return DocMetadata(title ? std::move(*title) : title_, subtitle ? std::move(*subtitle) : subtitle_,
                       author ? std::move(*author) : author_, client ? std::move(*client) : client_,
                       status.value_or(status_), createdAt_, updatedAt.value_or(updatedAt_));
}

} // namespace quillory

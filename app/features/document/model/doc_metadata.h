#pragma once

#include "core/json/json.h"
#include "core/time/date_time.h"

#include <QString>

#include <array>
#include <optional>

namespace quillory {

enum class DocumentStatus { draft, review, approved };

inline constexpr std::array<DocumentStatus, 3> kDocumentStatuses{
    DocumentStatus::draft, DocumentStatus::review, DocumentStatus::approved};

// The JSON name: "draft", "review", "approved".
QString documentStatusName(DocumentStatus status);
// The status of that name, else none.
std::optional<DocumentStatus> parseDocumentStatus(QStringView name);

// The title a document gets when it has none.
QString defaultDocumentTitle(); // "Documento senza titolo"

class DocMetadata {
public:
    DocMetadata(QString title, QString subtitle, QString author, QString client, DocumentStatus status,
                DateTime createdAt, DateTime updatedAt);

    const QString& title() const { return title_; }
    const QString& subtitle() const { return subtitle_; }
    const QString& author() const { return author_; }
    const QString& client() const { return client_; }
    DocumentStatus status() const { return status_; }
    const DateTime& createdAt() const { return createdAt_; }
    const DateTime& updatedAt() const { return updatedAt_; }

    // Missing keys fall back (see the JSON form); a present value of the
    // wrong type throws DocumentFormatException. Fallback times are the
    // time of reading, the same instant for both.
    static DocMetadata fromJson(const Json& json);
    Json toJson() const;

    // Absent arguments keep the field; createdAt is always kept.
    DocMetadata copyWith(std::optional<QString> title = std::nullopt, std::optional<QString> subtitle = std::nullopt,
                         std::optional<QString> author = std::nullopt, std::optional<QString> client = std::nullopt,
                         std::optional<DocumentStatus> status = std::nullopt,
                         std::optional<DateTime> updatedAt = std::nullopt) const;

private:
    QString title_;
    QString subtitle_;
    QString author_;
    QString client_;
    DocumentStatus status_;
    DateTime createdAt_;
    DateTime updatedAt_;
};

} // namespace quillory

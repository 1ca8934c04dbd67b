#pragma once

#include "core/json/json.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace quillory {

// One page or section of a cited source, as the service read it.
struct SourceDocument {
    QString name;                        // as the service reports it
    int page = 1;                        // the page or section that was read
    int pages = 0;                       // how many pages or sections the source has
    QString text;                        // extracted text, "" when none was sent
    std::optional<QByteArray> fileBytes; // the original file, when asked for and fetched
    QString unit = QStringLiteral("page"); // "page" or "section"

    // The service's source reply: "name" (string), "page" and "pages"
    // (numbers, truncated), "text" (string, optional), "unit". Throws
    // JsonError for a missing or mistyped member.
    static SourceDocument fromReply(const Json& reply, std::optional<QByteArray> fileBytes = std::nullopt);

    // Whether the reply says the original file can be fetched.
    static bool hasOriginal(const Json& reply);
};

} // namespace quillory

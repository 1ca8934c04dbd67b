#pragma once

#include "core/json/json.h"
#include "core/time/date_time.h"

#include <QString>

#include <optional>

namespace quillory {

// Who wrote a transcript message.
struct ChatAuthor {
    QString id;
    QString name;

    // The two authors of every transcript: the user ("user", "Tu") and the
    // agent ("agent", "Quillory").
    static const ChatAuthor& user();
    static const ChatAuthor& agent();

    bool isUser() const { return id == QStringLiteral("user"); }
};

// One message of a chat transcript: a prompt, a reply, a note, a failure or
// a card. Cards carry their type and data in the properties
// ("resultKind", "resultData"); every message the session writes carries its
// id under "id". A plain value: copying it is cheap (the text is shared, the
// properties are small).
struct ChatMessage {
    QString text;
    ChatAuthor author;
    DateTime createdAt;
    bool isMarkdown = true;
    // Always a JSON object.
    Json props = Json::object();
    bool isError = false;
    // Only meaningful for error messages; may be empty.
    QString errorText;

    // The message id ("id" of the properties), empty when there is none or it
    // is not a text.
    QString id() const;
    // The card type ("resultKind"), empty for a text message.
    QString resultKind() const;
    bool isCard() const { return !resultKind().isEmpty(); }
    // "resultData" when it is an object, else null.
    const Json* resultData() const;
    // Whether "isStreaming" is true.
    bool isStreaming() const;
};

} // namespace quillory

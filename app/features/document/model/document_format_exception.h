#pragma once

#include "core/json/json.h"

#include <QString>

#include <string>

namespace quillory {

// A document's JSON form that cannot be read: a present value of the wrong
// type, an image that is not Base64, or a text that is not JSON at all. The
// read gives no partial result. The message is readable and names the key.
// A JsonError, so that a reader of stored files catches both kinds at once.
class DocumentFormatException : public JsonError {
public:
    explicit DocumentFormatException(const std::string& message) : JsonError(message) {}
    QString message() const { return QString::fromUtf8(what()); }
};

} // namespace quillory

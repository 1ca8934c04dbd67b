#pragma once

#include <QString>

#include <stdexcept>

namespace quillory {

// A document's JSON form that cannot be read: a present value of the wrong
// type, an image that is not Base64, or a text that is not JSON at all. The
// read gives no partial result. The message is readable and names the key.
class DocumentFormatException : public std::runtime_error {
public:
    explicit DocumentFormatException(const std::string& message) : std::runtime_error(message) {}
    QString message() const { return QString::fromUtf8(what()); }
};

} // namespace quillory

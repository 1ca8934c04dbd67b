#pragma once

#include <QString>

#include <exception>
#include <stdexcept>
#include <string>

namespace quillory {

// Base of the application's own failures: something went wrong that the user
// may be told about (a file, the network, a refused review). Its message is
// the user's text. The state container retries a provider whose build fails
// with one of these (or any other non-program error).
class AppException : public std::runtime_error {
public:
    explicit AppException(const QString& message)
        : std::runtime_error(message.toStdString()), message_(message) {}

    // The text for the user; what() holds the same text in UTF-8.
    const QString& message() const noexcept { return message_; }

private:
    QString message_;
};

// Program errors are bugs, never retried: std::logic_error and its family
// (argument, domain, range errors), plus these two named kinds.
class StateError : public std::logic_error {
public:
    explicit StateError(const QString& message) : std::logic_error(message.toStdString()) {}
};

// An asset of the program (a font, an icon) that could not be read: the
// installation is broken, so trying again is pointless.
class AssetReadError : public std::logic_error {
public:
    explicit AssetReadError(const QString& message) : std::logic_error(message.toStdString()) {}
};

// True for the failures that retrying cannot mend: the std::logic_error family,
// the standard type errors (bad_cast, bad_variant_access, bad_optional_access,
// bad_function_call, bad_any_cast, bad_typeid) and wrong JSON types (JsonTypeError).
bool isProgramError(const std::exception_ptr& error);

// The readable text of any exception: AppException::message(), else what(),
// else "unknown error".
QString errorText(const std::exception_ptr& error);

} // namespace quillory

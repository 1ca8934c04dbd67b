#pragma once

#include <QString>

#include <stdexcept>

namespace quillory {

// A program that could not be started or did not behave: its file name and
// what went wrong. The text form is the message and the program in brackets.
class ProcessError : public std::runtime_error {
public:
    ProcessError(const QString& executable, const QString& message)
        : std::runtime_error((message + QStringLiteral(" (") + executable + QLatin1Char(')')).toStdString()),
          executable_(executable), message_(message)
    {
    }

    const QString& executable() const noexcept { return executable_; }
    const QString& message() const noexcept { return message_; }

private:
    QString executable_;
    QString message_;
};

} // namespace quillory

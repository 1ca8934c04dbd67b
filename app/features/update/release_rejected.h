#pragma once

#include <QString>

#include <stdexcept>

namespace quillory {

// The feed offered something the updater will not take: an unreadable or
// unsigned manifest, a release for another system, an archive that does not
// match. Its text form (what()) is "ReleaseRejected: " and the message, as
// the update log shows it.
class ReleaseRejected : public std::runtime_error {
public:
    explicit ReleaseRejected(const QString& message)
        : std::runtime_error((QStringLiteral("ReleaseRejected: ") + message).toStdString()), message_(message)
    {
    }

    const QString& message() const noexcept { return message_; }

private:
    QString message_;
};

} // namespace quillory

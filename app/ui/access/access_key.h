#pragma once

#include <QString>

namespace quillory {

// The prefix the service gives its access keys: three lower-case letters and
// an underscore, compared case-sensitively.
inline const QString AccessKeyPrefix = QStringLiteral("jlv_");

// An access key is the prefix and 43 more characters, 47 in all, each one of
// A-Z, a-z, 0-9, "_" and "-".
inline constexpr int accessKeyLength = 47;

// Whether the text has the form of an access key (the service alone decides
// whether it is one).
bool hasAccessKeyForm(const QString& text);

} // namespace quillory

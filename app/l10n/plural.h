#pragma once

#include <QString>

namespace quillory {

// The plural rule of both languages: "one" for exactly 1, "other" otherwise.
inline const QString& plural(long long count, const QString& one, const QString& other)
{
    return count == 1 ? one : other;
}

// For texts that also give a form for zero.
inline const QString& plural(long long count, const QString& zero, const QString& one, const QString& other)
{
    return count == 0 ? zero : plural(count, one, other);
}

} // namespace quillory

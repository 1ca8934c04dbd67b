#pragma once

#include "core/json/json.h"

#include <QString>

#include <cstdint>
#include <optional>

namespace quillory {

// The accent a document gets when its theme names none.
inline constexpr std::uint32_t kDefaultAccent = 0xFF4A7CFF;

class DocTheme {
public:
    DocTheme(std::uint32_t accent, QString brandName);

    // The accent colour as 32-bit ARGB.
    std::uint32_t accent() const { return accent_; }
    const QString& brandName() const { return brandName_; }

    static DocTheme fromJson(const Json& json);
    Json toJson() const;

    DocTheme copyWith(std::optional<std::uint32_t> accent = std::nullopt,
                      std::optional<QString> brandName = std::nullopt) const;

private:
    std::uint32_t accent_;
    QString brandName_;
};

} // namespace quillory

/*
 * Reads and writes the theme, an accent colour and a brand name. An accent that cannot be parsed
 * falls back to the default, whereas the brand name goes through the strict text reader.
 */
#include "features/document/model/doc_theme.h"

#include "features/document/model/format_read.h"
#include "features/document/model/parse_color.h"

namespace quillory {

DocTheme::DocTheme(std::uint32_t accent, QString brandName) : accent_(accent), brandName_(std::move(brandName)) {}

DocTheme DocTheme::fromJson(const Json& json)
{
    const Json& o = json.is_object() ? json : format::emptyObject();
    std::uint32_t accent = kDefaultAccent;
    if (const auto it = o.find("accent"); it != o.end())
        accent = parseColor(*it).value_or(kDefaultAccent);
    return DocTheme(accent, format::stringOr(o, "brandName"));
}

Json DocTheme::toJson() const
{
    Json out = Json::object();
    // Only the low 24 bits are written; the alpha byte is lost here, and parseColor sets it to
    // 0xFF on reading.
    out["accent"] = json::toStd(colorToHex(accent_));
    out["brandName"] = json::toStd(brandName_);
    return out;
}

DocTheme DocTheme::copyWith(std::optional<std::uint32_t> accent, std::optional<QString> brandName) const
{
    return DocTheme(accent.value_or(accent_), brandName ? std::move(*brandName) : brandName_);
}

} // namespace quillory

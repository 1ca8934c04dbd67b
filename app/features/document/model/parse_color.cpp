/*
 * Converts between JSON colour values and opaque ARGB numbers. Both directions handle only the 24
 * colour bits.
 */
#include "features/document/model/parse_color.h"

namespace quillory {

std::optional<std::uint32_t> parseColor(const Json& value)
{
    // Conversion to unsigned wraps, so a negative number keeps its low bits: -1 gives 0xFFFFFFFF.
    if (value.is_number_integer())
        return std::uint32_t(std::uint64_t(value.get<std::int64_t>()) & 0xFFFFFFFFu) | 0xFF000000u;
    if (value.is_number_unsigned())
        return std::uint32_t(value.get<std::uint64_t>() & 0xFFFFFFFFu) | 0xFF000000u;
    if (!value.is_string())
        return std::nullopt;
    QString text = json::toQString(value.get_ref<const std::string&>());
    const qsizetype hash = text.indexOf(u'#');
    if (hash >= 0)
        text.remove(hash, 1);
    // Counted after the "#" is gone, so short forms such as "#FFF" and eight-digit forms with
    // alpha are refused.
    if (text.size() != 6)
        return std::nullopt;
    std::uint32_t rgb = 0;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        int digit;
        if (u >= u'0' && u <= u'9')
            digit = u - u'0';
        else if (u >= u'a' && u <= u'f')
            digit = u - u'a' + 10;
        else if (u >= u'A' && u <= u'F')
            digit = u - u'A' + 10;
        else
            return std::nullopt;
        // Each digit shifts the earlier ones up by four bits: "4A" gives 4 * 16 + 10 = 74, or
        // 0x4A. Six digits fill 24 bits, leaving the top byte free for the alpha.
        rgb = rgb * 16 + std::uint32_t(digit);
    }
    return rgb | 0xFF000000u;
}

QString colorToHex(std::uint32_t argb)
{
    // The padding keeps leading zeros: 0xFF0000FF gives "ff" at first, then "#0000ff".
    return u'#' + QString::number(argb & 0xFFFFFFu, 16).rightJustified(6, u'0');
}

} // namespace quillory

#pragma once

// Glyphs of the icon font that only the chat screens use, by name, beside
// the shared ones of ui/common/icons.h. The values are the font's own code
// points.

namespace quillory::chat_icons {

inline constexpr char32_t ellipsis = 57526; // ellipsis
inline constexpr char32_t emptyFile = 57536; // file
inline constexpr char32_t paperclip = 57645; // paperclip
inline constexpr char32_t send = 57682; // send
inline constexpr char32_t squarePen = 57714; // square-pen
inline constexpr char32_t upload = 57758; // upload
inline constexpr char32_t users = 57764; // users
inline constexpr char32_t panelLeftOpen = 57885; // panel-left-open
inline constexpr char32_t eraser = 57999; // eraser
inline constexpr char32_t hourglass = 58006; // hourglass
inline constexpr char32_t wandSparkles = 58199; // wand-sparkles
inline constexpr char32_t sparkles = 58386; // sparkles
inline constexpr char32_t filePlus2 = 57546; // file-plus-2

} // namespace quillory::chat_icons

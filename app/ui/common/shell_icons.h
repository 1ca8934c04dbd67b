#pragma once

// Code points of the icon font for the screens around the chat: the shell,
// the sidebar, the sign-in form and the settings, beside the shared ones of
// icons.h. Kept in the kit so that those screens need not include the shell.

namespace quillory::shell_icons {

inline constexpr char32_t eye = 57530;            // eye
inline constexpr char32_t eyeOff = 57531;         // eye-off
inline constexpr char32_t search = 57681;         // search
inline constexpr char32_t settings = 57684;       // settings
inline constexpr char32_t folderPlus = 57561;     // folder-plus
inline constexpr char32_t folderClosed = 58160;   // folder-closed
inline constexpr char32_t folderOpen = 57927;     // folder-open
inline constexpr char32_t chevronRight = 57455;   // chevron-right
inline constexpr char32_t chevronDown = 57453;    // chevron-down
inline constexpr char32_t panelLeftClose = 57884; // panel-left-close
inline constexpr char32_t panelLeftOpen = 57885;  // panel-left-open
inline constexpr char32_t newChat = 57714;        // edit
inline constexpr char32_t messagePlus = 58380;    // message-square-plus
inline constexpr char32_t newDocument = 57545;    // file-plus
inline constexpr char32_t library = 57600;        // library
inline constexpr char32_t trash = 57742;          // trash-2
inline constexpr char32_t hourglass = 58006;      // hourglass
inline constexpr char32_t monitor = 57629;        // monitor
inline constexpr char32_t sun = 57720;            // sun
inline constexpr char32_t moon = 57630;           // moon
inline constexpr char32_t server = 57683;         // server
inline constexpr char32_t plug = 58239;           // plug
inline constexpr char32_t checkCircle = 57468;    // check-circle
inline constexpr char32_t wifiOff = 57775;        // wifi-off
inline constexpr char32_t construction = 58292;   // construction
inline constexpr char32_t wrench = 57777;         // wrench
inline constexpr char32_t blocks = 58618;         // blocks

} // namespace quillory::shell_icons

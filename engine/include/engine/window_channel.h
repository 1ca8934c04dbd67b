#pragma once
// The one application channel between the runner and the application library.
//
// Application -> runner (argument: a map with string keys):
//   readCredential   {"key": name}                 -> the stored text, or null when none
//   writeCredential  {"key": name, "value": text}  -> null
//   deleteCredential {"key": name}                 -> null (also when none existed)
//   errors: code "invalid" (bad arguments), code "vault" (the vault failed);
//   any other method with valid arguments: not implemented.
// Runner -> application:
//   visible  reason text (e.g. "display changed"); the runner wants no reply.

namespace quillory::engine::window_channel {

inline constexpr const char* name = "quillory/window";

inline constexpr const char* readCredential = "readCredential";
inline constexpr const char* writeCredential = "writeCredential";
inline constexpr const char* deleteCredential = "deleteCredential";
inline constexpr const char* visible = "visible";

inline constexpr const char* invalidCode = "invalid";
inline constexpr const char* vaultCode = "vault";

} // namespace quillory::engine::window_channel

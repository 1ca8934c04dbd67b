#pragma once

// Texts of the chat view, composer, chat header, new chat, file drop, message actions, pairing overlay.
// Add a fixed text as `TEXT(accessorName)` and a text with values as
// `FORMAT(accessorName, (parameters), (sample arguments))`, then its Italian
// and English wording in ui_chat_it.cpp and ui_chat_en.cpp beside this file.

#define QUILLORY_UI_CHAT_FIXED_TEXTS(TEXT)

#define QUILLORY_UI_CHAT_FORMATTED_TEXTS(FORMAT)

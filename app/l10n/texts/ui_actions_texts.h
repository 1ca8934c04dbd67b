#pragma once

// Texts of the application actions, shortcuts and the desktop-shell menu.
// Add a fixed text as `TEXT(accessorName)` and a text with values as
// `FORMAT(accessorName, (parameters), (sample arguments))`, then its Italian
// and English wording in ui_actions_it.cpp and ui_actions_en.cpp beside this file.

#define QUILLORY_UI_ACTIONS_FIXED_TEXTS(TEXT)

#define QUILLORY_UI_ACTIONS_FORMATTED_TEXTS(FORMAT)

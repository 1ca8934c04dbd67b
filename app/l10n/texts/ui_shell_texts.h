#pragma once

// Texts of the shell, sidebar, sign-in, access gate and settings.
// Add a fixed text as `TEXT(accessorName)` and a text with values as
// `FORMAT(accessorName, (parameters), (sample arguments))`, then its Italian
// and English wording in ui_shell_it.cpp and ui_shell_en.cpp beside this file.

#define QUILLORY_UI_SHELL_FIXED_TEXTS(TEXT)

#define QUILLORY_UI_SHELL_FORMATTED_TEXTS(FORMAT)

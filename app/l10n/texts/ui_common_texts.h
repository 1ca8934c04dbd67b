#pragma once

// Texts of the common controls, time texts and web links.
// Add a fixed text as `TEXT(accessorName)` and a text with values as
// `FORMAT(accessorName, (parameters), (sample arguments))`, then its Italian
// and English wording in ui_common_it.cpp and ui_common_en.cpp beside this file.

#define QUILLORY_UI_COMMON_FIXED_TEXTS(TEXT)

#define QUILLORY_UI_COMMON_FORMATTED_TEXTS(FORMAT)

#pragma once

// Texts of the outline and block editors, review tab, source tab.
// Add a fixed text as `TEXT(accessorName)` and a text with values as
// `FORMAT(accessorName, (parameters), (sample arguments))`, then its Italian
// and English wording in ui_editors_it.cpp and ui_editors_en.cpp beside this file.

#define QUILLORY_UI_EDITORS_FIXED_TEXTS(TEXT)

#define QUILLORY_UI_EDITORS_FORMATTED_TEXTS(FORMAT)

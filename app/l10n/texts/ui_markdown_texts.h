#pragma once

// Texts of the agent markdown and source links.
// Add a fixed text as `TEXT(accessorName)` and a text with values as
// `FORMAT(accessorName, (parameters), (sample arguments))`, then its Italian
// and English wording in ui_markdown_it.cpp and ui_markdown_en.cpp beside this file.

#define QUILLORY_UI_MARKDOWN_FIXED_TEXTS(TEXT)

#define QUILLORY_UI_MARKDOWN_FORMATTED_TEXTS(FORMAT)

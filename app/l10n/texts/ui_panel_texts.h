#pragma once

// Texts of the side panel, preview, viewer controls, review strip, log and library tabs.
// Add a fixed text as `TEXT(accessorName)` and a text with values as
// `FORMAT(accessorName, (parameters), (sample arguments))`, then its Italian
// and English wording in ui_panel_it.cpp and ui_panel_en.cpp beside this file.

#define QUILLORY_UI_PANEL_FIXED_TEXTS(TEXT)

#define QUILLORY_UI_PANEL_FORMATTED_TEXTS(FORMAT)

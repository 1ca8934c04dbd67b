#pragma once

// Texts of the card registry, card chrome, tool step, progress, matrix and action cards.
// Add a fixed text as `TEXT(accessorName)` and a text with values as
// `FORMAT(accessorName, (parameters), (sample arguments))`, then its Italian
// and English wording in ui_cards_it.cpp and ui_cards_en.cpp beside this file.

#define QUILLORY_UI_CARDS_FIXED_TEXTS(TEXT)

#define QUILLORY_UI_CARDS_FORMATTED_TEXTS(FORMAT)

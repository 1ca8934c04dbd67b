#pragma once

// Texts of the legal card parts, norms, case analysis and evidence cards.
// Add a fixed text as `TEXT(accessorName)` and a text with values as
// `FORMAT(accessorName, (parameters), (sample arguments))`, then its Italian
// and English wording in ui_legal_cards_it.cpp and ui_legal_cards_en.cpp beside this file.

#define QUILLORY_UI_LEGAL_CARDS_FIXED_TEXTS(TEXT)

#define QUILLORY_UI_LEGAL_CARDS_FORMATTED_TEXTS(FORMAT)

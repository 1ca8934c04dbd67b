#pragma once

// Texts of the page cards, page thumbnails and document cards.
// Add a fixed text as `TEXT(accessorName)` and a text with values as
// `FORMAT(accessorName, (parameters), (sample arguments))`, then its Italian
// and English wording in ui_page_cards_it.cpp and ui_page_cards_en.cpp beside this file.

#define QUILLORY_UI_PAGE_CARDS_FIXED_TEXTS(TEXT)

#define QUILLORY_UI_PAGE_CARDS_FORMATTED_TEXTS(FORMAT)

#pragma once

// Texts of the self-update: release check, installer, update entry and dialog.
// Add a fixed text as `TEXT(accessorName)` and a text with values as
// `FORMAT(accessorName, (parameters), (sample arguments))`, then its Italian
// and English wording in update_it.cpp and update_en.cpp beside this file.

#define QUILLORY_UPDATE_FIXED_TEXTS(TEXT)

#define QUILLORY_UPDATE_FORMATTED_TEXTS(FORMAT)

#pragma once

// Texts of the page cards, page thumbnails and document cards.
// Add a fixed text as `TEXT(accessorName)` and a text with values as
// `FORMAT(accessorName, (parameters), (sample arguments))`, then its Italian
// and English wording in ui_page_cards_it.cpp and ui_page_cards_en.cpp beside this file.

#define QUILLORY_UI_PAGE_CARDS_FIXED_TEXTS(TEXT) \
    /* page card */ \
    TEXT(pageCardNewPage) \
    TEXT(pageCardUnavailable) \
    TEXT(pageCardOpen) \
    TEXT(pageCardLayout) \
    TEXT(pageCardWords) \
    TEXT(pageCardBlocks) \
    TEXT(pageCardPage) \
    TEXT(pageCardEmptyPage) \
    /* diff card */ \
    TEXT(diffNothingToCompare) \
    TEXT(diffBefore) \
    TEXT(diffAfter) \
    /* document card */ \
    TEXT(documentCardDefaultBrand) \
    TEXT(documentCardOpenPreview) \
    TEXT(documentCardExport) \
    /* outline card */ \
    TEXT(outlineTitle) \
    /* chart card */ \
    TEXT(chartDefaultTitle)

#define QUILLORY_UI_PAGE_CARDS_FORMATTED_TEXTS(FORMAT) \
    /* page and diff cards: "Page 3 · Title" */ \
    FORMAT(pageCardTitle, (long long number, const QString& title), (3, QStringLiteral("Premesse"))) \
    /* page card: "3 of 5" */ \
    FORMAT(pageCardPageOf, (long long number, long long count), (3, 5)) \
    /* diff card: the change in words, signed */ \
    FORMAT(diffWordChange, (long long delta), (-1)) \
    /* document and outline cards */ \
    FORMAT(documentPageCount, (long long count), (12)) \
    FORMAT(documentWordCount, (long long count), (1))

#pragma once

// Texts of the agent markdown and source links.
// Add a fixed text as `TEXT(accessorName)` and a text with values as
// `FORMAT(accessorName, (parameters), (sample arguments))`, then its Italian
// and English wording in ui_markdown_it.cpp and ui_markdown_en.cpp beside this file.

#define QUILLORY_UI_MARKDOWN_FIXED_TEXTS(TEXT) \
    /* code blocks */                      \
    TEXT(codeLanguageText)                 \
    TEXT(codeCopy)                         \
    TEXT(codeCopied)                       \
    /* card fences before the card kit */  \
    TEXT(cardFenceUnavailable)

#define QUILLORY_UI_MARKDOWN_FORMATTED_TEXTS(FORMAT)                                                          \
    /* source links: the label of a citation and the tooltip of its link */                                \
    FORMAT(sourceLabelPage, (const QString& title, int page), (QStringLiteral("Contratto"), 3))            \
    FORMAT(sourceLabelPages, (const QString& title, int first, int last), (QStringLiteral("Contratto"), 3, 5)) \
    FORMAT(sourceLabelSection, (const QString& title, int section), (QStringLiteral("Contratto"), 2))      \
    FORMAT(sourceOpen, (const QString& label), (QStringLiteral("Contratto, pagina 3")))                     \
    /* card fences before the card kit */                                                                  \
    FORMAT(cardFencePending, (const QString& label), (QStringLiteral("Grafico")))

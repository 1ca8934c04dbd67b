#pragma once

// Texts of the card registry, card chrome, tool step, progress, matrix and action cards.
// Add a fixed text as `TEXT(accessorName)` and a text with values as
// `FORMAT(accessorName, (parameters), (sample arguments))`, then its Italian
// and English wording in ui_cards_it.cpp and ui_cards_en.cpp beside this file.

#define QUILLORY_UI_CARDS_FIXED_TEXTS(TEXT)                                                                           \
    /* card fences */                                                                                              \
    TEXT(cardUnavailable)                                                                                          \
    /* tool step */                                                                                                \
    TEXT(toolStepDone)                                                                                             \
    TEXT(toolStepError)                                                                                            \
    TEXT(toolStepInterrupted)                                                                                      \
    TEXT(toolStepInterruptedDetail)                                                                                \
    TEXT(toolStepRejected)                                                                                         \
    TEXT(toolStepRunning)                                                                                          \
    /* progress card */                                                                                            \
    TEXT(progressError)                                                                                            \
    TEXT(progressRejected)                                                                                         \
    TEXT(progressDone)                                                                                             \
    TEXT(progressWorking)                                                                                          \
    TEXT(progressHideSteps)                                                                                        \
    /* matrix card */                                                                                              \
    TEXT(matrixDefaultTitle)                                                                                       \
    /* export card */                                                                                              \
    TEXT(exportBadge)                                                                                              \
    TEXT(exportOpen)                                                                                               \
    TEXT(exportShowInFolder)                                                                                       \
    /* approval card */                                                                                            \
    TEXT(approvalNeeded)                                                                                           \
    TEXT(approvalApproved)                                                                                         \
    TEXT(approvalExpired)                                                                                          \
    TEXT(approvalRejected)                                                                                         \
    TEXT(approvalApprove)                                                                                          \
    TEXT(approvalReject)                                                                                           \
    /* change summary card */                                                                                      \
    TEXT(changeSummaryReverted)                                                                                    \
    TEXT(changeSummaryUndo)                                                                                        \
    TEXT(changeSummaryReview)                                                                                      \
    TEXT(changeSummaryUndoUnavailable)

#define QUILLORY_UI_CARDS_FORMATTED_TEXTS(FORMAT)                                                                     \
    /* card fences: the placeholder's title */                                                                     \
    FORMAT(cardRendering, (const QString& label), (QStringLiteral("Grafico")))                                     \
    /* progress card */                                                                                            \
    FORMAT(progressShowSteps, (long long count), (3))                                                              \
    /* matrix card */                                                                                              \
    FORMAT(matrixChecked, (long long count), (3))                                                                  \
    FORMAT(matrixPagesRead, (const QString& pages), (QStringLiteral("3, 7")))                                      \
    /* export card */                                                                                              \
    FORMAT(exportPages, (long long count), (12))                                                                   \
    FORMAT(exportSizeKb, (long long kilobytes), (150))                                                             \
    /* change summary card */                                                                                      \
    FORMAT(changeSummaryTitle, (long long count), (2))                                                             \
    FORMAT(changeSummaryPage, (long long number), (3))

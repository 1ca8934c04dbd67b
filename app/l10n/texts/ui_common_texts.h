#pragma once

// Texts of the common controls, time texts and web links.
// Add a fixed text as `TEXT(accessorName)` and a text with values as
// `FORMAT(accessorName, (parameters), (sample arguments))`, then its Italian
// and English wording in ui_common_it.cpp and ui_common_en.cpp beside this file.

#define QUILLORY_UI_COMMON_FIXED_TEXTS(TEXT)                                                                          \
    /* the one-line text prompt */                                                                                 \
    TEXT(promptSave)                                                                                               \
    /* time texts: "just now", month abbreviations (twelve, blank-separated) */                                    \
    TEXT(justNow)                                                                                                  \
    TEXT(monthAbbreviations)                                                                                       \
    /* web links */                                                                                                \
    TEXT(openLinkFailed)

#define QUILLORY_UI_COMMON_FORMATTED_TEXTS(FORMAT)                                                                    \
    /* template tiles */                                                                                           \
    FORMAT(templatePageCount, (int pages), (3))                                                                    \
    /* relative times and message stamps */                                                                        \
    FORMAT(minutesAgo, (long long minutes), (12))                                                                  \
    FORMAT(hoursAgo, (long long hours), (3))                                                                       \
    FORMAT(daysAgo, (long long days), (3))                                                                         \
    FORMAT(yesterdayAt, (const QString& clock), (QStringLiteral("23:59")))                                         \
    FORMAT(dayAndMonth, (int day, const QString& month), (5, QStringLiteral("gen")))

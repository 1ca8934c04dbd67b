#pragma once

// Texts of the side panel, preview, viewer controls, review strip, log and library tabs.
// Add a fixed text as `TEXT(accessorName)` and a text with values as
// `FORMAT(accessorName, (parameters), (sample arguments))`, then its Italian
// and English wording in ui_panel_it.cpp and ui_panel_en.cpp beside this file.

#define QUILLORY_UI_PANEL_FIXED_TEXTS(TEXT) \
    TEXT(panelHide) \
    TEXT(panelOpenTab) \
    TEXT(panelTabDocument) \
    TEXT(panelNothingOpenTitle) \
    TEXT(panelNothingOpenMessage) \
    TEXT(panelNoTabsTitle) \
    TEXT(panelNoTabsMessage) \
    TEXT(previewDocumentNotFoundTitle) \
    TEXT(previewDocumentNotFoundMessage) \
    TEXT(previewModePreview) \
    TEXT(previewModeEdit) \
    TEXT(previewExport) \
    TEXT(previewOutdated) \
    TEXT(previewRendering) \
    TEXT(previewRenderFailedTitle) \
    TEXT(reviewStripChecking) \
    TEXT(reviewStripFailed) \
    TEXT(reviewStripRetry) \
    TEXT(reviewStripClean) \
    TEXT(reviewStripReferencesTitle) \
    TEXT(reviewStripCorrectionsTitle) \
    TEXT(reviewStripSubtitle) \
    TEXT(reviewStripDocumentPlace) \
    TEXT(reviewStripProtected) \
    TEXT(reviewStripConfirmed) \
    TEXT(reviewStripKeepText) \
    TEXT(logCopy) \
    TEXT(logEmptyTitle) \
    TEXT(logEmptyMessage) \
    TEXT(logCopyDetails) \
    TEXT(libraryThisProject) \
    TEXT(libraryNoDocuments) \
    TEXT(libraryOtherProjects) \
    TEXT(libraryTemplates) \
    TEXT(libraryOpenPreview) \
    TEXT(libraryDuplicate) \
    TEXT(libraryDelete)

#define QUILLORY_UI_PANEL_FORMATTED_TEXTS(FORMAT) \
    FORMAT(panelReviewTab, (int turns), (2)) \
    FORMAT(previewUndoStep, (const QString& label), (QStringLiteral("Sposta blocco"))) \
    FORMAT(previewRedoStep, (const QString& label), (QStringLiteral("Sposta blocco"))) \
    FORMAT(previewPageOf, (int page, int pages), (2, 5)) \
    FORMAT(previewWordCount, (long long words), (120)) \
    FORMAT(previewUpToDate, (const QString& when), (QStringLiteral("5 min fa"))) \
    FORMAT(reviewStripPagePlace, (int page), (3)) \
    FORMAT(logEventCount, (int events), (3)) \
    FORMAT(libraryPageCount, (int pages), (3))

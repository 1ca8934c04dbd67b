/*
 * Holds two lists of accessor names as macros that take another macro as their argument and apply
 * it to each entry. Nothing is declared or defined here until a file passes in such a macro, so
 * one list can serve several uses, such as declarations or a walk over all the texts. QString has
 * to be known where the formatted list is expanded, because this header includes nothing. Each
 * entry line but the last ends in a backslash, and a missing one cuts the list short at that
 * point.
 */
#pragma once

// Texts of the outline and block editors, review tab, source tab.
// Add a fixed text as `TEXT(accessorName)` and a text with values as
// `FORMAT(accessorName, (parameters), (sample arguments))`, then its Italian
// and English wording in ui_editors_it.cpp and ui_editors_en.cpp beside this file.

#define QUILLORY_UI_EDITORS_FIXED_TEXTS(TEXT) \
    TEXT(reviewNoChangesTitle) \
    TEXT(reviewNoChangesMessage) \
    TEXT(reviewPickTurn) \
    TEXT(reviewLastTurn) \
    TEXT(reviewUndoTurn) \
    TEXT(reviewReverted) \
    TEXT(reviewNothingToCompareTitle) \
    TEXT(reviewNothingToCompareMessage) \
    TEXT(reviewBefore) \
    TEXT(reviewAfter) \
    TEXT(reviewNewPage) \
    TEXT(reviewDeleted) \
    TEXT(reviewText) \
    TEXT(reviewSameText) \
    TEXT(sourceOpening) \
    TEXT(sourceOriginal) \
    TEXT(sourceExtracted) \
    TEXT(sourcePrevious) \
    TEXT(sourceNext) \
    TEXT(sourceNoText) \
    TEXT(sourceUnavailableTitle) \
    TEXT(sourceGoneMessage) \
    TEXT(sourceFailedMessage) \
    TEXT(sourceTryAgain) \
    TEXT(editorDocument) \
    TEXT(editorStatus) \
    TEXT(editorTitle) \
    TEXT(editorSubtitle) \
    TEXT(editorClient) \
    TEXT(editorBrand) \
    TEXT(editorPreparedBy) \
    TEXT(editorAccent) \
    TEXT(editorSectionTitleHint) \
    TEXT(editorLayout) \
    TEXT(editorShowInPreview) \
    TEXT(editorMoveUp) \
    TEXT(editorMoveDown) \
    TEXT(editorDeletePage) \
    TEXT(editorRemove) \
    TEXT(editorAddPage) \
    TEXT(editorAddBlock) \
    TEXT(editorNewSection) \
    TEXT(editorNewHeading) \
    TEXT(editorFirstPoint) \
    TEXT(editorItem) \
    TEXT(editorValue) \
    TEXT(editorMetric) \
    TEXT(editorNewQuote) \
    TEXT(editorNote) \
    TEXT(editorNewImage) \
    TEXT(editorHeadingHint) \
    TEXT(editorParagraphHint) \
    TEXT(editorBulletsHint) \
    TEXT(editorAuthorHint) \
    TEXT(editorCalloutTitleHint) \
    TEXT(editorCalloutTextHint) \
    TEXT(editorMetricLabel) \
    TEXT(editorMetricValue) \
    TEXT(editorMetricChange) \
    TEXT(editorRow) \
    TEXT(editorColumn) \
    TEXT(editorRemoveLastRow) \
    TEXT(editorCaption) \
    TEXT(editorRemovedWhileEditing)

// The parameters and the sample arguments are each wrapped in parentheses so that their commas do
// not split them into extra macro arguments. The wrapped groups can be placed straight after the
// name: reviewPageTitle yields a signature with (long long number, const QString& title) and a
// call with (3, QStringLiteral("Premesse")), which reads "Page 3 · Premesse" in English. The count
// samples, 40 and 3, are not 1, so calls made with them do not use the count that the singular
// wordings are written for.
#define QUILLORY_UI_EDITORS_FORMATTED_TEXTS(FORMAT) \
    FORMAT(reviewTurnNumber, (long long position), (2)) \
    FORMAT(reviewLastTurnEntry, (const QString& prompt), (QStringLiteral("Riscrivi le premesse"))) \
    FORMAT(reviewWords, (long long count), (40)) \
    FORMAT(reviewPagesChanged, (long long count), (3)) \
    FORMAT(reviewPageTitle, (long long number, const QString& title), (3, QStringLiteral("Premesse"))) \
    FORMAT(editorPageNumber, (long long number), (2))

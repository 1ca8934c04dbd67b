/*
 * Supplies the English wording for the side panel and its preview, review, log and library tabs.
 * Accessors without parameters return a literal through the TEXT macro. The others join a fixed
 * lead-in with the caller's value, fill numbered placeholders, or hand a count with two wordings
 * to plural. There is no shared state, so the accessors can be called in any order.
 */
#include "l10n/app_localizations.h"
#include "l10n/plural.h"

namespace quillory {

// The value must be a string literal, because QStringLiteral builds the string data at compile
// time. The name becomes a const member without parameters, which AppLocalizationsEn has to
// declare. The macro is undefined again after the fixed texts, which frees this short name.
#define TEXT(name, value) \
    QString AppLocalizationsEn::name() const { return QStringLiteral(value); }

// side panel, preview, viewer controls, review strip, log and library tabs

TEXT(panelHide, "Hide side panel")
TEXT(panelOpenTab, "Open a tab")
TEXT(panelTabDocument, "Document")
TEXT(panelNothingOpenTitle, "Nothing open yet")
TEXT(panelNothingOpenMessage, "Start a chat. The document it works on shows up here as a live preview, next to a review of every change the agent makes.")
TEXT(panelNoTabsTitle, "No tabs open")
TEXT(panelNoTabsMessage, "Open the live preview of a document, review what the agent changed, or follow its tool calls.")
TEXT(previewDocumentNotFoundTitle, "Document not found")
TEXT(previewDocumentNotFoundMessage, "It may have been deleted. Close this tab or open another document.")
TEXT(previewModePreview, "Preview")
TEXT(previewModeEdit, "Edit")
TEXT(previewExport, "Export")
TEXT(previewOutdated, "Preview not up to date")
TEXT(previewRendering, "Rendering…")
TEXT(previewRenderFailedTitle, "Could not render the document")
TEXT(reviewStripChecking, "Checking Italian and layout…")
TEXT(reviewStripFailed, "Review incomplete. Export remains on hold.")
TEXT(reviewStripRetry, "Try again")
TEXT(reviewStripClean, "Automated checks completed: no issues detected.")
TEXT(reviewStripReferencesTitle, "References to review")
TEXT(reviewStripCorrectionsTitle, "Review corrections before export")
TEXT(reviewStripSubtitle, "Edit the text. Confirm only passages you consider correct.")
TEXT(reviewStripDocumentPlace, "Document title and details")
TEXT(reviewStripProtected, "Original quotation or data: review without changing its meaning.")
TEXT(reviewStripConfirmed, "Confirmed")
TEXT(reviewStripKeepText, "Keep text")
TEXT(logCopy, "Copy log")
TEXT(logEmptyTitle, "No events yet")
TEXT(logEmptyMessage, "Requests, status updates and tool calls of this chat show up here.")
TEXT(logCopyDetails, "Copia i dettagli tecnici")
TEXT(libraryThisProject, "This project")
TEXT(libraryNoDocuments, "No documents yet.")
TEXT(libraryOtherProjects, "Other projects")
TEXT(libraryTemplates, "Templates")
TEXT(libraryOpenPreview, "Open preview")
TEXT(libraryDuplicate, "Duplicate")
TEXT(libraryDelete, "Delete")

#undef TEXT

QString AppLocalizationsEn::panelReviewTab(int turns) const
{
    // The sum belongs to the second branch alone, since + binds tighter than the conditional. Zero
    // turns therefore give plain "Review", and 2 turns give "Review · 2".
    return turns == 0 ? QStringLiteral("Review") : QStringLiteral("Review · ") + QString::number(turns);
}

// The label is appended unchanged, so its language is the caller's choice. An empty label leaves
// "Undo: " with nothing after it.
QString AppLocalizationsEn::previewUndoStep(const QString& label) const
{
    return QStringLiteral("Undo: ") + label;
}

QString AppLocalizationsEn::previewRedoStep(const QString& label) const
{
    return QStringLiteral("Redo: ") + label;
}

QString AppLocalizationsEn::previewPageOf(int page, int pages) const
{
    // The first arg call fills %1 and the second fills %2, so 2 and 5 read "Page 2 of 5". Chaining
    // works here because a number cannot bring in a new placeholder.
    return QStringLiteral("Page %1 of %2").arg(page).arg(pages);
}

// QString::number writes plain digits without grouping, so 1200 words read "1200 words".
QString AppLocalizationsEn::previewWordCount(long long words) const
{
    return plural(words, QStringLiteral("1 word"), QString::number(words) + QStringLiteral(" words"));
}

// The time arrives as finished text and is not translated or formatted here.
QString AppLocalizationsEn::previewUpToDate(const QString& when) const
{
    return QStringLiteral("Up to date · ") + when;
}

// The number is printed as given, so callers have to pass it counted from 1 if the first page is
// to read "Page 1".
QString AppLocalizationsEn::reviewStripPagePlace(int page) const
{
    return QStringLiteral("Page ") + QString::number(page);
}

QString AppLocalizationsEn::logEventCount(int events) const
{
    // Both wordings are built before plural is called, whichever one is used. The singular spells
    // out its own 1, so only the plural wording needs the number.
    return plural(events, QStringLiteral("1 event"), QString::number(events) + QStringLiteral(" events"));
}

QString AppLocalizationsEn::libraryPageCount(int pages) const
{
    return plural(pages, QStringLiteral("1 page"), QString::number(pages) + QStringLiteral(" pages"));
}

} // namespace quillory

/*
 * Supplies the English wording for the outline and block editors, the review tab and the source
 * tab as member functions of AppLocalizationsEn. Fixed sentences go through a local macro that
 * turns a name and a literal into a whole function, while texts that carry a number, a prompt or a
 * title are written out by hand after it. The functions keep no state and call nothing but QString
 * and plural, so they can be called in any order. Names and parameter types have to match the
 * lists in ui_editors_texts.h and the Italian set, since only the wording differs between
 * languages.
 */
#include "l10n/app_localizations.h"
#include "l10n/plural.h"

namespace quillory {

// Expands to a complete function definition, which is why the entries below end without a
// semicolon: TEXT(editorRow, "Row") becomes editorRow() const returning "Row". The value must be a
// string literal because QStringLiteral builds its data at compile time. Commas inside the quotes
// do not split the macro arguments.
#define TEXT(name, value) \
    QString AppLocalizationsEn::name() const { return QStringLiteral(value); }

// outline and block editors, review tab, source tab

TEXT(reviewNoChangesTitle, "No changes yet")
TEXT(reviewNoChangesMessage, "When the agent edits a document, every changed page shows up here with a before/after render and a text diff.")
TEXT(reviewPickTurn, "Pick a turn")
TEXT(reviewLastTurn, "Last turn")
TEXT(reviewUndoTurn, "Undo turn")
TEXT(reviewReverted, "Reverted the changes of this turn")
TEXT(reviewNothingToCompareTitle, "Nothing to compare")
TEXT(reviewNothingToCompareMessage, "The document of this turn is no longer available.")
TEXT(reviewBefore, "Before")
TEXT(reviewAfter, "After")
TEXT(reviewNewPage, "New page")
TEXT(reviewDeleted, "Deleted")
TEXT(reviewText, "Text")
TEXT(reviewSameText, "Same text — only layout or styling changed.")
TEXT(sourceOpening, "Opening the document…")
TEXT(sourceOriginal, "Original document · read only")
TEXT(sourceExtracted, "Extracted text · original layout not reproduced")
TEXT(sourcePrevious, "Previous passage")
TEXT(sourceNext, "Next passage")
TEXT(sourceNoText, "This page contains no readable text.")
TEXT(sourceUnavailableTitle, "Document unavailable")
TEXT(sourceGoneMessage, "This document or page is no longer available in this chat. Attach the document again if needed.")
TEXT(sourceFailedMessage, "Unable to open the source. Check your connection and try again.")
TEXT(sourceTryAgain, "Try again")
TEXT(editorDocument, "Document")
TEXT(editorStatus, "Status")
TEXT(editorTitle, "Title")
TEXT(editorSubtitle, "Subtitle")
TEXT(editorClient, "Client")
TEXT(editorBrand, "Brand")
TEXT(editorPreparedBy, "Prepared by")
TEXT(editorAccent, "Accent")
TEXT(editorSectionTitleHint, "Section title")
TEXT(editorLayout, "Layout")
TEXT(editorShowInPreview, "Show in preview")
TEXT(editorMoveUp, "Move up")
TEXT(editorMoveDown, "Move down")
TEXT(editorDeletePage, "Delete page")
TEXT(editorRemove, "Remove")
TEXT(editorAddPage, "Add page")
TEXT(editorAddBlock, "Add block")
TEXT(editorNewSection, "New section")
TEXT(editorNewHeading, "Heading")
TEXT(editorFirstPoint, "First point")
TEXT(editorItem, "Item")
TEXT(editorValue, "Value")
TEXT(editorMetric, "Metric")
TEXT(editorNewQuote, "Quote")
TEXT(editorNote, "Note")
TEXT(editorNewImage, "Image")
TEXT(editorHeadingHint, "Heading")
TEXT(editorParagraphHint, "Write something…")
TEXT(editorBulletsHint, "• One point per line")
TEXT(editorAuthorHint, "Author")
TEXT(editorCalloutTitleHint, "Callout title")
TEXT(editorCalloutTextHint, "Callout text")
TEXT(editorMetricLabel, "Label")
TEXT(editorMetricValue, "Value")
TEXT(editorMetricChange, "Change")
TEXT(editorRow, "Row")
TEXT(editorColumn, "Column")
TEXT(editorRemoveLastRow, "Remove last row")
TEXT(editorCaption, "Caption")
TEXT(editorRemovedWhileEditing, "Edit not applied: the agent removed what you were editing.")

#undef TEXT

QString AppLocalizationsEn::reviewTurnNumber(long long position) const
{
    // The position is printed as given, with no offset added, so 2 reads "Turn 2".
    return QStringLiteral("Turn ") + QString::number(position);
}

QString AppLocalizationsEn::reviewLastTurnEntry(const QString& prompt) const
{
    // Repeats the words of reviewLastTurn in its own literal, so a change to one needs the same
    // change in the other. An empty prompt leaves the separator at the end.
    return QStringLiteral("Last turn · ") + prompt;
}

QString AppLocalizationsEn::reviewWords(long long count) const
{
    // Both forms are bare nouns without the number, unlike the forms in reviewPagesChanged.
    return plural(count, QStringLiteral("word"), QStringLiteral("words"));
}

QString AppLocalizationsEn::reviewPagesChanged(long long count) const
{
    // Each form is a full phrase with its own number: the singular has a fixed 1, the plural is
    // built from count, so 3 gives "3 pages changed". Both strings are built before plural is
    // called, whichever one is used.
    return plural(count, QStringLiteral("1 page changed"), QString::number(count) + QStringLiteral(" pages changed"));
}

QString AppLocalizationsEn::reviewPageTitle(long long number, const QString& title) const
{
    // Number 3 with the title "Premesse" reads "Page 3 · Premesse". An empty title still leaves "
    // · " after the number.
    return QStringLiteral("Page ") + QString::number(number) + QStringLiteral(" · ") + title;
}

QString AppLocalizationsEn::editorPageNumber(long long number) const
{
    // The capitals are part of the literal, as no case conversion happens here; 2 gives "PAGE 2".
    return QStringLiteral("PAGE ") + QString::number(number);
}

} // namespace quillory

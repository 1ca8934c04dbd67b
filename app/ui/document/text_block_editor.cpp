/*
 * Builds the one or two text fields of a block and fills them from the block's values. The
 * constructor fixes the kind, which decides the fields that exist, and showBlock switches on that
 * same kind; the block passed must match it, because the casts there are static and unchecked. A
 * commit sends no finished block: it gives onChanged a change made with changeOf, a function that
 * copies the block it is handed with one edited property replaced.
 */
#include "ui/document/text_block_editor.h"

#include "l10n/app_localizations.h"
#include "ui/document/document_blocks.h"
#include "ui/document/synced_text_field.h"

#include <QVBoxLayout>

namespace quillory {

namespace {

// Levels 1 and 2 have a style of their own; every other value, 3 as much as 0 or 7, falls through
// to titleSmall.
SyncedTextField::Style headingStyle(int level)
{
    if (level == 1)
        return {.name = QStringLiteral("headlineSmall")};
    if (level == 2)
        return {.name = QStringLiteral("titleLarge")};
    return {.name = QStringLiteral("titleSmall")};
}

} // namespace

TextBlockEditor::TextBlockEditor(EditorContext context, BlockKind kind, QWidget* parent)
    : BlockEditor(parent), context_(std::move(context)), kind_(kind)
{
    setObjectName(QStringLiteral("TextBlockEditor"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // Heading and callout keep their first field on one line. The same choice is repeated in the
    // configure calls of showBlock, so a kind added here needs multiline there too.
    const bool multi = kind == BlockKind::paragraph || kind == BlockKind::bullets || kind == BlockKind::quote;
    // Reads the scheduler through context_, because the context parameter has already been moved
    // from.
    first_ = new SyncedTextField(*context_.scheduler, {.multiline = multi}, this);
    first_->setObjectName(QStringLiteral("blockText"));
    column->addWidget(first_);
    // For other kinds second_ stays null, so showBlock may use it only in the quote and callout
    // cases.
    if (kind == BlockKind::quote || kind == BlockKind::callout) {
        second_ = new SyncedTextField(*context_.scheduler, {.multiline = kind == BlockKind::callout}, this);
        second_->setObjectName(kind == BlockKind::quote ? QStringLiteral("blockAuthor") : QStringLiteral("blockBody"));
        column->addWidget(second_);
    }
}

// Can be called again for a newer version of the block: the fields are reconfigured, not
// recreated. The commit callbacks hold copies of onChanged, so they outlast this call.
void TextBlockEditor::showBlock(const BlockPtr& block, OnChanged onChanged)
{
    const AppLocalizations& l10n = *context_.l10n;
    switch (kind_) {
    case BlockKind::heading: {
        const auto b = std::static_pointer_cast<const HeadingBlock>(block);
        first_->configure({.value = b->text(),
                           .onCommit = [onChanged](const QString& t) {
                               // The change works on c, the block it is handed, and not on b. Only
                               // the new text is fixed here; the level is left to c.
                               onChanged(changeOf<HeadingBlock>([t](const auto& c) -> BlockPtr { return c->copyWith(t); }));
                           },
                           .style = headingStyle(b->level()),
                           .hint = l10n.editorHeadingHint()});
        break;
    }
    case BlockKind::paragraph: {
        const auto b = std::static_pointer_cast<const ParagraphBlock>(block);
        first_->configure({.value = b->text(),
                           .onCommit = [onChanged](const QString& t) {
                               onChanged(changeOf<ParagraphBlock>([t](const auto& c) -> BlockPtr { return c->copyWith(t); }));
                           },
                           .hint = l10n.editorParagraphHint(),
                           .multiline = true});
        break;
    }
    case BlockKind::bullets: {
        const auto b = std::static_pointer_cast<const BulletListBlock>(block);
        // The items are edited as one text. The commit splits it back with bulletItems before the
        // change is built, so the change carries the finished list.
        first_->configure({.value = bulletText(b->items()),
                           .onCommit = [onChanged](const QString& t) {
                               onChanged(changeOf<BulletListBlock>(
                                   [items = bulletItems(t)](const auto& c) -> BlockPtr { return c->copyWith(items); }));
                           },
                           .hint = l10n.editorBulletsHint(),
                           .multiline = true});
        break;
    }
    case BlockKind::quote: {
        const auto b = std::static_pointer_cast<const QuoteBlock>(block);
        first_->configure({.value = b->text(),
                           .onCommit = [onChanged](const QString& t) {
                               onChanged(changeOf<QuoteBlock>([t](const auto& c) -> BlockPtr { return c->copyWith(t); }));
                           },
                           .style = SyncedTextField::Style{.name = QStringLiteral("titleMedium"), .weight = 500},
                           .multiline = true});
        second_->configure({.value = b->author(),
                            .onCommit = [onChanged](const QString& t) {
                                // The author is the second argument of copyWith; nullopt in first
                                // place leaves the quote's text as it is in c.
                                onChanged(changeOf<QuoteBlock>(
                                    [t](const auto& c) -> BlockPtr { return c->copyWith(std::nullopt, t); }));
                            },
                            .style = SyncedTextField::Style{.name = QStringLiteral("bodySmall")},
                            .hint = l10n.editorAuthorHint()});
        break;
    }
    case BlockKind::callout: {
        const auto b = std::static_pointer_cast<const CalloutBlock>(block);
        first_->configure({.value = b->title(),
                           .onCommit = [onChanged](const QString& t) {
                               onChanged(changeOf<CalloutBlock>([t](const auto& c) -> BlockPtr { return c->copyWith(t); }));
                           },
                           .style = SyncedTextField::Style{.name = QStringLiteral("titleSmall")},
                           .hint = l10n.editorCalloutTitleHint()});
        second_->configure({.value = b->text(),
                            .onCommit = [onChanged](const QString& t) {
                                // Here the order is title, then text, so nullopt keeps the title
                                // while the body is replaced.
                                onChanged(changeOf<CalloutBlock>(
                                    [t](const auto& c) -> BlockPtr { return c->copyWith(std::nullopt, t); }));
                            },
                            .hint = l10n.editorCalloutTextHint(),
                            .multiline = true});
        break;
    }
    // A kind without a case leaves the fields unconfigured.
    default: break;
    }
}

} // namespace quillory

/*
 * Hands a card fence to whichever builder function was last stored in a single static slot. While
 * that slot is empty, a muted, word-wrapped label stands in, worded by whether the fence is
 * closed.
 */
#include "ui/chat/markdown/card_fence.h"

#include "l10n/app_localizations.h"
#include "l10n/model_labels.h"
#include "ui/chat/markdown/markdown_style.h"

#include <QLabel>

namespace quillory {

namespace {

CardFenceBuilder& builder()
{
    static CardFenceBuilder b;
    return b;
}

} // namespace

void setCardFenceBuilder(CardFenceBuilder b)
{
    builder() = std::move(b);
}

QWidget* buildCardFence(const CardFence& fence, QWidget* parent)
{
    if (builder())
        return builder()(fence, parent);
    const AppLocalizations& l10n = currentL10n();
    auto* label = new QLabel(parent);
    label->setObjectName(QStringLiteral("CardFence"));
    // QLabel otherwise guesses from the content whether its text is rich text; this keeps markup
    // characters literal.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setText(fence.closed ? l10n.cardFenceUnavailable()
                                : l10n.cardFencePending(ModelLabels(l10n).componentLabel(fence.type)));
    const MarkdownStyle style = markdownStyle();
    label->setFont(style.tableBody.font());
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, AppTokens::of().muted);
    label->setPalette(palette);
    return label;
}

} // namespace quillory

/*
 * Picks what a card block shows, once, in the constructor: a placeholder while the fence is open,
 * else the card built from its JSON, else a fallback sentence. An open fence returns before the
 * body is looked at; a closed one passes through fenceProps() and then buildComponent(), and a
 * failure of either falls through to the last lines. The view has no setters, so a changed body or
 * a fence that closes needs a new view.
 */
#include "ui/chat/components/chrome/card_fence_view.h"

#include "core/json/json.h"
#include "core/theme/app_theme.h"
#include "l10n/app_localizations.h"
#include "l10n/model_labels.h"
#include "ui/chat/components/chrome/card_context.h"
#include "ui/chat/components/chrome/component_card.h"
#include "ui/chat/components/chrome/component_frame.h"
#include "ui/chat/components/component_registry.h"
#include "ui/common/elided_label.h"
#include "ui/common/skeleton.h"

#include <QVBoxLayout>

#include <optional>

namespace quillory {

namespace {

// The props of a closed fence: an empty map for a blank body, the object it
// holds otherwise, none when it does not hold one.
std::optional<Json> fenceProps(const QString& body)
{
    const QString trimmed = body.trimmed();
    if (trimmed.isEmpty())
        return Json::object();
    try {
        // Malformed JSON throws and ends in the catch; valid JSON such as [1] parses but is no
        // object, so it also gives none.
        Json value = json::parse(trimmed.toUtf8());
        if (value.is_object())
            return value;
    } catch (const std::exception&) {
        // Unreadable agent output is shown as the fallback, never logged.
    }
    return std::nullopt;
}

} // namespace

CardFenceView::CardFenceView(QString type, const QString& body, bool closed,
                             std::shared_ptr<const AppLocalizations> texts, QWidget* parent)
    : QWidget(parent), type_(std::move(type))
{
    CardContext context{.l10n = std::move(texts)};
    // Taken from the context because texts has been moved from.
    const AppLocalizations& l10n = context.texts();
    setObjectName(QStringLiteral("CardFence"));
    setAttribute(Qt::WA_TranslucentBackground);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    if (!closed) {
        const QString label = ModelLabels(l10n).componentLabel(type_);
        auto* frame = new ComponentFrame({.icon = pendingIcon,
                                          .title = l10n.cardRendering(label),
                                          .bodyInset = QMargins(pendingInset, pendingInset, pendingInset, pendingInset)},
                                         this);
        frame->setObjectName(QStringLiteral("CardFencePlaceholder"));
        // The skeleton has no parent yet; setBody() puts it in the frame's layout, which gives it
        // one.
        frame->setBody(new Skeleton(std::nullopt, skeletonHeight, skeletonRadius));
        column->addWidget(frame);
        shows_ = Shows::placeholder;
        return;
    }
    if (const std::optional<Json> props = fenceProps(body)) {
        // No thread: a card inside agent text never acts for a session.
        card_ = buildComponent(context, type_, *props);
        // Null for a type the registry lacks. card_ then stays null, in keeping with shows_, and
        // the fallback follows.
        if (card_) {
            card_->setParent(this);
            column->addWidget(card_);
            shows_ = Shows::card;
            return;
        }
    }
    auto* fallback = new ElidedLabel(l10n.cardUnavailable(), TextTheme::of().bodyMedium.font(), this);
    fallback->setObjectName(QStringLiteral("CardFenceFallback"));
    fallback->setTint(ColorRole::muted);
    column->addWidget(fallback);
    shows_ = Shows::fallback;
}

} // namespace quillory

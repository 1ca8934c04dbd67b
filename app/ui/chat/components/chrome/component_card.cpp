/*
 * Keeps the props of a card and hands each new set, together with the one before, to the
 * subclass's showProps().
 */
#include "ui/chat/components/chrome/component_card.h"

#include "core/json/json.h"

namespace quillory {

ComponentCard::ComponentCard(CardContext context, QWidget* parent) : QWidget(parent), context_(std::move(context))
{
    setAttribute(Qt::WA_TranslucentBackground);
}

ComponentCard::~ComponentCard() = default;

void ComponentCard::setProps(const Json& props)
{
    auto next = std::make_shared<const Json>(props.is_object() ? props : Json::object());
    // props_ changes before showProps() runs, so props() already gives the new set there; the
    // local pointers keep both sets alive during the call.
    std::shared_ptr<const Json> previous = std::exchange(props_, next);
    showProps(*next, previous.get());
}

const Json& ComponentCard::props() const
{
    static const Json empty = Json::object();
    return props_ ? *props_ : empty;
}

ProviderContainer* ComponentCard::container() const
{
    return context_.containerFrom(this);
}

} // namespace quillory

#pragma once

// The base of every card of the registry. A card is built from its props and
// shows new props in place when the transcript replaces its message (same
// id): what the card keeps of its own (a section opened, steps shown) stays,
// and an animated value moves from what it shows now to the new value.
//
//   class ToolStep : public ComponentCard {
//   public:
//       ToolStep(CardContext context, const Json& props) : ComponentCard(std::move(context)) { ...; setProps(props); }
//   protected:
//       void showProps(const Json& props, const Json* previous) override { ... }
//   };

#include "ui/chat/components/chrome/card_context.h"

#include <nlohmann/json_fwd.hpp>

#include <QWidget>

#include <memory>

namespace quillory {

using Json = nlohmann::ordered_json;

class ComponentCard : public QWidget {
    Q_OBJECT
public:
    explicit ComponentCard(CardContext context, QWidget* parent = nullptr);
    ~ComponentCard() override;

    // Shows these props (a map; anything else reads as an empty map).
    void setProps(const Json& props);
    // The props shown (an empty map before the first setProps).
    const Json& props() const;
    const CardContext& context() const { return context_; }

protected:
    // Puts the props on the card. previous: the props shown before, null the
    // first time.
    virtual void showProps(const Json& props, const Json* previous) = 0;
    // The container for the card's operations, or null (see CardContext).
    ProviderContainer* container() const;

private:
    CardContext context_;
    std::shared_ptr<const Json> props_;
};

} // namespace quillory

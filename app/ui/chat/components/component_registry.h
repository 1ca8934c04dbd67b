#pragma once

// The card registry: the table that turns a card type and its props into a
// card, with one builder for each row of the card type table
// (l10n/card_types.h) and in its order, and the renderers the chat message
// list uses for rich messages (a message whose properties carry
// "resultKind", "resultData" and "id").
//
//   ComponentCard* card = buildComponent(context, QStringLiteral("approval"), props);   // null: unknown type
//
//   const ComponentRenderers renderers = componentRenderers();
//   if (const ComponentRenderer* render = renderers.find(message.resultKind()))
//       RenderedComponent* row = (*render)(context, *message.resultData());
//   ...later, the same message id replaced:  row->setProps(*replaced.resultData());

#include "ui/chat/components/chrome/card_context.h"

#include <nlohmann/json_fwd.hpp>

#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <utility>
#include <vector>

namespace quillory {

using Json = nlohmann::ordered_json;

class ComponentCard;

// Builds a card of one type from the context and the props.
using ComponentBuilder = ComponentCard* (*)(const CardContext& context, const Json& props);

struct ComponentEntry {
    QString type;
    ComponentBuilder build;
};

// The card types of the card type table in its order, each with its builder;
// made once, on first use, and never changed.
const std::vector<ComponentEntry>& componentRegistry();

// The card of the type (compared exactly), or null when the type is not in
// the registry.
ComponentCard* buildComponent(const CardContext& context, const QString& type, const Json& props);

// A rich message's card with 4 of empty space above and below. The same
// widget shows the props of a replaced message in place.
class RenderedComponent : public QWidget {
    Q_OBJECT
public:
    static constexpr int spacing = 4;

    RenderedComponent(QString type, ComponentCard* card, QWidget* parent = nullptr);

    const QString& type() const { return type_; }
    ComponentCard* card() const { return card_; }
    // Shows the replaced message's "resultData" on the same card.
    void setProps(const Json& props);

private:
    QString type_;
    ComponentCard* card_;
};

using ComponentRenderer = std::function<RenderedComponent*(const CardContext& context, const Json& props)>;

// The renderers by type, in registry order.
class ComponentRenderers {
public:
    using Entry = std::pair<QString, ComponentRenderer>;

    const ComponentRenderer* find(const QString& type) const;
    QStringList keys() const;
    std::size_t size() const { return entries_.size(); }
    auto begin() const { return entries_.begin(); }
    auto end() const { return entries_.end(); }

private:
    friend ComponentRenderers componentRenderers();
    std::vector<Entry> entries_;
};

// A new map on every call: every registry type, in registry order, with a
// renderer that builds the registry's card inside a RenderedComponent.
ComponentRenderers componentRenderers();

} // namespace quillory

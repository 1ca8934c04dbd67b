#pragma once

// What a card knows of where it is shown, besides its props: the state
// container (for the operations its buttons call) and, for a card that is a
// transcript message of its own, the thread whose transcript shows it. A card
// inside an agent message's text (a card fence) has no thread: it never acts
// for a session (an approval from a fence has no buttons).

#include <QString>

#include <memory>
#include <optional>

class QWidget;

namespace quillory {

class AppLocalizations;
class ProviderContainer;

struct CardContext {
    // None: the card finds it through the CardScope of its ancestors when it
    // needs it (cards built inside agent text).
    ProviderContainer* container = nullptr;
    // The thread whose transcript shows the card as a rich message.
    std::optional<QString> threadId;
    // The texts to show; none: the running set.
    std::shared_ptr<const AppLocalizations> l10n;

    const AppLocalizations& texts() const;
    // The container to use from this widget: the given one, else the scope's.
    ProviderContainer* containerFrom(const QWidget* widget) const;
};

// Marks a widget (the application root, a chat view, the gallery's root) as
// the place whose descendants' cards use this container.
class CardScope {
public:
    static void install(QWidget* host, ProviderContainer& container);
    // The container of the nearest host among the widget and its ancestors.
    static ProviderContainer* find(const QWidget* widget);
};

} // namespace quillory

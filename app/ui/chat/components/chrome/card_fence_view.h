#pragma once

// A card block of an agent message. While the fence is open (the reply still
// streams), a card frame titled "Preparazione di <label>…" over a pulsing
// bar, and the body is not read. Once closed, the body is read as a JSON
// object (blank: an empty map) and the registry's card is shown; unreadable
// JSON, anything but an object or a type the registry lacks shows the
// fallback sentence instead. Nothing of it reaches the rest of the message.
//
//   auto* view = new CardFenceView(QStringLiteral("matrix"), body, /*closed=*/true, parent);

#include <QWidget>

#include <memory>

namespace quillory {

class AppLocalizations;
class ComponentCard;

class CardFenceView : public QWidget {
    Q_OBJECT
public:
    static constexpr char32_t pendingIcon = 57610;
    static constexpr int skeletonHeight = 60;
    static constexpr double skeletonRadius = 6;
    static constexpr int pendingInset = 12;

    enum class Shows { placeholder, card, fallback };

    // l10n: the texts to show; none: the running set.
    CardFenceView(QString type, const QString& body, bool closed,
                  std::shared_ptr<const AppLocalizations> l10n = nullptr, QWidget* parent = nullptr);

    const QString& type() const { return type_; }
    Shows shows() const { return shows_; }
    // The card, when it shows one.
    ComponentCard* card() const { return card_; }

private:
    QString type_;
    Shows shows_ = Shows::placeholder;
    ComponentCard* card_ = nullptr;
};

} // namespace quillory

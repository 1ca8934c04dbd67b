#pragma once

// A rich message's card in the transcript, across the full width: the card
// registry's renderer for its type with its props, shown again in place when
// the message is replaced. A type the registry lacks shows its name and
// title in a plain box.

#include "core/json/json.h"

#include <QString>
#include <QWidget>

#include <memory>
#include <optional>

namespace quillory {

class AppLocalizations;
class ElidedLabel;
class ProviderContainer;
class RenderedComponent;

class CardSlot : public QWidget {
    Q_OBJECT
public:
    CardSlot(ProviderContainer& container, QString threadId, std::shared_ptr<const AppLocalizations> l10n,
             QWidget* parent = nullptr);

    void showCard(const QString& type, const Json& props);
    const QString& type() const { return type_; }
    // The registry's card, when the type is one of its own.
    RenderedComponent* rendered() const { return rendered_; }
    bool showsFallback() const { return fallback_ != nullptr; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

signals:
    void contentChanged();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void showFallback(const QString& type, const Json& props);

    ProviderContainer& container_;
    QString threadId_;
    std::shared_ptr<const AppLocalizations> l10n_;
    QString type_;
    RenderedComponent* rendered_ = nullptr;
    QWidget* fallback_ = nullptr;
    ElidedLabel* label_ = nullptr;
    ElidedLabel* title_ = nullptr;
};

} // namespace quillory

#pragma once

// A rich message's card in the transcript, across the full width: the card
// registry's renderer for its type with its props, shown again in place when
// the message is replaced.

#include "core/json/json.h"

#include <QString>
#include <QWidget>

#include <memory>
#include <optional>

namespace quillory {

class AppLocalizations;
class ElidedLabel;
class ProviderContainer;

class CardSlot : public QWidget {
    Q_OBJECT
public:
    CardSlot(ProviderContainer& container, QString threadId, std::shared_ptr<const AppLocalizations> l10n,
             QWidget* parent = nullptr);

    void showCard(const QString& type, const Json& props);
    const QString& type() const { return type_; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

signals:
    void contentChanged();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ProviderContainer& container_;
    QString threadId_;
    std::shared_ptr<const AppLocalizations> l10n_;
    QString type_;
    ElidedLabel* label_;
    ElidedLabel* title_;
};

} // namespace quillory

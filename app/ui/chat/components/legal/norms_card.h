#pragma once

// The norms the agent relied on: one expandable tile per norm under a frame
// whose subtitle counts the articles and those to verify, and in a footer
// the related norms considered and discarded. Nothing at all without norms.
//
// Props: "title" (default "Norms relied on"), "norms" (maps, see NormTile),
// "discarded" (maps with "ref", "rubrica", "reason").

#include "ui/chat/components/chrome/component_card.h"

#include <QList>

namespace quillory {

class CardExpansion;
class CardWidth;
class ComponentFrame;
class NormTile;

class NormsCard : public ComponentCard {
    Q_OBJECT
public:
    static constexpr int maxWidth = 640;
    static constexpr char32_t icon = 57874;

    NormsCard(CardContext context, const Json& props, QWidget* parent = nullptr);

    // The frame's subtitle for these norms.
    static QString subtitle(const AppLocalizations& l10n, const std::vector<Json>& norms);

    ComponentFrame* frame() const { return frame_; }
    const QList<NormTile*>& tiles() const { return tiles_; }
    // Null without discarded norms.
    CardExpansion* discarded() const { return discarded_; }
    bool isEmpty() const { return tiles_.isEmpty(); }

protected:
    void showProps(const Json& props, const Json* previous) override;

private:
    CardWidth* width_;
    ComponentFrame* frame_;
    QList<NormTile*> tiles_;
    CardExpansion* discarded_ = nullptr;
};

} // namespace quillory

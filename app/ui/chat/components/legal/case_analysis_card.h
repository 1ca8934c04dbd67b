#pragma once

// The service's analysis of the user's case: the links between the facts and
// the law grouped by degree (1 direct support, 2 links between facts and law,
// 3 arguments to examine), the strategies of both parties side by side (or
// stacked below a body width of 560), the norms involved and, in a footer,
// the links dropped because the case file cannot prove them. Nothing at all
// without links.
//
// Props: "title", "parties" {"client", "opponent"}, "links" (maps: "id",
// "title", "effect", "reasoning", "degree", "elements"), "strategies" (maps:
// "party", "kind", "title", "move", "counter", "links"), "norms" (as the
// norms card's), "dropped" (texts).

#include "ui/chat/components/chrome/component_card.h"
#include "ui/common/color_role.h"

namespace quillory {

class CardWidth;
class ComponentFrame;

class CaseAnalysisCard : public ComponentCard {
    Q_OBJECT
public:
    static constexpr int maxWidth = 760;
    // From this body width the party columns stand side by side.
    static constexpr int sideBySideWidth = 560;
    static constexpr char32_t icon = 57637;
    static constexpr char32_t linksIcon = 57602;
    static constexpr char32_t attackIcon = 58036;
    static constexpr char32_t defenceIcon = 57688;
    static constexpr char32_t normIcon = 57874;
    static constexpr char32_t documentIcon = 57548;

    struct Effect {
        ColorRole color;
        QString tooltip;
    };
    static Effect effectOf(const AppLocalizations& l10n, const QString& effect);
    // 1, 2 or 3 when the value is a number equal to one of them, else 0.
    static int degreeOf(const Json& value);

    CaseAnalysisCard(CardContext context, const Json& props, QWidget* parent = nullptr);

    ComponentFrame* frame() const { return frame_; }
    bool isEmpty() const { return empty_; }
    // The two party columns stand side by side (null without strategies).
    QWidget* partyColumns() const { return columns_; }

protected:
    void showProps(const Json& props, const Json* previous) override;

private:
    CardWidth* width_;
    ComponentFrame* frame_;
    QWidget* columns_ = nullptr;
    bool empty_ = true;
};

} // namespace quillory

#pragma once

// The pages of one document that an agent turn changed: Undo of the whole
// turn (then "Annullato", but only when something was restored; otherwise a
// notice says the earlier version is gone), Review, and one row per page
// that shows the page in the preview.
//
// Props: "pages" (maps with "kind", "page" from 1, "title"), "threadId",
// "turnId", "documentId", "title" (the document's).

#include "ui/chat/components/chrome/component_card.h"

#include <QList>

#include <optional>

namespace quillory {

class CardTextButton;
class ComponentButton;
class ComponentFrame;
class Pill;

class ChangeSummaryCard : public ComponentCard {
    Q_OBJECT
public:
    static constexpr int maxWidth = 680;
    static constexpr char32_t icon = 58135;

    ChangeSummaryCard(CardContext context, const Json& props, QWidget* parent = nullptr);

    bool isReverted() const { return reverted_; }
    ComponentFrame* frame() const { return frame_; }
    CardTextButton* undoButton() const { return undo_; }
    Pill* revertedPill() const { return revertedPill_; }
    ComponentButton* reviewButton() const { return review_; }
    // One per page entry, in order.
    const QList<QWidget*>& rows() const { return rows_; }
    // Whether the row reacts to a press.
    static bool isActive(const QWidget* row);

protected:
    void showProps(const Json& props, const Json* previous) override;

private:
    void undo();
    void applyHeader();

    bool reverted_ = false;
    std::optional<QString> threadId_;
    std::optional<QString> turnId_;
    std::optional<QString> documentId_;
    ComponentFrame* frame_;
    Pill* revertedPill_;
    CardTextButton* undo_;
    ComponentButton* review_;
    QList<QWidget*> rows_;
};

} // namespace quillory

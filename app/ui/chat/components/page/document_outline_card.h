#pragma once

// The pages of a document in order, each row its number, title, layout and a
// bar of its share of words (against the page with the most), opening that
// page when tapped. Without a document to resolve the card is absent.
//
// Props: "snapshot" (a version key), "documentId" (read only without it).

#include "ui/chat/components/chrome/version_card.h"

namespace quillory {

class DocumentOutlineCard : public VersionCard {
    Q_OBJECT
public:
    static constexpr int maxWidth = 580;
    static constexpr int numberWidth = 22;
    static constexpr int layoutWidth = 96;
    static constexpr int wordsWidth = 44;
    // Between the title and the layout pill, and between the pill and the bar.
    static constexpr int pillGap = 8;
    static constexpr char32_t icon = 58376;

    DocumentOutlineCard(CardContext context, const Json& props, QWidget* parent = nullptr);
    ~DocumentOutlineCard() override;

    bool isShown() const { return content_ != nullptr; }

protected:
    void showVersion(const std::optional<QString>& key, const WorkspaceStatePtr& workspace) override;

private:
    void rebuild(const DocumentPtr& document);

    QWidget* content_ = nullptr;
    bool built_ = false;
    std::optional<QString> shownKey_;
};

} // namespace quillory

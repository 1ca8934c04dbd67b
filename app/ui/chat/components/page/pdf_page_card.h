#pragma once

// One page of one stored document version: its thumbnail, the document's
// title and the page's facts (layout, words, blocks, place), a pill for each
// kind of block on it, and Open, which shows the page in the preview.
//
// Props: "snapshot" (a version key), "documentId" (read only without
// "snapshot"), "page" (from 1, clamped to the version's pages), "caption"
// (the subtitle) and "added" (true: the subtitle "New page" without a
// caption).

#include "ui/chat/components/chrome/version_card.h"

namespace quillory {

class PdfPageCard : public VersionCard {
    Q_OBJECT
public:
    static constexpr int maxWidth = 460;
    static constexpr int inset = 12;
    static constexpr int thumbnailWidth = 190;
    static constexpr int factLabelWidth = 84;
    static constexpr char32_t icon = 57548;
    static constexpr char32_t openIcon = 58420;

    PdfPageCard(CardContext context, const Json& props, QWidget* parent = nullptr);
    ~PdfPageCard() override;

    // The page shown (from 1), or none while the card shows its missing text.
    std::optional<int> shownPage() const { return shownPage_; }
    const std::optional<QString>& shownKey() const { return shownKey_; }

protected:
    void showVersion(const std::optional<QString>& key, const WorkspaceStatePtr& workspace) override;

private:
    void rebuild(const std::optional<QString>& key);

    QWidget* content_ = nullptr;
    bool built_ = false;
    std::optional<QString> shownKey_;
    std::shared_ptr<const Json> shownProps_;
    std::optional<int> shownPage_;
};

// A label and its value, one row of the page card's facts.
QWidget* pageCardFact(const QString& label, const QString& value);
// A line of small muted text, without frame.
QWidget* pageCardMissing(const QString& message);

} // namespace quillory

#pragma once

// One page before and after an agent edit, side by side, with the change in
// words and Open, which shows the page in the preview.
//
// Props: "before" and "after" (version keys; without either there is nothing
// to compare), "documentId" (Open and tappable thumbnails only with it),
// "page" (from 1, in the version after), "pageBefore" (default: "page"),
// "wordsBefore", "wordsAfter", "title", "layoutBefore", "layoutAfter".

#include "ui/chat/components/chrome/component_card.h"

#include <optional>

namespace quillory {

class PdfDiffCard : public ComponentCard {
    Q_OBJECT
public:
    static constexpr int maxWidth = 580;
    static constexpr int inset = 12;
    static constexpr int minThumbnail = 120;
    static constexpr int maxThumbnail = 260;
    static constexpr int arrowSize = 16;
    static constexpr int arrowTop = 120;
    static constexpr char32_t icon = 58201;
    static constexpr char32_t openIcon = 58420;
    static constexpr char32_t arrowIcon = 57417;

    PdfDiffCard(CardContext context, const Json& props, QWidget* parent = nullptr);
    ~PdfDiffCard() override;

    // The width a side's thumbnail takes in a side of the given width.
    static int thumbnailWidthFor(int sideWidth);

protected:
    void showProps(const Json& props, const Json* previous) override;
    bool event(QEvent* event) override;

private:
    void rebuild();

    QWidget* content_ = nullptr;
    ProviderContainer* builtWith_ = nullptr;
    bool built_ = false;
};

} // namespace quillory

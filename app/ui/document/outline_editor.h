#pragma once

// The hand editor of the active document: a details card, one card per page
// with its block rows and an "Add page" button, in a scrolling column at
// most 760 wide. It holds no document state: every control sends its
// operations through DocumentEdit and the editor rebuilds from the new
// document, reusing the cards and rows of ids it already shows.

#include "core/state/provider_container.h"
#include "features/document/model/quill_document.h"
#include "ui/common/binding.h"
#include "ui/common/keyed_list.h"

#include <QScrollArea>

#include <memory>

class QPushButton;
class QVBoxLayout;

namespace quillory {

class DetailsCard;
class PageCard;

class OutlineEditor : public QScrollArea {
    Q_OBJECT
public:
    static constexpr int margin = 24;
    static constexpr int maxContentWidth = 760;
    static constexpr int cardGap = 16;
    static constexpr int endGap = 48;

    explicit OutlineEditor(ProviderContainer& container, QWidget* parent = nullptr);
    ~OutlineEditor() override;

    DetailsCard* detailsCard() const { return details_; }
    const std::vector<PageCard*>& pageCards() const;
    PageCard* pageCardFor(const QString& pageId) const;
    QPushButton* addPageButton() const { return addPage_; }

private:
    void showDocument(const DocumentPtr& document);

    ProviderContainer& container_;
    QWidget* content_;
    QVBoxLayout* column_;
    DetailsCard* details_ = nullptr;
    QString detailsDocument_;
    QPushButton* addPage_;
    std::unique_ptr<KeyedList<PagePtr, PageCard>> pages_;
    QString documentId_;
    Binding<DocumentPtr> document_;
};

} // namespace quillory

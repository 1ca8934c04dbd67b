/*
 * Limits a child to a maximum width through a small layout of its own, MaxWidthLayout, which
 * CardWidth installs on itself. The layout takes all the width it is offered but gives the child
 * only the part up to the limit, and asks the child for its height at that narrower width.
 * CardWidth adds the size policy, and fillCard() wraps the whole in a column of a card.
 */
#include "ui/chat/components/chrome/card_width.h"

#include <QLayout>
#include <QVBoxLayout>
#include <QWidgetItem>

#include <algorithm>
#include <memory>

namespace quillory {

namespace {

// One item, as wide as the space up to the maximum, at the left; heights
// follow the item's height for the width it gets.
class MaxWidthLayout : public QLayout {
public:
    MaxWidthLayout(QWidget* parent, int maxWidth) : QLayout(parent), maxWidth_(maxWidth)
    {
        setContentsMargins(0, 0, 0, 0);
    }
    ~MaxWidthLayout() override = default;

    // Holds one item: a second one replaces and deletes the first.
    void addItem(QLayoutItem* item) override { item_.reset(item); }
    int count() const override { return item_ ? 1 : 0; }
    QLayoutItem* itemAt(int index) const override { return index == 0 ? item_.get() : nullptr; }
    // Releases the item, as Qt expects the caller of takeAt() to own it.
    QLayoutItem* takeAt(int index) override { return index == 0 ? item_.release() : nullptr; }

    QSize sizeHint() const override
    {
        if (!item_)
            return {};
        const QSize hint = item_->sizeHint();
        const int w = std::min(hint.width(), maxWidth_);
        // The height belongs to the limited width: text that hints 700 wide under a limit of 520
        // is measured wrapped at 520.
        return {w, item_->hasHeightForWidth() ? item_->heightForWidth(w) : hint.height()};
    }
    QSize minimumSize() const override
    {
        if (!item_)
            return {};
        const QSize min = item_->minimumSize();
        return {std::min(min.width(), maxWidth_), min.height()};
    }
    // Unlimited, so the surplus width stays empty at the right instead of capping the parent.
    QSize maximumSize() const override { return {QWIDGETSIZE_MAX, QWIDGETSIZE_MAX}; }
    Qt::Orientations expandingDirections() const override { return Qt::Horizontal; }
    bool hasHeightForWidth() const override { return item_ && item_->hasHeightForWidth(); }
    int heightForWidth(int width) const override
    {
        return item_ ? item_->heightForWidth(std::min(width, maxWidth_)) : 0;
    }
    void setGeometry(const QRect& rect) override
    {
        QLayout::setGeometry(rect);
        if (!item_)
            return;
        const int w = std::min(rect.width(), maxWidth_);
        // In a space of 900 by 200 with a limit of 520, a child needing 120 at that width gets 520
        // by 120 at the top left; one without height for width gets the full 200.
        const int h = item_->hasHeightForWidth() ? std::min(rect.height(), item_->heightForWidth(w)) : rect.height();
        item_->setGeometry(QRect(rect.left(), rect.top(), w, std::max(h, 0)));
    }

private:
    int maxWidth_;
    std::unique_ptr<QLayoutItem> item_;
};

} // namespace

CardWidth::CardWidth(int maxWidth, QWidget* child, QWidget* parent)
    : QWidget(parent), maxWidth_(maxWidth), child_(child)
{
    setObjectName(QStringLiteral("CardWidth"));
    auto* layout = new MaxWidthLayout(this, maxWidth);
    if (child_)
        layout->addWidget(child_);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

CardWidth* CardWidth::fillCard(QWidget* card, int maxWidth, QWidget* child)
{
    // The card must not have a layout yet, since Qt refuses a second one.
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(0, 0, 0, 0);
    auto* width = new CardWidth(maxWidth, child, card);
    column->addWidget(width);
    return width;
}

} // namespace quillory

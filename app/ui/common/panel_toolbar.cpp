#include "ui/common/panel_toolbar.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QSpacerItem>
#include <QVBoxLayout>

#include <algorithm>

namespace quillory {

namespace {

constexpr int kSideMargin = 12;
constexpr int kSpacing = 6;

} // namespace

// The bar's rows. Qt asks a widget's layout, not the widget, for its height
// for a width: the layout asks the bar.
class PanelToolbar::Rows final : public QVBoxLayout {
public:
    explicit Rows(PanelToolbar* bar) : QVBoxLayout(bar), bar_(bar) {}
    bool hasHeightForWidth() const override { return bar_->hasHeightForWidth(); }
    int heightForWidth(int width) const override { return bar_->heightForWidth(width); }

private:
    PanelToolbar* bar_;
};

PanelToolbar::PanelToolbar(std::optional<Tint> background, QWidget* parent)
    : QWidget(parent), background_(background), rows_(new Rows(this)), row_(new QHBoxLayout)
{
    setObjectName(QStringLiteral("PanelToolbar"));
    setAttribute(Qt::WA_TranslucentBackground);
    setFixedHeight(barHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    rows_->setContentsMargins(kSideMargin, 0, kSideMargin, 0);
    rows_->setSpacing(0);
    row_->setContentsMargins(0, 0, 0, 0);
    row_->setSpacing(kSpacing);
    row_->addStrut(barHeight);
    rows_->addLayout(row_);
    rows_->setAlignment(row_, Qt::AlignLeft | Qt::AlignVCenter);
}

void PanelToolbar::setBackground(std::optional<Tint> background)
{
    background_ = background;
    update();
}

QHBoxLayout* PanelToolbar::currentRow() const
{
    return wrapped_ ? second_ : row_;
}

void PanelToolbar::addWidget(QWidget* child, int stretch)
{
    currentRow()->addWidget(child, stretch, Qt::AlignVCenter);
}

void PanelToolbar::addStretch()
{
    currentRow()->addStretch(1);
}

void PanelToolbar::addSpacing(int pixels)
{
    currentRow()->addSpacing(pixels);
}

void PanelToolbar::addWrapPoint(int pixels)
{
    Q_ASSERT(wrapIndex_ < 0);
    wrapGapWidth_ = pixels;
    wrapGap_ = new QSpacerItem(pixels, 0, QSizePolicy::Fixed, QSizePolicy::Minimum);
    row_->addItem(wrapGap_);
    wrapIndex_ = row_->count();
    // Empty and of no height while the bar is one row.
    second_ = new QHBoxLayout;
    second_->setContentsMargins(0, 0, 0, 0);
    second_->setSpacing(kSpacing);
    rows_->addLayout(second_, 1);
    // Controls of a fixed size sit at the row's right end, where they stood
    // on one row; a flexible item fills the row from the left.
    rows_->setAlignment(second_, Qt::AlignRight | Qt::AlignVCenter);
    // Its height follows its width from now on. A fixed policy would hold it
    // at its hint's one-row height; its height for its width stands in for
    // that hint, and a tab's expanding view below takes any spare height.
    setMinimumHeight(barHeight);
    setMaximumHeight(QWIDGETSIZE_MAX);
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

QList<QLayoutItem*> PanelToolbar::oneRow() const
{
    QList<QLayoutItem*> items;
    for (int i = 0; i < row_->count(); ++i)
        items << row_->itemAt(i);
    if (wrapped_)
        for (int i = 0; i < second_->count(); ++i)
            items << second_->itemAt(i);
    return items;
}

int PanelToolbar::widthOf(const QList<QLayoutItem*>& items, Measure measure) const
{
    // As a box lays them out: spacing only between two items that show (a
    // spacer or a hidden widget takes none), a hidden widget no room.
    int total = 0;
    bool shown = false;
    for (QLayoutItem* item : items) {
        const bool empty = item->isEmpty();
        if (!empty && shown)
            total += kSpacing;
        shown = shown || !empty;
        if (item == wrapGap_)
            total += wrapGapWidth_;
        else if (!(empty && item->widget()))
            total += measure == Measure::least ? item->minimumSize().width() : item->sizeHint().width();
    }
    return total;
}

int PanelToolbar::oneRowWidth() const
{
    return 2 * kSideMargin + widthOf(oneRow(), Measure::least);
}

bool PanelToolbar::wrapsAt(int width) const
{
    return wrapIndex_ >= 0 && width < oneRowWidth();
}

QSize PanelToolbar::sizeHint() const
{
    if (wrapIndex_ < 0)
        return QWidget::sizeHint();
    return {2 * kSideMargin + widthOf(oneRow(), Measure::natural), barHeight};
}

QSize PanelToolbar::minimumSizeHint() const
{
    if (wrapIndex_ < 0)
        return QWidget::minimumSizeHint();
    // The narrowest form is the wrapped one: each row on its own.
    const QList<QLayoutItem*> all = oneRow();
    QList<QLayoutItem*> first = all.mid(0, wrapIndex_);
    first.removeOne(wrapGap_);
    const int widest = std::max(widthOf(first, Measure::least), widthOf(all.mid(wrapIndex_), Measure::least));
    return {2 * kSideMargin + widest, barHeight};
}

bool PanelToolbar::hasHeightForWidth() const
{
    return wrapIndex_ >= 0;
}

int PanelToolbar::wrappedHeight() const
{
    int tallest = 0;
    if (wrapIndex_ >= 0)
        for (QLayoutItem* item : oneRow().mid(wrapIndex_))
            if (!item->isEmpty())
                tallest = std::max(tallest, item->sizeHint().height());
    return barHeight + std::max(secondRowHeight, tallest + secondRowBottom);
}

int PanelToolbar::heightForWidth(int width) const
{
    return wrapsAt(width) ? wrappedHeight() : barHeight;
}

void PanelToolbar::arrange()
{
    if (wrapIndex_ < 0 || arranging_)
        return;
    const bool wrap = wrapsAt(width());
    if (wrap == wrapped_)
        return;
    arranging_ = true;
    QHBoxLayout* from = wrap ? row_ : second_;
    QHBoxLayout* to = wrap ? second_ : row_;
    const int start = wrap ? wrapIndex_ : 0;
    while (from->count() > start) {
        const int stretch = from->stretch(start);
        QLayoutItem* item = from->takeAt(start);
        to->addItem(item);
        to->setStretch(to->count() - 1, stretch);
    }
    // At the break the gap gives way to the row's end.
    wrapGap_->changeSize(wrap ? 0 : wrapGapWidth_, 0, QSizePolicy::Fixed, QSizePolicy::Minimum);
    second_->setContentsMargins(0, 0, 0, wrap ? secondRowBottom : 0);
    wrapped_ = wrap;
    // Laid out at once for this width, so no frame shows the other form.
    rows_->invalidate();
    rows_->activate();
    arranging_ = false;
}

bool PanelToolbar::event(QEvent* event)
{
    // A part of the row that changed its size (a longer label, another
    // count) may ask for the other form at the same width.
    if (event->type() == QEvent::LayoutRequest)
        arrange();
    return QWidget::event(event);
}

void PanelToolbar::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    arrange();
}

void PanelToolbar::paintEvent(QPaintEvent*)
{
    if (!background_)
        return;
    QPainter p(this);
    p.fillRect(rect(), background_->resolve());
}

} // namespace quillory

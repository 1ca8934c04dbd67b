#include "tiv_context_menu.h"

#include <QEnterEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <utility>

namespace tivex {

namespace {

constexpr int panelPadding = 6;
constexpr int rowHeight = 38;
constexpr int dividerHeight = 8;
constexpr int edgeGap = 8;
constexpr int bottomGap = 16;
constexpr int submenuOffset = 216;

int rowHeightOf(const TivContextMenuItem& item)
{
    return item.type == TivContextMenuType::divider ? dividerHeight : rowHeight;
}

} // namespace

int menuPlacementHeight(const TivContextMenuItems& items)
{
    int height = 2 * panelPadding;
    for (const TivContextMenuItem& item : items)
        height += rowHeightOf(item);
    return height;
}

MenuPlacement placeMenu(QPoint point, const TivContextMenuItems& items, QSize window)
{
    const int height = menuPlacementHeight(items);
    MenuPlacement placement{point, false};
    int& x = placement.topLeft.rx();
    int& y = placement.topLeft.ry();
    if (x + menuWidth > window.width()) {
        x -= menuWidth;
        placement.flipped = true;
        x = std::max(x, edgeGap);
    }
    if (y + height > window.height())
        y = std::max(window.height() - height - bottomGap, edgeGap);
    return placement;
}

QPoint placeSubmenu(const MenuPlacement& menu, int rowIndex, int height, QSize window)
{
    const int menuX = menu.topLeft.x();
    int x = menu.flipped ? menuX - submenuOffset : menuX + submenuOffset;
    int y = menu.topLeft.y() + panelPadding + rowHeight * rowIndex;
    if (y + height > window.height())
        y = std::max(window.height() - height - bottomGap, edgeGap);
    if (!menu.flipped && x + menuWidth > window.width())
        x = std::max(menuX - submenuOffset, edgeGap);
    return {x, y};
}

// One row of the panel. Presses act on release inside the row, like a tap.
class TivContextMenuRow : public QWidget {
public:
    TivContextMenuRow(const TivContextMenuItem& item, std::function<void()> pressed, std::function<void()> entered,
                      QWidget* parent)
        : QWidget(parent), item_(item), pressed_(std::move(pressed)), entered_(std::move(entered))
    {
        const bool divider = item.type == TivContextMenuType::divider;
        setObjectName(divider ? QStringLiteral("TivContextMenuDivider") : QStringLiteral("TivContextMenuRow"));
        setAccessibleName(item.label);
        setFixedSize(menuWidth, rowHeightOf(item));
        setAttribute(Qt::WA_Hover, !divider);
        setMouseTracking(true);
    }

    const TivContextMenuItem& item() const { return item_; }
    bool hovered() const { return hovered_; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QPalette& pal = palette();
        if (item_.type == TivContextMenuType::divider) {
            QColor line = pal.color(QPalette::Mid);
            p.fillRect(QRectF(0, height() / 2.0 - 0.5, width(), 1), line);
            return;
        }
        if (hovered_) {
            QColor tint = pal.color(QPalette::Highlight);
            tint.setAlphaF(0.10);
            p.fillRect(rect(), tint);
        }
        int x = 16;
        const int iconY = (height() - 16) / 2;
        if (item_.type == TivContextMenuType::checkbox) {
            p.setPen(QPen(pal.color(QPalette::WindowText), 1.5));
            p.setBrush(Qt::NoBrush);
            p.drawRoundedRect(QRectF(x + 1.5, iconY + 1.5, 13, 13), 2, 2);
            x += 16 + 12;
        } else if (item_.icon) {
            item_.icon->paint(&p, QRect(x, iconY, 16, 16));
            x += 16 + 12;
        }
        const int right = width() - 16 - (item_.type == TivContextMenuType::submenu ? 16 : 0);
        QFont font = this->font();
        font.setPixelSize(13);
        font.setWeight(QFont::Medium);
        p.setFont(font);
        p.setPen(pal.color(QPalette::WindowText));
        const QRect textRect(x, 9, std::max(0, right - x), height() - 18);
        // Plain text only: a label may come from a document or chat title.
        p.drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine,
                   QFontMetrics(font).elidedText(item_.label, Qt::ElideRight, textRect.width()));
        if (item_.type == TivContextMenuType::submenu) {
            const QPointF c(width() - 16 - 8, height() / 2.0);
            p.setPen(QPen(pal.color(QPalette::WindowText), 1.5));
            p.drawPolyline(QPolygonF({c + QPointF(-2, -4), c + QPointF(2, 0), c + QPointF(-2, 4)}));
        }
    }

    void enterEvent(QEnterEvent*) override
    {
        if (item_.type == TivContextMenuType::divider)
            return;
        hovered_ = true;
        update();
        if (entered_)
            entered_();
    }

    void leaveEvent(QEvent*) override
    {
        hovered_ = false;
        update();
    }

    void mousePressEvent(QMouseEvent* event) override { event->accept(); }

    void mouseReleaseEvent(QMouseEvent* event) override
    {
        event->accept();
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())
            && item_.type != TivContextMenuType::divider && pressed_)
            pressed_();
    }

private:
    TivContextMenuItem item_;
    std::function<void()> pressed_;
    std::function<void()> entered_;
    bool hovered_ = false;
};

// The rounded, translucent panel that holds the rows.
class TivContextMenuPanel : public QWidget {
public:
    TivContextMenuPanel(const TivContextMenuItems& items, std::function<void(int)> pressed,
                        std::function<void(int)> entered, QWidget* parent)
        : QWidget(parent)
    {
        setObjectName(QStringLiteral("TivContextMenuPanel"));
        setFixedSize(menuWidth, menuPlacementHeight(items));
        int y = panelPadding;
        for (int i = 0; i < items.size(); ++i) {
            auto* row = new TivContextMenuRow(items[i], pressed ? std::function<void()>([pressed, i] { pressed(i); }) : nullptr,
                                              entered ? std::function<void()>([entered, i] { entered(i); }) : nullptr,
                                              this);
            row->move(0, y);
            y += row->height();
        }
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        // A soft shadow: a few widening, fading outlines inside the margin the
        // rounded corners leave.
        for (int i = 1; i <= 3; ++i) {
            QColor shade(0, 0, 0, 12 / i);
            p.setPen(QPen(shade, 1));
            p.drawRoundedRect(box.adjusted(-i + 1, -i + 2, i - 1, i), 12, 12);
        }
        QColor background = palette().color(QPalette::Window);
        background.setAlphaF(0.85);
        QColor border = palette().color(QPalette::Mid);
        border.setAlphaF(0.6);
        p.setPen(QPen(border, 1));
        p.setBrush(background);
        p.drawRoundedRect(box, 12, 12);
    }

    // Presses on the panel's own padding do not reach the layer beneath.
    void mousePressEvent(QMouseEvent* event) override { event->accept(); }
    void mouseReleaseEvent(QMouseEvent* event) override { event->accept(); }
};

TivContextMenuOverlayContent::TivContextMenuOverlayContent(QPoint position, TivContextMenuItems items,
                                                           std::function<void()> onClose, QWidget* parent)
    : QWidget(parent), position_(position), items_(std::move(items)), onClose_(std::move(onClose))
{
    setObjectName(QStringLiteral("TivContextMenuOverlayContent"));
    panel_ = new TivContextMenuPanel(
        items_, [this](int i) { rowPressed(i); }, [this](int i) { rowEntered(i); }, this);
    if (parent)
        setGeometry(parent->rect());
    place();
}

QWidget* TivContextMenuOverlayContent::panel() const { return panel_; }

QWidget* TivContextMenuOverlayContent::submenuPanel() const { return submenu_.data(); }

void TivContextMenuOverlayContent::place()
{
    placement_ = placeMenu(mapFromGlobal(position_), items_, size());
    panel_->move(placement_.topLeft);
    if (submenu_ && submenuRow_)
        submenu_->move(placeSubmenu(placement_, *submenuRow_, submenu_->height(), size()));
}

void TivContextMenuOverlayContent::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    place();
}

void TivContextMenuOverlayContent::rowPressed(int index)
{
    // Copies first: closing may take this menu down.
    std::function<void()> onTap = items_[index].onTap;
    std::function<void()> onClose = onClose_;
    if (onClose)
        onClose();
    if (onTap)
        onTap();
}

void TivContextMenuOverlayContent::rowEntered(int index)
{
    if (items_[index].type == TivContextMenuType::submenu) {
        if (submenuRow_ == index && submenu_)
            return;
        delete submenu_.data();
        submenuRow_ = index;
        // The package has no rows to show in a submenu: an empty panel.
        submenu_ = new TivContextMenuPanel({}, nullptr, nullptr, this);
        submenu_->setObjectName(QStringLiteral("TivContextSubmenuPanel"));
        submenu_->move(placeSubmenu(placement_, index, submenu_->height(), size()));
        submenu_->show();
        return;
    }
    submenuRow_.reset();
    delete submenu_.data();
}

} // namespace tivex

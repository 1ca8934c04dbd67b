/*
 * Lays out, paints and runs a context menu as child widgets of one overlay that covers its parent.
 * The overlay turns the stored global point into a placement, moves the panel there and hands it a
 * blurred picture of the content beneath; showing and resizing repeat this. Rows report enter and
 * release through callbacks that carry their index, and the overlay answers by opening or dropping
 * a submenu panel, or by closing and then running the item's action. The overlay paints the
 * shadows itself, so a panel that moves, appears or goes needs an update of the overlay too.
 */
#include "tiv_context_menu.h"

#include "../tivex.h"

#include <QEnterEvent>
#include <QImage>
#include <QWheelEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <utility>
#include <vector>

namespace tivex {

namespace {

constexpr int panelPadding = 6;
constexpr int rowHeight = 38;
constexpr int dividerHeight = 8;
// The least distance from the left or top edge once a menu has been pushed back; bottomGap is the
// space left below a menu moved up.
constexpr int edgeGap = 8;
constexpr int bottomGap = 16;
// Distance between the left edges of menu and submenu, used to either side.
constexpr int submenuOffset = 216;
constexpr qreal panelRadius = 12;
// Serves both as the blur strength and as the margin grabbed around a panel, so the blur has real
// content to draw on at the edges.
constexpr int blurRadius = 16;

// Shared by the height sum and the row widgets, so the panel's size and its stacked rows agree.
int rowHeightOf(const TivContextMenuItem& item)
{
    return item.type == TivContextMenuType::divider ? dividerHeight : rowHeight;
}

} // namespace

// Padding above and below plus the rows: two actions and one divider give 12 + 38 + 38 + 8 = 96.
// An empty list still gives 12.
int menuPlacementHeight(const TivContextMenuItems& items)
{
    int height = 2 * panelPadding;
    for (const TivContextMenuItem& item : items)
        height += rowHeightOf(item);
    return height;
}

// Opens to the right of the point and flips to the left when the right edge would be crossed. A
// menu too tall for the space below is moved up, not flipped: at y 550 in a window 600 high, a
// height of 96 gives 600 - 96 - 16 = 488.
MenuPlacement placeMenu(QPoint point, const TivContextMenuItems& items, QSize window)
{
    const int height = menuPlacementHeight(items);
    MenuPlacement placement{point, false};
    int& x = placement.topLeft.rx();
    int& y = placement.topLeft.ry();
    if (x + menuWidth > window.width()) {
        x -= menuWidth;
        // Stays true even if the clamp below moves the menu right again, and placeSubmenu uses it
        // to open to the same side.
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
    // A menu that did not flip may still lack room for a second panel on its right, so the submenu
    // alone goes left, no nearer to the edge than edgeGap.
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
            QColor line = pal.color(QPalette::Midlight);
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
        // The box takes the icon's place, so a checkbox item with an icon shows only the box.
        // Either one moves the text start from 16 to 44.
        if (item_.type == TivContextMenuType::checkbox) {
            p.setPen(QPen(pal.color(QPalette::WindowText), 1.5));
            p.setBrush(Qt::NoBrush);
            p.drawRoundedRect(QRectF(x + 1.5, iconY + 1.5, 13, 13), 2, 2);
            x += 16 + 12;
        } else if (item_.icon) {
            item_.icon->paint(&p, QRect(x, iconY, 16, 16));
            x += 16 + 12;
        }
        // A submenu row gives up another 16 pixels at the right for its arrow, so a long label is
        // elided before reaching it.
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
        // Dividers report nothing, so crossing one leaves an open submenu as it is.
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

    // Accepting the press makes this row the mouse grabber, so the matching release comes here,
    // and keeps the press from passing to the parents.
    void mousePressEvent(QMouseEvent* event) override { event->accept(); }

    void mouseReleaseEvent(QMouseEvent* event) override
    {
        event->accept();
        // The grabber also gets releases that happen outside it, so the position is tested:
        // dragging off the row before letting go cancels the press.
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

// Light or dark variant of the menu, by the window colour of the palette.
bool darkPalette(const QPalette& palette) { return palette.color(QPalette::Window).lightnessF() < 0.5; }

// A strong blur, made cheaply: a box blur of a copy scaled down by four,
// scaled back up. `radius` is in the image's own pixels.
QImage blurred(const QImage& source, int radius)
{
    if (source.isNull())
        return source;
    constexpr int factor = 4;
    const QSize small(std::max(1, source.width() / factor), std::max(1, source.height() / factor));
    // With premultiplied alpha the channels can be averaged on their own, without transparent
    // pixels adding colour. The 32-bit format is also what the QRgb access to the scan lines
    // relies on.
    QImage img = source.scaled(small, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                     .convertToFormat(QImage::Format_ARGB32_Premultiplied);
    // The radius shrinks with the image: 16 becomes 4, a box of up to 9 samples, and anything
    // under 8 becomes 1.
    const int r = std::max(1, radius / factor);
    const int w = img.width();
    const int h = img.height();
    // One buffer for both directions, hence the longer side.
    std::vector<QRgb> line(static_cast<std::size_t>(std::max(w, h)));
    auto pass = [&](bool horizontal) {
        const int outer = horizontal ? h : w;
        const int inner = horizontal ? w : h;
        for (int o = 0; o < outer; ++o) {
            auto at = [&](int i) -> QRgb& {
                const int x = horizontal ? i : o;
                const int y = horizontal ? o : i;
                return reinterpret_cast<QRgb*>(img.scanLine(y))[x];
            };
            // Results are written back in place, so the averages must read from a copy of the
            // line, or pixels already blurred would feed into the next ones.
            for (int i = 0; i < inner; ++i)
                line[static_cast<std::size_t>(i)] = at(i);
            for (int i = 0; i < inner; ++i) {
                int a = 0, red = 0, green = 0, blue = 0, n = 0;
                // The box is cut off at the ends of the line and n counts the samples really
                // taken, so edges do not darken. With r = 4, the first pixel averages 5 samples.
                for (int k = std::max(0, i - r); k <= std::min(inner - 1, i + r); ++k) {
                    const QRgb px = line[static_cast<std::size_t>(k)];
                    a += qAlpha(px);
                    red += qRed(px);
                    green += qGreen(px);
                    blue += qBlue(px);
                    ++n;
                }
                at(i) = qRgba(red / n, green / n, blue / n, a / n);
            }
        }
    };
    // Three rounds of a box come close to a Gaussian.
    for (int round = 0; round < 3; ++round) {
        pass(true);
        pass(false);
    }
    return img.scaled(source.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

// The rounded, translucent panel that holds the rows.
class TivContextMenuPanel : public QWidget {
public:
    // Either callback may be null, in which case the rows get an empty function and stay silent.
    // Otherwise each row passes on its index in items.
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

    // What lies beneath the panel, already blurred, drawn under its fill.
    void setBackdrop(QImage backdrop)
    {
        backdrop_ = std::move(backdrop);
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // Half a pixel inwards, so the one-pixel border lies wholly inside the widget.
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        QPainterPath shape;
        shape.addRoundedRect(box, panelRadius, panelRadius);
        if (!backdrop_.isNull()) {
            p.save();
            // The picture is rectangular; without the clip it would show in the rounded corners.
            p.setClipPath(shape);
            p.drawImage(rect(), backdrop_);
            p.restore();
        }
        const bool dark = darkPalette(palette());
        QColor background = palette().color(QPalette::Window);
        // Lets a little of the backdrop through. Without a backdrop, what lies beneath shows
        // unblurred.
        background.setAlphaF(0.85);
        // A hairline: dark on light windows, light on dark ones.
        const QColor border = dark ? QColor(255, 255, 255, 26) : QColor(0, 0, 0, 20);
        p.setPen(QPen(border, 1));
        p.setBrush(background);
        p.drawPath(shape);
    }

    // Presses and the wheel on the panel itself do not reach the layer beneath.
    void mousePressEvent(QMouseEvent* event) override { event->accept(); }
    void mouseReleaseEvent(QMouseEvent* event) override { event->accept(); }
    void wheelEvent(QWheelEvent* event) override { event->accept(); }

private:
    QImage backdrop_;
};

TivContextMenuOverlayContent::TivContextMenuOverlayContent(QPoint position, TivContextMenuItems items,
                                                           std::function<void()> onClose, QWidget* parent)
    : QWidget(parent), position_(position), items_(std::move(items)), onClose_(std::move(onClose))
{
    setObjectName(QStringLiteral("TivContextMenuOverlayContent"));
    // Reads the member items_, since the parameter has been moved from by now. Row indices
    // therefore refer to items_, which must keep its order while the panel lives.
    panel_ = new TivContextMenuPanel(
        items_, [this](int i) { rowPressed(i); }, [this](int i) { rowEntered(i); }, this);
    if (parent)
        setGeometry(parent->rect());
    // Sets the position early; the backdrop stays empty until showEvent places the menu again,
    // because backdropFor needs a visible overlay.
    place();
}

QWidget* TivContextMenuOverlayContent::panel() const { return panel_; }

QWidget* TivContextMenuOverlayContent::submenuPanel() const { return submenu_.data(); }

// Starts from the original global point each time, so a menu that had to flip in a small window
// can return to its normal side when the window grows. An open submenu follows, since its position
// depends on the new placement.
void TivContextMenuOverlayContent::place()
{
    placement_ = placeMenu(mapFromGlobal(position_), items_, size());
    panel_->move(placement_.topLeft);
    // Comes after the move, because the picture is taken from the panel's new geometry.
    panel_->setBackdrop(backdropFor(panel_->geometry()));
    if (submenu_ && submenuRow_) {
        submenu_->move(placeSubmenu(placement_, *submenuRow_, submenu_->height(), size()));
        submenu_->setBackdrop(backdropFor(submenu_->geometry()));
    }
    // The shadows belong to this widget, not to the panels, and would otherwise stay at the old
    // place.
    update();
}

QImage TivContextMenuOverlayContent::backdropFor(QRect area) const
{
    // The root's content under the area (the menu layer is not part of it),
    // with a margin so the blur near the edges draws on what lies around.
    Tivex* root = Tivex::rootOf(this);
    QWidget* content = root ? root->content() : nullptr;
    if (!content || area.isEmpty() || !isVisible())
        return {};
    const QPoint origin = content->mapFromGlobal(mapToGlobal(area.topLeft()));
    const QRect wanted = QRect(origin, area.size()).adjusted(-blurRadius, -blurRadius, blurRadius, blurRadius);
    // Only the part inside the content can be grabbed; the rest of the margin keeps the window
    // colour filled in below.
    const QRect grabbed = wanted & content->rect();
    if (grabbed.isEmpty())
        return {};
    const qreal ratio = devicePixelRatioF();
    QImage around(wanted.size() * ratio, QImage::Format_ARGB32_Premultiplied);
    around.setDevicePixelRatio(ratio);
    around.fill(palette().color(QPalette::Window));
    {
        QPainter p(&around);
        // Puts the grabbed part at its place within the margin. A panel at the content's corner
        // wants an area from (-16, -16) but gets one from (0, 0), so it is drawn at (16, 16).
        p.drawPixmap(grabbed.topLeft() - wanted.topLeft(), content->grab(grabbed));
    }
    const QImage soft = blurred(around, int(blurRadius * ratio));
    // Cuts the margin off again. This copy counts in device pixels, so at a ratio of 2 it starts
    // at (32, 32).
    QImage out = soft.copy(QRect(QPoint(blurRadius, blurRadius) * ratio, area.size() * ratio));
    out.setDevicePixelRatio(ratio);
    return out;
}

void TivContextMenuOverlayContent::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    place();
}

void TivContextMenuOverlayContent::paintEvent(QPaintEvent*)
{
    // A soft shadow around each panel: a few widening rings that fade out.
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool dark = darkPalette(palette());
    for (QWidget* panel : {static_cast<QWidget*>(panel_), static_cast<QWidget*>(submenu_.data())}) {
        if (!panel)
            continue;
        // Only outside the panel: its fill is translucent.
        QPainterPath outside;
        outside.addRect(QRectF(rect()));
        QPainterPath shape;
        shape.addRoundedRect(QRectF(panel->geometry()), panelRadius, panelRadius);
        p.save();
        p.setClipPath(outside.subtracted(shape));
        const QRectF box = QRectF(panel->geometry()).translated(0, 3);
        constexpr int rings = 12;
        // The rings are filled shapes laid over each other from the widest inwards, so the shade
        // builds up towards the panel. On a dark palette the alpha goes from 0 at ring 12 through
        // 8 at ring 6 to 15 at ring 1.
        for (int i = rings; i >= 1; --i) {
            const qreal t = qreal(i) / rings;
            QColor shade(0, 0, 0, int((dark ? 16 : 6) * (1 - t) + 0.5));
            p.setPen(Qt::NoPen);
            p.setBrush(shade);
            p.drawRoundedRect(box.adjusted(-i, -i, i, i), panelRadius + i, panelRadius + i);
        }
        p.restore();
    }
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
    // Closing comes before the action, so the action runs after the menu was told to go. From here
    // on only the local copies are used, not members.
    if (onClose)
        onClose();
    if (onTap)
        onTap();
}

void TivContextMenuOverlayContent::rowEntered(int index)
{
    if (items_[index].type == TivContextMenuType::submenu) {
        // Coming back to the row whose submenu is open keeps that panel instead of building it
        // anew.
        if (submenuRow_ == index && submenu_)
            return;
        // submenu_ is not cleared by hand after a delete here or below, so its holder must turn
        // null when the widget dies, as a QPointer does.
        delete submenu_.data();
        // Remembered so that place() can put the submenu beside the same row after a resize.
        submenuRow_ = index;
        // The package has no rows to show in a submenu: an empty panel.
        submenu_ = new TivContextMenuPanel({}, nullptr, nullptr, this);
        submenu_->setObjectName(QStringLiteral("TivContextSubmenuPanel"));
        submenu_->move(placeSubmenu(placement_, index, submenu_->height(), size()));
        submenu_->setBackdrop(backdropFor(submenu_->geometry()));
        // A child created after its parent is already visible stays hidden until shown explicitly.
        submenu_->show();
        update();
        return;
    }
    // Any other kind of row closes the submenu; the repaint removes its shadow.
    submenuRow_.reset();
    if (submenu_) {
        delete submenu_.data();
        update();
    }
}

} // namespace tivex

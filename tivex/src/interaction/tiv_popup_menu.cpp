#include "tiv_popup_menu.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>

#include <algorithm>
#include <cmath>

namespace tivex {

namespace {

constexpr int screenMargin = 8;
constexpr qreal cornerRadius = 4;

bool isDivider(const TivContextMenuItem& item) { return item.type == TivContextMenuType::divider; }

} // namespace

TivPopupMenu::TivPopupMenu(TivContextMenuItems items, QWidget* parent)
    : QWidget(parent, Qt::Popup | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint), items_(std::move(items))
{
    setObjectName(QStringLiteral("TivPopupMenu"));
    setAttribute(Qt::WA_TranslucentBackground);
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    resize(sizeHint());
}

QFont TivPopupMenu::labelFont() const
{
    QFont font = this->font();
    font.setPixelSize(14);
    font.setWeight(QFont::Medium);
    return font;
}

QSize TivPopupMenu::sizeHint() const
{
    const QFontMetrics metrics(labelFont());
    int widest = 0;
    int height = 2 * verticalPadding;
    for (const TivContextMenuItem& item : items_) {
        height += isDivider(item) ? dividerHeight : rowHeight;
        if (isDivider(item))
            continue;
        int w = 2 * sidePadding + metrics.horizontalAdvance(item.label);
        if (item.type == TivContextMenuType::checkbox || item.icon)
            w += iconSize + iconGap;
        if (item.type == TivContextMenuType::submenu)
            w += chevronSize;
        widest = std::max(widest, w);
    }
    const int steps = std::clamp(int(std::ceil(double(widest) / widthStep)), 2, 5);
    return {steps * widthStep, height};
}

QRect TivPopupMenu::rowRect(int index) const
{
    int y = verticalPadding;
    for (int i = 0; i < items_.size(); ++i) {
        const int h = isDivider(items_[i]) ? dividerHeight : rowHeight;
        if (i == index)
            return {0, y, width(), h};
        y += h;
    }
    return {};
}

std::optional<int> TivPopupMenu::rowAt(QPoint point) const
{
    for (int i = 0; i < items_.size(); ++i) {
        if (!isDivider(items_[i]) && rowRect(i).contains(point))
            return i;
    }
    return std::nullopt;
}

void TivPopupMenu::popupAt(QPoint globalPosition)
{
    resize(sizeHint());
    QPoint at = globalPosition;
    if (QScreen* screen = QGuiApplication::screenAt(globalPosition)) {
        const QRect room = screen->availableGeometry().adjusted(screenMargin, screenMargin, -screenMargin, -screenMargin);
        at.setX(std::max(room.left(), std::min(at.x(), room.right() + 1 - width())));
        at.setY(std::max(room.top(), std::min(at.y(), room.bottom() + 1 - height())));
    }
    move(at);
    show();
    setFocus(Qt::PopupFocusReason);
}

void TivPopupMenu::choose(int index)
{
    if (index < 0 || index >= items_.size() || isDivider(items_[index]))
        return;
    // Copied first: closing deletes the menu.
    std::function<void()> onTap = items_[index].onTap;
    close();
    if (onTap)
        onTap();
}

void TivPopupMenu::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QPalette& pal = palette();
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), cornerRadius, cornerRadius);
    p.setPen(QPen(pal.color(QPalette::Midlight), 1));
    p.setBrush(pal.color(QPalette::Window));
    p.drawPath(shape);
    p.setClipPath(shape);
    const QColor text = pal.color(QPalette::WindowText);
    const QFont font = labelFont();
    for (int i = 0; i < items_.size(); ++i) {
        const TivContextMenuItem& item = items_[i];
        const QRect row = rowRect(i);
        if (isDivider(item)) {
            p.fillRect(QRectF(0, row.center().y(), width(), 1), pal.color(QPalette::Midlight));
            continue;
        }
        if (current_ == i) {
            QColor tint = text;
            tint.setAlphaF(0.08);
            p.fillRect(row, tint);
        }
        int x = sidePadding;
        const QRect iconBox(x, row.top() + (row.height() - iconSize) / 2, iconSize, iconSize);
        if (item.type == TivContextMenuType::checkbox) {
            p.setPen(QPen(text, 2));
            p.setBrush(Qt::NoBrush);
            p.drawRoundedRect(QRectF(iconBox).adjusted(2.5, 2.5, -2.5, -2.5), 2, 2);
            x += iconSize + iconGap;
        } else if (item.icon) {
            item.icon->paint(&p, iconBox);
            x += iconSize + iconGap;
        }
        const int right = width() - sidePadding - (item.type == TivContextMenuType::submenu ? chevronSize : 0);
        const QRect label(x, row.top(), std::max(0, right - x), row.height());
        p.setFont(font);
        p.setPen(text);
        // Plain text: a label may be a document or chat title.
        p.drawText(label, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine,
                   QFontMetrics(font).elidedText(item.label, Qt::ElideRight, label.width()));
        if (item.type == TivContextMenuType::submenu) {
            const QPointF c(width() - sidePadding - chevronSize / 2.0, row.center().y() + 0.5);
            p.setPen(QPen(text, 1.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            p.drawPolyline(QPolygonF({c + QPointF(-2, -4), c + QPointF(2, 0), c + QPointF(-2, 4)}));
        }
    }
}

void TivPopupMenu::mouseMoveEvent(QMouseEvent* event)
{
    const std::optional<int> row = rowAt(event->position().toPoint());
    if (row != current_) {
        current_ = row;
        update();
    }
}

void TivPopupMenu::mouseReleaseEvent(QMouseEvent* event)
{
    if (!rect().contains(event->position().toPoint())) {
        // A press outside closes a popup by itself; a release there does nothing.
        QWidget::mouseReleaseEvent(event);
        return;
    }
    if (const std::optional<int> row = rowAt(event->position().toPoint()); row && event->button() == Qt::LeftButton)
        choose(*row);
}

void TivPopupMenu::leaveEvent(QEvent*)
{
    if (current_) {
        current_.reset();
        update();
    }
}

void TivPopupMenu::step(int direction)
{
    const int n = int(items_.size());
    if (n == 0)
        return;
    int i = current_ ? *current_ : (direction > 0 ? -1 : n);
    for (int tries = 0; tries < n; ++tries) {
        i = (i + direction + n) % n;
        if (!isDivider(items_[i])) {
            current_ = i;
            update();
            return;
        }
    }
}

void TivPopupMenu::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Escape: close(); break;
    case Qt::Key_Down: step(1); break;
    case Qt::Key_Up: step(-1); break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        if (current_)
            choose(*current_);
        break;
    default: QWidget::keyPressEvent(event); return;
    }
    event->accept();
}

} // namespace tivex

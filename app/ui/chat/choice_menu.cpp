/*
 * Lays out, paints and drives a list of choices in a frameless pop-up window. Painting and hit
 * testing both take their areas from rowRect, so what is drawn and what is clicked agree. The
 * mouse and the arrow keys share one highlighted index, current_, which never rests on a divider.
 * A release on a row or a confirming key ends in choose. Both ways of opening go through placeAt,
 * which also records the menu for open().
 */
#include "ui/chat/choice_menu.h"

#include "core/theme/app_theme.h"
#include "ui/common/icon_glyph.h"
#include "ui/common/icons.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScreen>

namespace quillory {

namespace {

// One slot for the whole program: a menu shown later replaces the earlier one. The QPointer turns
// null when its menu is destroyed.
QPointer<ChoiceMenu>& openMenu()
{
    static QPointer<ChoiceMenu> menu;
    return menu;
}

// Shared by sizeHint and paintEvent, so labels are measured in the font they are drawn in.
QFont labelFont()
{
    return TextTheme::of().bodyMedium.font();
}

} // namespace

ChoiceMenu::ChoiceMenu(QList<ChoiceRow> rows, int iconSize, QWidget* parent)
    : QWidget(parent, Qt::Popup | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint), rows_(std::move(rows)),
      iconSize_(iconSize)
{
    setObjectName(QStringLiteral("ChoiceMenu"));
    // The menu is deleted after it closes, so whoever keeps a pointer to it needs one that turns
    // null, such as a QPointer.
    setAttribute(Qt::WA_DeleteOnClose);
    // Leaves the corners outside the rounded box see-through.
    setAttribute(Qt::WA_TranslucentBackground);
    // Without tracking, move events come only while a button is held, and the highlight would not
    // follow the pointer.
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    resize(sizeHint());
}

QSize ChoiceMenu::sizeHint() const
{
    const QFontMetrics metrics(labelFont());
    int widest = 0;
    int height = 2 * padding;
    for (const ChoiceRow& row : rows_) {
        height += row.divider ? dividerHeight : rowHeight;
        if (!row.divider)
            widest = std::max(widest, metrics.horizontalAdvance(row.label));
    }
    // Padding, icon, gap, label, gap, check, padding.
    const int width = 2 * padding + 12 + iconSize_ + 10 + widest + 12 + 14 + 12;
    // With an icon of 14 and a widest label of 100 the sum is 182, raised to 200; a label of 300
    // gives 382, cut to 340, and paintEvent then shortens the text.
    return {std::clamp(width, minWidth, maxWidth), height};
}

// Adds up the heights above the row, as dividers are lower than rows: in row, divider, row the
// third starts at 4 + 36 + 9 = 49. An index out of range gives an empty rectangle.
QRect ChoiceMenu::rowRect(int index) const
{
    int y = padding;
    for (int i = 0; i < rows_.size(); ++i) {
        const int h = rows_[i].divider ? dividerHeight : rowHeight;
        if (i == index)
            return {padding, y, width() - 2 * padding, h};
        y += h;
    }
    return {};
}

int ChoiceMenu::indexOf(const QString& value) const
{
    for (int i = 0; i < rows_.size(); ++i)
        if (!rows_[i].divider && rows_[i].value == value)
            return i;
    return -1;
}

std::optional<int> ChoiceMenu::rowAt(QPoint point) const
{
    for (int i = 0; i < rows_.size(); ++i)
        if (!rows_[i].divider && rowRect(i).contains(point))
            return i;
    return std::nullopt;
}

void ChoiceMenu::placeAt(QPoint topLeft)
{
    const QSize size = sizeHint();
    if (QScreen* screen = QGuiApplication::screenAt(topLeft)) {
        const QRect area = screen->availableGeometry();
        // On an area from 0 to 1919, a menu 200 wide asked for at 1800 moves to 1719. The inner
        // max keeps the upper bound from dropping below the lower one, which std::clamp requires,
        // so a menu larger than the area starts at its left or top edge. A point on no screen is
        // left as it is.
        topLeft.setX(std::clamp(topLeft.x(), area.left(), std::max(area.left(), area.right() - size.width())));
        topLeft.setY(std::clamp(topLeft.y(), area.top(), std::max(area.top(), area.bottom() - size.height())));
    }
    setGeometry(QRect(topLeft, size));
    openMenu() = this;
    show();
    setFocus(Qt::PopupFocusReason);
}

void ChoiceMenu::popupBelow(QWidget* anchor)
{
    placeAt(anchor->mapToGlobal(QPoint(0, anchor->height() + 4)));
}

// The side is chosen before placeAt, whose clamping alone would push a menu without room below up
// over its anchor. Opened upwards, it ends 4 pixels above the anchor's top.
void ChoiceMenu::popupOver(QWidget* anchor)
{
    const QPoint below = anchor->mapToGlobal(QPoint(0, anchor->height() + 4));
    const QSize size = sizeHint();
    QScreen* screen = QGuiApplication::screenAt(below);
    if (screen && below.y() + size.height() > screen->availableGeometry().bottom())
        placeAt(anchor->mapToGlobal(QPoint(0, -size.height() - 4)));
    else
        placeAt(below);
}

void ChoiceMenu::choose(int index)
{
    if (index < 0 || index >= rows_.size() || rows_[index].divider)
        return;
    // Copied out before close(), which sets the menu's deletion going, so the callback does not
    // depend on rows_. By the time it runs, closed() has been emitted.
    const std::function<void()> run = rows_[index].onChoose;
    close();
    if (run)
        run();
}

ChoiceMenu* ChoiceMenu::open()
{
    ChoiceMenu* menu = openMenu().data();
    // A closed menu can exist a little longer until its deletion is carried out, hence the check
    // that it is visible.
    return menu && menu->isVisible() ? menu : nullptr;
}

void ChoiceMenu::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Half a pixel in, the 1-pixel border covers whole pixels and stays inside the widget.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(QPen(colorOf(ColorRole::border), 1));
    p.setBrush(colorOf(ColorRole::surface));
    p.drawRoundedRect(box, 8, 8);
    const QFont font = labelFont();
    const QFontMetrics metrics(font);
    p.setFont(font);
    for (int i = 0; i < rows_.size(); ++i) {
        const ChoiceRow& row = rows_[i];
        const QRect r = rowRect(i);
        if (row.divider) {
            p.setPen(QPen(colorOf(ColorRole::border), 1));
            const double y = r.center().y() + 0.5;
            p.drawLine(QPointF(r.left(), y), QPointF(r.right(), y));
            continue;
        }
        if (current_ == i) {
            p.setPen(Qt::NoPen);
            p.setBrush(colorOf(ColorRole::hover));
            p.drawRoundedRect(QRectF(r), 6, 6);
        }
        int x = r.left() + 12;
        if (row.icon)
            paintIconGlyph(p, QRectF(x, r.top(), iconSize_, r.height()), row.icon, iconSize_, row.iconTint.resolve());
        x += iconSize_ + 10;
        // These 26 pixels stay free on unchecked rows too, so all labels are cut at the same
        // place.
        const int checkRoom = 12 + 14;
        const QRect label(x, r.top(), r.right() - checkRoom - x, r.height());
        p.setPen(colorOf(ColorRole::text));
        p.drawText(label, Qt::AlignVCenter | Qt::AlignLeft, metrics.elidedText(row.label, Qt::ElideRight, label.width()));
        if (row.checked)
            paintIconGlyph(p, QRectF(r.right() - 12 - 14, r.top(), 14, r.height()), icons::check, 14,
                           colorOf(ColorRole::primary));
    }
}

void ChoiceMenu::mouseMoveEvent(QMouseEvent* event)
{
    const std::optional<int> at = rowAt(event->position().toPoint());
    if (at != current_) {
        current_ = at;
        update();
    }
}

void ChoiceMenu::mouseReleaseEvent(QMouseEvent* event)
{
    // A pop-up also gets mouse events from outside its area; a release there closes it without a
    // choice. A release on a divider or the padding leaves it open.
    if (!rect().contains(event->position().toPoint())) {
        close();
        return;
    }
    if (const std::optional<int> at = rowAt(event->position().toPoint()))
        choose(*at);
}

void ChoiceMenu::leaveEvent(QEvent*)
{
    current_.reset();
    update();
}

void ChoiceMenu::step(int direction)
{
    if (rows_.isEmpty())
        return;
    // With nothing highlighted, Down starts before the first row and Up after the last, so the
    // first step lands on an end.
    int i = current_.value_or(direction > 0 ? -1 : int(rows_.size()));
    for (int n = 0; n < rows_.size(); ++n) {
        // Adding the count keeps the remainder from going negative: with 4 rows, Up from 0 gives
        // (0 - 1 + 4) % 4 = 3. The loop makes at most one round, so a menu of dividers alone ends
        // it without a highlight.
        i = (i + direction + int(rows_.size())) % int(rows_.size());
        if (!rows_[i].divider) {
            current_ = i;
            update();
            return;
        }
    }
}

void ChoiceMenu::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Down: step(1); return;
    case Qt::Key_Up: step(-1); return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        if (current_)
            choose(*current_);
        return;
    case Qt::Key_Escape: close(); return;
    default: QWidget::keyPressEvent(event);
    }
}

// Emitting from the hide event covers a choice, Escape and a click outside alike.
void ChoiceMenu::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    emit closed();
}

} // namespace quillory

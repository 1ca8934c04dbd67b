#pragma once

#include <QMarginsF>
#include <QSizeF>

#include <algorithm>
#include <limits>

namespace quillory::pdf {

inline constexpr qreal kUnbounded = std::numeric_limits<qreal>::infinity();

// The size limits a parent hands to a child for its layout, in points. A
// maximum may be unbounded; a minimum never is.
struct Constraints {
    qreal minWidth = 0;
    qreal maxWidth = kUnbounded;
    qreal minHeight = 0;
    qreal maxHeight = kUnbounded;

    static Constraints tight(QSizeF size) { return {size.width(), size.width(), size.height(), size.height()}; }
    static Constraints loose(QSizeF size) { return {0, size.width(), 0, size.height()}; }
    static Constraints unbounded() { return {}; }

    bool hasBoundedWidth() const { return maxWidth < kUnbounded; }
    bool hasBoundedHeight() const { return maxHeight < kUnbounded; }
    bool hasTightWidth() const { return minWidth >= maxWidth; }
    bool hasTightHeight() const { return minHeight >= maxHeight; }

    // The same limits without minimums.
    Constraints loosened() const { return {0, maxWidth, 0, maxHeight}; }

    // Limits for what lies inside the given insets; never below zero.
    Constraints deflated(const QMarginsF& m) const
    {
        const qreal dx = m.left() + m.right();
        const qreal dy = m.top() + m.bottom();
        return {std::max<qreal>(0, minWidth - dx), std::max<qreal>(0, maxWidth - dx),
                std::max<qreal>(0, minHeight - dy), std::max<qreal>(0, maxHeight - dy)};
    }

    // A fixed width (height) brought within these limits.
    Constraints withTightWidth(qreal width) const
    {
        const qreal w = std::clamp(width, minWidth, std::max(minWidth, maxWidth));
        return {w, w, minHeight, maxHeight};
    }
    Constraints withTightHeight(qreal height) const
    {
        const qreal h = std::clamp(height, minHeight, std::max(minHeight, maxHeight));
        return {minWidth, maxWidth, h, h};
    }

    // The size clamped to the limits.
    QSizeF constrain(QSizeF size) const
    {
        return {std::clamp(size.width(), minWidth, std::max(minWidth, maxWidth)),
                std::clamp(size.height(), minHeight, std::max(minHeight, maxHeight))};
    }

    // The size raised to the minimums. Content larger than the maximums keeps
    // its size, so an overflow stays visible to the elements above and can be
    // refused there instead of being cut off.
    QSizeF atLeastMinimum(QSizeF size) const
    {
        return {std::max(size.width(), minWidth), std::max(size.height(), minHeight)};
    }

    // The largest size allowed, or the minimum along an unbounded side.
    QSizeF biggest() const
    {
        return {hasBoundedWidth() ? maxWidth : minWidth, hasBoundedHeight() ? maxHeight : minHeight};
    }
};

} // namespace quillory::pdf

#pragma once

#include <QList>
#include <QWidget>

namespace tivex {

// Orders focus candidates for the keyboard: reading order (top to bottom,
// then left to right within a row), but the given order whenever a candidate
// has not been laid out yet, so traversal never trips over unsized views.
struct SafeReadingOrderTraversalPolicy {
    static QList<QWidget*> sortDescendants(const QList<QWidget*>& candidates);
};

} // namespace tivex

#pragma once

// What a narrow screen must never do: draw a widget narrower than its
// minimum size hint, cut a button that may not shrink below its own size, or
// cut a text that gives way without its whole text as the tooltip; place a
// toolbar's items over each other or the bar over what lies below it.

#include "support/qt_print.h"
#include "ui/common/elided_label.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QStringList>
#include <QTextDocument>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>

namespace quillory::testing {

// Lets a resize settle: the layouts it sets off, and the ones they set off.
inline void settleLayouts()
{
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
}

// Each visible widget under the root that is drawn too narrow, as
// "name (class): width < wanted".
inline QStringList squeezed(const QWidget* root)
{
    QStringList out;
    for (const QWidget* w : root->findChildren<QWidget*>()) {
        if (!w->isVisibleTo(root) || w->isWindow())
            continue;
        const QSize least = w->minimumSizeHint();
        int wanted = least.isValid() && w->sizePolicy().horizontalPolicy() != QSizePolicy::Ignored ? least.width() : 0;
        // A button that may not shrink keeps its own size.
        if (qobject_cast<const QAbstractButton*>(w) && !(w->sizePolicy().horizontalPolicy() & QSizePolicy::ShrinkFlag))
            wanted = std::max(wanted, w->sizeHint().width());
        if (w->width() < wanted)
            out << QStringLiteral("%1 (%2): %3 < %4")
                       .arg(w->objectName(), QString::fromLatin1(w->metaObject()->className()))
                       .arg(w->width())
                       .arg(wanted);
    }
    return out;
}

// Whether a label shows its whole text, or is cut and holds the whole text,
// as plain text, in its tooltip.
inline ::testing::AssertionResult wholeOrInItsTooltip(const ElidedLabel* label)
{
    if (!label->isElided())
        return ::testing::AssertionSuccess();
    // As Qt shows it: rich text when it looks like it, else as it is.
    QTextDocument tip;
    tip.setHtml(label->toolTip());
    const QString shown = Qt::mightBeRichText(label->toolTip()) ? tip.toPlainText() : label->toolTip();
    if (shown == label->text())
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << label->objectName().toStdString() << " is cut to "
                                         << label->width() << " px and its tooltip is \""
                                         << label->toolTip().toStdString() << "\"";
}

// A button shown whole: its label, at no less than its own size.
inline ::testing::AssertionResult wholeWithItsLabel(const QAbstractButton* button, const QString& label)
{
    if (button->text() == label && button->width() >= button->sizeHint().width() &&
        button->height() >= button->sizeHint().height())
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << button->objectName().toStdString() << " shows \""
                                         << button->text().toStdString() << "\" at " << button->width() << " x "
                                         << button->height() << " for its " << button->sizeHint().width() << " x "
                                         << button->sizeHint().height();
}

// What is out of place in a toolbar: an item of it that leaves the bar or
// covers another, or the bar reaching into the part below it.
inline QStringList misplacedInToolbar(const QWidget* bar, const QWidget* below)
{
    QStringList out;
    QList<const QWidget*> items;
    for (const QWidget* w : bar->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (w->isVisibleTo(bar) && !w->isWindow())
            items << w;
    for (qsizetype i = 0; i < items.size(); ++i) {
        if (!bar->rect().contains(items[i]->geometry()))
            out << QStringLiteral("%1 leaves the bar").arg(items[i]->objectName());
        for (qsizetype j = i + 1; j < items.size(); ++j)
            if (items[i]->geometry().intersects(items[j]->geometry()))
                out << QStringLiteral("%1 covers %2").arg(items[i]->objectName(), items[j]->objectName());
    }
    const QWidget* window = bar->window();
    const int barBottom = bar->mapTo(window, QPoint(0, bar->height())).y();
    const int belowTop = below->mapTo(window, QPoint()).y();
    if (barBottom > belowTop)
        out << QStringLiteral("the bar ends at %1, below %2 starts at %3").arg(barBottom).arg(below->objectName()).arg(belowTop);
    return out;
}

} // namespace quillory::testing

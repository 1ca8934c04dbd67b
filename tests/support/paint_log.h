#pragma once

// Which widgets painted, and where they were when they first did: every
// paint event of the application while the log lives (or since clear()).
// A widget whose updates are off gets none, however visible it is.
//
//   PaintLog paints;
//   window->show();
//   EXPECT_TRUE(paints.painted(row));

#include <QApplication>
#include <QEvent>
#include <QHash>
#include <QRect>
#include <QWidget>

namespace quillory::testing {

class PaintLog : public QObject {
public:
    PaintLog() { qApp->installEventFilter(this); }
    ~PaintLog() override { qApp->removeEventFilter(this); }

    bool painted(const QWidget* w) const { return first_.contains(w); }
    // Where the widget was in its window at its first paint.
    QRect firstAt(const QWidget* w) const { return first_.value(w); }
    void clear() { first_.clear(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && watched->isWidgetType() && !first_.contains(watched)) {
            auto* w = static_cast<QWidget*>(watched);
            first_.insert(watched, QRect(w->mapTo(w->window(), QPoint(0, 0)), w->size()));
        }
        return false;
    }

private:
    QHash<const QObject*, QRect> first_;
};

} // namespace quillory::testing

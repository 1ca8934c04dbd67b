#pragma once

// Marks which area of the window the user works in: a pointer going down or
// up inside the region, the focus moving into it, or a key event while the
// focus is inside it makes its name the current area of the credentials,
// which the next request to the service reports. It takes no focus, consumes
// no input and changes no view; the innermost region around a widget counts.
//
//   auto* main = new ActivityRegion(QStringLiteral("chat"), switcher);

#include <QString>
#include <QWidget>

namespace quillory {

class ActivityRegion : public QWidget {
    Q_OBJECT
public:
    ActivityRegion(QString area, QWidget* child, QWidget* parent = nullptr);
    ~ActivityRegion() override;

    const QString& area() const { return area_; }
    void setArea(QString area) { area_ = std::move(area); }
    QWidget* child() const { return child_; }
    // The child, for a region made first so that its child is built inside it.
    void setChild(QWidget* child);

    // The innermost region that holds the widget (itself included), or null.
    static ActivityRegion* enclosing(const QWidget* widget);

private:
    class Tracker;

    QString area_;
    QWidget* child_ = nullptr;
};

} // namespace quillory

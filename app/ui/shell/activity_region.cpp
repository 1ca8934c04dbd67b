/*
 * Reports the area the user works in to the credentials, by watching input for the whole
 * application instead of in each region. Regions register with the shared tracker when made and
 * leave it when destroyed. On input the tracker climbs from the receiving widget through
 * enclosing() and passes on the name of the region it finds.
 */
#include "ui/shell/activity_region.h"

#include "features/access/desktop_credentials.h"

#include <QApplication>
#include <QEvent>
#include <QVBoxLayout>

namespace quillory {

// One filter on the application for every region: it sees each press,
// release, focus and key event before its receiver and marks the region of
// the receiver. Installed while at least one region exists.
class ActivityRegion::Tracker : public QObject {
public:
    static void attach()
    {
        if (count_++ == 0) {
            instance_ = new Tracker;
            qApp->installEventFilter(instance_);
        }
    }
    static void detach()
    {
        // Deleting the filter also removes it from the application. The count is a plain int, so
        // regions must be made and destroyed on the GUI thread, as widgets are.
        if (--count_ == 0) {
            delete instance_;
            instance_ = nullptr;
        }
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::FocusIn:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
            // Non-widget receivers such as native window objects are skipped, which also makes the
            // cast valid. Outside any region the last area stays.
            if (watched->isWidgetType()) {
                if (ActivityRegion* region = ActivityRegion::enclosing(static_cast<QWidget*>(watched)))
                    DesktopCredentials::instance().setArea(region->area());
            }
            break;
        default:
            break;
        }
        // False lets the event go on to its receiver.
        return false;
    }

private:
    static inline int count_ = 0;
    static inline Tracker* instance_ = nullptr;
};

ActivityRegion::ActivityRegion(QString area, QWidget* child, QWidget* parent)
    : QWidget(parent), area_(std::move(area)), child_(child)
{
    setObjectName(QStringLiteral("ActivityRegion"));
    setFocusPolicy(Qt::NoFocus);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    if (child_)
        layout->addWidget(child_);
    Tracker::attach();
}

ActivityRegion::~ActivityRegion()
{
    Tracker::detach();
}

void ActivityRegion::setChild(QWidget* child)
{
    // The first child stays; a refused widget is not reparented and remains the caller's.
    if (child_ || !child)
        return;
    child_ = child;
    layout()->addWidget(child_);
}

ActivityRegion* ActivityRegion::enclosing(const QWidget* widget)
{
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        if (auto* region = qobject_cast<ActivityRegion*>(const_cast<QWidget*>(w)))
            return region;
        // Tested after the cast, so a region that is itself a window counts, but a dialog or menu
        // opened from a region does not belong to it.
        if (w->isWindow())
            break;
    }
    return nullptr;
}

} // namespace quillory

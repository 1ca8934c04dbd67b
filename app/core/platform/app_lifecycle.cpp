/*
 * Maps Qt's application states to LifecycleState and keeps the latest one in an object that
 * signals changes. The shared instance connects itself to Qt on first use, and later states reach
 * it through set, which drops repeats. An instance built directly has no such connections and
 * moves only when it is told to.
 */
#include "core/platform/app_lifecycle.h"

#include <QCoreApplication>
#include <QGuiApplication>

namespace quillory {

namespace {

LifecycleState fromQt(Qt::ApplicationState state)
{
    switch (state) {
    case Qt::ApplicationActive: return LifecycleState::resumed;
    case Qt::ApplicationInactive: return LifecycleState::inactive;
    case Qt::ApplicationHidden: return LifecycleState::hidden;
    case Qt::ApplicationSuspended: return LifecycleState::paused;
    }
    return LifecycleState::inactive;
}

} // namespace

QString lifecycleName(LifecycleState state)
{
    switch (state) {
    case LifecycleState::resumed: return QStringLiteral("resumed");
    case LifecycleState::inactive: return QStringLiteral("inactive");
    case LifecycleState::hidden: return QStringLiteral("hidden");
    case LifecycleState::paused: return QStringLiteral("paused");
    case LifecycleState::detached: return QStringLiteral("detached");
    }
    return QString();
}

AppLifecycle::AppLifecycle(std::optional<LifecycleState> initial, QObject* parent)
    : QObject(parent), state_(initial)
{
}

AppLifecycle& AppLifecycle::instance()
{
    // Made on the first call as a child of qApp, so the application must exist by then; it also
    // deletes the instance, and the reference must not be used after that.
    static AppLifecycle* lifecycle = [] {
        auto* made = new AppLifecycle(std::nullopt, qApp);
        // Under a plain QCoreApplication there is no state to read, so state_ starts empty and
        // only the quit signal is followed.
        if (auto* gui = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
            made->state_ = fromQt(gui->applicationState());
            QObject::connect(gui, &QGuiApplication::applicationStateChanged, made,
                             [made](Qt::ApplicationState state) { made->set(fromQt(state)); });
        }
        QObject::connect(qApp, &QCoreApplication::aboutToQuit, made,
                         [made] { made->set(LifecycleState::detached); });
        return made;
    }();
    return *lifecycle;
}

void AppLifecycle::set(LifecycleState state)
{
    // An empty state_ equals no state, so the first set on it does signal.
    if (state_ == state)
        return;
    // Stored before the signal, so that a slot asking state() gets the new value.
    state_ = state;
    emit changed(state);
}

} // namespace quillory

/*
 * Turns Qt's screen and application state signals into calls of one callback with a reason. The
 * application object must exist before construction. One change on the desktop may raise several
 * signals and so several calls. All connections hang on context_, which is destroyed before the
 * callback it guards.
 */
#include "window_events.h"

#include <QGuiApplication>
#include <QScreen>

namespace quillory::runner {

WindowEvents::WindowEvents(std::function<void(const QString&)> onEvent)
    : onEvent_(std::move(onEvent)), lastState_(QGuiApplication::applicationState())
{
    auto changed = [this]() { onEvent_(QString::fromLatin1(displayChanged)); };
    QObject::connect(qApp, &QGuiApplication::screenAdded, &context_, [this, changed](QScreen* screen) {
        watchScreen(screen);
        changed();
    });
    QObject::connect(qApp, &QGuiApplication::screenRemoved, &context_, changed);
    QObject::connect(qApp, &QGuiApplication::primaryScreenChanged, &context_, changed);
    // Screens already present raise no screenAdded, so they are watched from here.
    for (QScreen* screen : QGuiApplication::screens())
        watchScreen(screen);
    QObject::connect(qApp, &QGuiApplication::applicationStateChanged, &context_, [this](Qt::ApplicationState state) {
        // Read before it is overwritten: only a direct step from suspended to active counts as a
        // resume.
        const int previous = lastState_;
        lastState_ = state;
        if (state == Qt::ApplicationActive && previous == Qt::ApplicationSuspended)
            onEvent_(QString::fromLatin1(resume));
    });
}

WindowEvents::~WindowEvents() = default;

void WindowEvents::watchScreen(QScreen* screen)
{
    auto changed = [this]() { onEvent_(QString::fromLatin1(displayChanged)); };
    QObject::connect(screen, &QScreen::geometryChanged, &context_, changed);
    QObject::connect(screen, &QScreen::logicalDotsPerInchChanged, &context_, changed);
}

} // namespace quillory::runner

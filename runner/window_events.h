#pragma once
// The window events that the runner reports to the application as "visible"
// with a reason. On Linux Qt tells of display changes (screens added, removed
// or reconfigured: "display changed") and of the application coming back from
// the suspended state ("resume"). Unlocking, session connects and the display
// waking are not reported by Qt here; the Windows runner gets them from its
// window messages (win32/).

#include <QObject>
#include <QString>

#include <functional>

class QScreen;

namespace quillory::runner {

class WindowEvents {
public:
    // The callback gets the reason; it decides itself whether to send it.
    explicit WindowEvents(std::function<void(const QString& reason)> onEvent);
    ~WindowEvents();
    WindowEvents(const WindowEvents&) = delete;
    WindowEvents& operator=(const WindowEvents&) = delete;

    static constexpr const char* displayChanged = "display changed";
    static constexpr const char* resume = "resume";

private:
    void watchScreen(QScreen* screen);

    std::function<void(const QString&)> onEvent_;
    QObject context_;
    int lastState_;
};

} // namespace quillory::runner

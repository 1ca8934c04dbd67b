#pragma once

#include <QPointer>
#include <QWidget>

namespace quillory {

// A process-wide handle on one widget of the running application, through
// which code without a view reaches it. The application root attaches the
// widget; the key reads none before that and after the widget is gone.
template<typename W>
class GlobalKey {
public:
    void attach(W* widget) { current_ = widget; }
    void detach(const W* widget)
    {
        if (current_ == widget)
            current_ = nullptr;
    }
    W* current() const { return current_.data(); }

private:
    QPointer<W> current_;
};

class AppMessenger;

// The host of short notices (the root attaches its AppMessenger).
GlobalKey<AppMessenger>& messengerKey();
// The widget over which dialogs without a view context open (the root
// attaches its main content; dialogs are window-modal to its window).
GlobalKey<QWidget>& navigatorKey();

} // namespace quillory

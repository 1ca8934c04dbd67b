#pragma once

#include <QRect>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

#include <xcb/xcb.h>

namespace hurried {

// The driver's own connection to the X server: it finds the program's
// window, asks it for a ping answer (which only its interface thread gives),
// resizes it and asks it to close, as a window manager would.
class XLink {
public:
    XLink();
    ~XLink();
    XLink(const XLink&) = delete;
    XLink& operator=(const XLink&) = delete;

    bool isOpen() const { return connection_ != nullptr; }

    struct Shown {
        xcb_window_t window;
        QString title;
        bool popup; // a menu, a tooltip: no window manager's frame
        int area;
    };
    // The mapped top-level windows of a process.
    std::vector<Shown> windowsOf(qint64 pid);
    // The largest mapped top-level window (not a popup) of a process.
    std::optional<xcb_window_t> mainWindowOf(qint64 pid);
    // On the screen, in pixels.
    std::optional<QRect> geometry(xcb_window_t window);
    // Sends _NET_WM_PING and waits for the answer; `idle` runs while waiting.
    bool ping(xcb_window_t window, int timeoutMs, const std::function<void()>& idle);
    // WM_DELETE_WINDOW: what the close button of a window manager sends.
    void close(xcb_window_t window);
    void resize(xcb_window_t window, int width, int height);
    void focus(xcb_window_t window);

private:
    xcb_atom_t atom(const char* name);
    void drain();

    xcb_connection_t* connection_ = nullptr;
    xcb_window_t root_ = 0;
    xcb_atom_t protocols_ = 0, deleteWindow_ = 0, ping_ = 0, pid_ = 0;
    quint32 pings_ = 0;
};

} // namespace hurried

/*
 * Speaks XCB to an X server on a connection of its own, as a window manager would to a client. The
 * constructor finds the root window and interns the atoms, and the other methods build on these.
 * Lookups send a request and block for its reply, so a window that vanishes in between shows up as
 * a null reply. Requests that expect no reply are flushed at once. Events come into play just for
 * the ping, and leftovers are thrown away.
 */
#include "x_link.h"

#include <QElapsedTimer>
#include <QThread>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>

namespace hurried {

namespace {

// XCB hands out replies made with malloc, so they need free and not delete. A null reply is fine
// here: unique_ptr does not call its deleter on null.
template <typename T>
std::unique_ptr<T, decltype(&std::free)> owned(T* reply)
{
    return {reply, &std::free};
}

} // namespace

XLink::XLink()
{
    int screen = 0;
    xcb_connection_t* c = xcb_connect(nullptr, &screen);
    // xcb_connect gives back an object even when it fails, and that object still has to be
    // disconnected. connection_ stays null, which is what isOpen reports.
    if (xcb_connection_has_error(c)) {
        xcb_disconnect(c);
        return;
    }
    connection_ = c;
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
    // The screen number comes from the display name: ":0.1" gives 1, so the iterator moves on once
    // from the first screen.
    for (int i = 0; i < screen; ++i)
        xcb_screen_next(&it);
    root_ = it.data->root;
    // Ping answers come to the root window, as to a window manager; Qt
    // sends them to those who watch the root's own structure.
    const quint32 mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    xcb_change_window_attributes(c, root_, XCB_CW_EVENT_MASK, &mask);
    protocols_ = atom("WM_PROTOCOLS");
    deleteWindow_ = atom("WM_DELETE_WINDOW");
    ping_ = atom("_NET_WM_PING");
    pid_ = atom("_NET_WM_PID");
    xcb_flush(c);
}

XLink::~XLink()
{
    if (connection_)
        xcb_disconnect(connection_);
}

xcb_atom_t XLink::atom(const char* name)
{
    // The 0 asks the server to create the atom if nobody has yet. 0 as a result means the request
    // failed.
    auto reply = owned(xcb_intern_atom_reply(
        connection_, xcb_intern_atom(connection_, 0, quint16(std::strlen(name)), name), nullptr));
    return reply ? reply->atom : 0;
}

void XLink::drain()
{
    // Watching the root brings events nobody here reads; they would pile up in the queue if they
    // were not freed.
    while (xcb_generic_event_t* event = xcb_poll_for_event(connection_))
        std::free(event);
}

std::vector<XLink::Shown> XLink::windowsOf(qint64 pid)
{
    std::vector<Shown> shown;
    if (!connection_)
        return shown;
    drain();
    auto tree = owned(xcb_query_tree_reply(connection_, xcb_query_tree(connection_, root_), nullptr));
    if (!tree)
        return shown;
    // This points into the tree reply, which must outlive the loop.
    const xcb_window_t* children = xcb_query_tree_children(tree.get());
    const int count = xcb_query_tree_children_length(tree.get());
    for (int i = 0; i < count; ++i) {
        const xcb_window_t w = children[i];
        auto attributes =
            owned(xcb_get_window_attributes_reply(connection_, xcb_get_window_attributes(connection_, w), nullptr));
        if (!attributes || attributes->map_state != XCB_MAP_STATE_VIEWABLE)
            continue;
        auto property = owned(xcb_get_property_reply(
            connection_, xcb_get_property(connection_, 0, w, pid_, XCB_ATOM_CARDINAL, 0, 1), nullptr));
        // A window without the property gives length 0, so the length is checked before the four
        // bytes are read.
        if (!property || xcb_get_property_value_length(property.get()) != 4 ||
            *static_cast<const quint32*>(xcb_get_property_value(property.get())) != quint32(pid))
            continue;
        auto g = owned(xcb_get_geometry_reply(connection_, xcb_get_geometry(connection_, w), nullptr));
        // The length counts units of four bytes, so up to 1024 bytes of title are read, whatever
        // text type the property has.
        auto name = owned(xcb_get_property_reply(
            connection_, xcb_get_property(connection_, 0, w, XCB_ATOM_WM_NAME, XCB_GET_PROPERTY_TYPE_ANY, 0, 256), nullptr));
        QString title;
        if (name)
            title = QString::fromUtf8(static_cast<const char*>(xcb_get_property_value(name.get())),
                                      xcb_get_property_value_length(name.get()));
        // A window gone before its geometry was read gets area 0, which mainWindowOf never picks.
        shown.push_back(Shown{w, title, bool(attributes->override_redirect), g ? g->width * g->height : 0});
    }
    return shown;
}

std::optional<xcb_window_t> XLink::mainWindowOf(qint64 pid)
{
    std::optional<xcb_window_t> best;
    int bestArea = 0;
    for (const Shown& s : windowsOf(pid)) {
        // Strictly larger, so the first of two equal windows wins: 800x600 (480000) beats 200x100
        // (20000) in either order.
        if (!s.popup && s.area > bestArea) {
            bestArea = s.area;
            best = s.window;
        }
    }
    return best;
}

std::optional<QRect> XLink::geometry(xcb_window_t window)
{
    auto g = owned(xcb_get_geometry_reply(connection_, xcb_get_geometry(connection_, window), nullptr));
    if (!g)
        return std::nullopt;
    // The geometry reply gives a position relative to the parent; translating the window's own
    // corner (0, 0) gives it relative to the root.
    auto at = owned(xcb_translate_coordinates_reply(
        connection_, xcb_translate_coordinates(connection_, window, root_, 0, 0), nullptr));
    if (!at)
        return std::nullopt;
    return QRect(at->dst_x, at->dst_y, g->width, g->height);
}

bool XLink::ping(xcb_window_t window, int timeoutMs, const std::function<void()>& idle)
{
    drain();
    // A fresh stamp for each ping, so a late answer to one that timed out is not taken for this
    // one.
    const quint32 stamp = ++pings_;
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window;
    message.type = protocols_;
    message.data.data32[0] = ping_;
    message.data.data32[1] = stamp;
    message.data.data32[2] = window;
    xcb_send_event(connection_, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&message));
    xcb_flush(connection_);
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < timeoutMs) {
        while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) {
            bool answered = false;
            // The top bit marks events sent by another client, as the answer is; it is masked off
            // before the type is compared.
            if ((event->response_type & 0x7f) == XCB_CLIENT_MESSAGE) {
                const auto* reply = reinterpret_cast<const xcb_client_message_event_t*>(event);
                answered = reply->window == root_ && reply->data.data32[0] == ping_ &&
                           reply->data.data32[1] == stamp && reply->data.data32[2] == window;
            }
            std::free(event);
            if (answered)
                return true;
        }
        // Polling returns null for a broken connection as for an empty queue; without this check
        // the loop would run on to the timeout.
        if (xcb_connection_has_error(connection_))
            return false;
        // Time spent in idle counts towards the timeout, which is checked only between rounds.
        idle();
        QThread::msleep(5);
    }
    return false;
}

void XLink::close(xcb_window_t window)
{
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window;
    message.type = protocols_;
    message.data.data32[0] = deleteWindow_;
    message.data.data32[1] = XCB_CURRENT_TIME;
    // With an empty event mask the server delivers the message to the client that created the
    // window. It is a request: nothing here waits for the window to go.
    xcb_send_event(connection_, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&message));
    xcb_flush(connection_);
}

void XLink::resize(xcb_window_t window, int width, int height)
{
    // The values must follow the order of the mask bits, width before height.
    const quint32 values[] = {quint32(width), quint32(height)};
    xcb_configure_window(connection_, window, XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT, values);
    xcb_flush(connection_);
}

void XLink::focus(xcb_window_t window)
{
    xcb_set_input_focus(connection_, XCB_INPUT_FOCUS_POINTER_ROOT, window, XCB_CURRENT_TIME);
    xcb_flush(connection_);
}

} // namespace hurried

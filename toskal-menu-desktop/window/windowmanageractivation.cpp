/*
 * Asks an X11 window manager directly to activate a window, for the case where the focus is
 * already in another window that belongs to it. One function detects that case; the other checks
 * the platform, the native handles and the window manager's list of supported hints, then sends
 * the message to the root window. False means nothing was sent and the caller may try another way;
 * true means only that the request went out.
 */
#include "windowmanageractivation.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>
#include <qpa/qplatformnativeinterface.h>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>

namespace WindowManagerActivation
{

namespace
{

// The 1 asks for existing names only: XCB_ATOM_NONE then also means that nobody on this display
// has used the name, so no window manager can support it.
xcb_atom_t atom(xcb_connection_t* connection, const char* name)
{
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 1, std::uint16_t(std::strlen(name)), name), nullptr);
    const xcb_atom_t value = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return value;
}

bool windowManagerSupports(xcb_connection_t* connection, xcb_window_t root, xcb_atom_t request)
{
    const xcb_atom_t supported = atom(connection, "_NET_SUPPORTED");
    if (supported == XCB_ATOM_NONE)
        return false;
    // Reads at most 4096 units of 32 bits, that is 4096 atoms. A property that is not set comes
    // back with format 0 and fails the check below.
    xcb_get_property_reply_t* reply = xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, root, supported, XCB_ATOM_ATOM, 0, 4096), nullptr);
    bool found = false;
    if (reply && reply->format == 32) {
        const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply));
        // The length is in bytes: 40 bytes make 10 atoms.
        const int count = xcb_get_property_value_length(reply) / int(sizeof(xcb_atom_t));
        for (int i = 0; i < count && !found; ++i)
            found = atoms[i] == request;
    }
    // The atoms lie inside the reply, so it is freed only after the search.
    std::free(reply);
    return found;
}

} // namespace

bool toolkitWouldSkipTheWindowManager(const QWidget* window)
{
    const QWindow* handle = window->windowHandle();
    const QWindow* focus = QGuiApplication::focusWindow();
    // isAncestorOf() follows transient parents by default, so a focused dialog of the window
    // counts like an embedded child. With the focus on the window itself the answer is false.
    return handle && focus && focus != handle && handle->isAncestorOf(focus);
}

bool request(QWidget* window)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return false;
    QPlatformNativeInterface* native = QGuiApplication::platformNativeInterface();
    QWindow* handle = window->windowHandle();
    QScreen* screen = handle ? handle->screen() : nullptr;
    if (!native || !screen)
        return false;
    auto* connection = static_cast<xcb_connection_t*>(native->nativeResourceForIntegration("connection"));
    const auto root =
        xcb_window_t(reinterpret_cast<quintptr>(native->nativeResourceForScreen("rootwindow", screen)));
    if (!connection || !root)
        return false;
    const xcb_atom_t activeWindow = atom(connection, "_NET_ACTIVE_WINDOW");
    // A window manager that does not know the message would ignore it without a word, so support
    // is checked before true can be returned.
    if (activeWindow == XCB_ATOM_NONE || !windowManagerSupports(connection, root, activeWindow))
        return false;

    xcb_client_message_event_t event;
    std::memset(&event, 0, sizeof(event));
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = xcb_window_t(window->winId());
    event.type = activeWindow;
    // A request of an application (1), not of a pager or task bar (2): the
    // window manager's focus-stealing prevention weighs it by its time.
    event.data.data32[0] = 1;
    // The plug-in's user time, which WindowActivation::bringToFront() renews just before it
    // activates.
    event.data.data32[1] =
        std::uint32_t(reinterpret_cast<quintptr>(native->nativeResourceForScreen("apptime", screen)));
    const QWindow* focus = QGuiApplication::focusWindow();
    event.data.data32[2] = focus ? xcb_window_t(focus->winId()) : xcb_window_t(XCB_WINDOW_NONE);
    // This mask addresses the client that manages the root window's children, which is the window
    // manager.
    xcb_send_event(connection, 0, root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&event));
    xcb_flush(connection);
    return true;
}

} // namespace WindowManagerActivation

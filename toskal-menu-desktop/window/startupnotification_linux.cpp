/*
 * Speaks to the X server over the toolkit's own xcb connection to finish a launch that another
 * process began. One path names the launch on a window, then raises and activates the window under
 * the time read from the launch's id; without a connection, an id or a time it falls back to
 * WindowActivation. The other path announces the end of the launch on the root window, as a text
 * cut into client messages. xcb only queues requests, so each path flushes once its own requests
 * are made.
 */
#include "startupnotification.h"

#include "platform/launchactivation.h"
#include "windowactivation.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <qpa/qplatformnativeinterface.h>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace StartupNotification
{

namespace
{

// The connection belongs to the toolkit and is only borrowed: it must not be closed here.
xcb_connection_t* connection()
{
    QPlatformNativeInterface* native = QGuiApplication::platformNativeInterface();
    return native ? static_cast<xcb_connection_t*>(native->nativeResourceForIntegration("connection"))
                  : nullptr;
}

// The native interface returns the window's id in the guise of a pointer, hence the cast through
// quintptr. XCB_NONE without a primary screen, on which complete() sends nothing.
xcb_window_t rootWindow()
{
    QPlatformNativeInterface* native = QGuiApplication::platformNativeInterface();
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!native || !screen)
        return XCB_NONE;
    return static_cast<xcb_window_t>(
        reinterpret_cast<quintptr>(native->nativeResourceForScreen("rootwindow", screen)));
}

// Waits for the server's reply, so each call costs a round trip. The 0 has the server create a
// name it does not know yet: XCB_NONE is left for a failed request.
xcb_atom_t atom(xcb_connection_t* xcb, const char* name)
{
    xcb_intern_atom_reply_t* reply =
        xcb_intern_atom_reply(xcb, xcb_intern_atom(xcb, 0, std::uint16_t(std::strlen(name)), name), nullptr);
    const xcb_atom_t found = reply ? reply->atom : XCB_NONE;
    std::free(reply);
    return found;
}

// A value of a startup notification message: quoted where it holds a blank,
// a quote or a backslash, which are escaped.
QByteArray messageValue(const QString& value)
{
    const QByteArray bytes = value.toUtf8();
    if (!bytes.contains(' ') && !bytes.contains('"') && !bytes.contains('\\'))
        return bytes;
    // For example, a b"c becomes "a b\"c" with the outer quotes included.
    QByteArray quoted = "\"";
    for (const char c : bytes) {
        if (c == '"' || c == '\\')
            quoted += '\\';
        quoted += c;
    }
    return quoted + '"';
}

// Sends message, with its terminating NUL, to the root window in pieces of
// 20 bytes: the first as _NET_STARTUP_INFO_BEGIN, the rest as
// _NET_STARTUP_INFO.
void send(xcb_connection_t* xcb, xcb_window_t root, const QByteArray& message)
{
    const xcb_atom_t begin = atom(xcb, "_NET_STARTUP_INFO_BEGIN");
    const xcb_atom_t more = atom(xcb, "_NET_STARTUP_INFO");
    if (begin == XCB_NONE || more == XCB_NONE)
        return;
    // The NUL counts as well: 40 bytes of text make 41 and go out as three events, the last
    // carrying the NUL alone.
    const int length = message.size() + 1;
    for (int sent = 0; sent < length; sent += 20) {
        xcb_client_message_event_t event;
        // Zeroed first, so that the unused bytes of a short last piece go out as NULs.
        std::memset(&event, 0, sizeof event);
        event.response_type = XCB_CLIENT_MESSAGE;
        event.format = 8;
        event.window = root;
        event.type = sent == 0 ? begin : more;
        std::memcpy(event.data.data8, message.constData() + sent, std::size_t(std::min(20, length - sent)));
        xcb_send_event(xcb, 0, root, XCB_EVENT_MASK_PROPERTY_CHANGE, reinterpret_cast<const char*>(&event));
    }
}

// The X11 platform plug-in's own user time: the time its window manager and
// focus requests carry.
void setUserTime(std::uint32_t time)
{
    QPlatformNativeInterface* native = QGuiApplication::platformNativeInterface();
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!native || !screen)
        return;
    using SetAppTime = void (*)(QScreen*, std::uint32_t);
    // Looked up by name at run time: where the plug-in has no such function the result is null and
    // its time stays as it was.
    const auto setAppTime = reinterpret_cast<SetAppTime>(
        reinterpret_cast<void*>(native->nativeResourceFunctionForScreen("setapptime")));
    if (setAppTime)
        setAppTime(screen, time);
}

} // namespace

bool isUsed()
{
    return QGuiApplication::platformName() == QLatin1String("xcb");
}

void bringToFront(QWidget* window, const QString& startupId)
{
    xcb_connection_t* xcb = isUsed() ? connection() : nullptr;
    if (!xcb || startupId.isEmpty()) {
        WindowActivation::bringToFront(window);
        return;
    }
    const QByteArray id = startupId.toUtf8();
    // Set ahead of the raise and the activation, because the server handles the requests of one
    // connection in order. winId() creates the native window if there is none yet.
    const xcb_atom_t property = atom(xcb, "_NET_STARTUP_ID");
    const xcb_atom_t utf8 = atom(xcb, "UTF8_STRING");
    if (property != XCB_NONE && utf8 != XCB_NONE)
        xcb_change_property(xcb, XCB_PROP_MODE_REPLACE, xcb_window_t(window->winId()), property, utf8, 8,
                            std::uint32_t(id.size()), id.constData());
    const quint32 launchTime = platform::LaunchActivation::startupTime(startupId);
    if (launchTime == 0) {
        WindowActivation::bringToFront(window);
        return;
    }
    // Has to precede the two calls below, which carry the time the plug-in holds when they are
    // made.
    setUserTime(launchTime);
    window->raise();
    // The window manager takes an activated window out of the minimised
    // state.
    window->activateWindow();
    xcb_flush(xcb);
}

void complete(const QString& startupId)
{
    // The root window is asked for only once there is an X11 connection, so on other platforms
    // this ends at the check below.
    xcb_connection_t* xcb = isUsed() ? connection() : nullptr;
    const xcb_window_t root = xcb ? rootWindow() : XCB_NONE;
    if (root == XCB_NONE || startupId.isEmpty())
        return;
    send(xcb, root, "remove: ID=" + messageValue(startupId));
    xcb_flush(xcb);
}

} // namespace StartupNotification

/*
 * This sends and collects startup notification messages on an X display, over a connection of its
 * own. A text travels as client messages of 20 bytes each; take() joins them in partial and moves
 * a finished text to complete. messages() returns everything collected since construction, not
 * just what is new. serverTime() reads from the same event queue and passes other events on to
 * take(), so no message is lost to it. Without a connection xcb is null and the calls do nothing
 * or return an empty value or 0.
 */
#include "startupnotificationmonitor.h"

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace
{

xcb_atom_t internAtom(xcb_connection_t* xcb, const char* name)
{
    // The 0 asks the server to create the atom if it does not exist yet, so XCB_NONE comes back
    // only when the request failed.
    xcb_intern_atom_reply_t* reply =
        xcb_intern_atom_reply(xcb, xcb_intern_atom(xcb, 0, uint16_t(std::strlen(name)), name), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : XCB_NONE;
    std::free(reply);
    return atom;
}

} // namespace

StartupNotificationMonitor::StartupNotificationMonitor(const QString& display)
{
    xcb = xcb_connect(display.toLocal8Bit().constData(), nullptr);
    // xcb_connect returns an object even on failure, and that object has to be released too.
    if (xcb_connection_has_error(xcb)) {
        xcb_disconnect(xcb);
        xcb = nullptr;
        return;
    }
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(xcb)).data;
    root = screen->root;
    // The messages go to the root window with the property-change mask.
    const uint32_t rootMask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_change_window_attributes(xcb, root, XCB_CW_EVENT_MASK, &rootMask);
    // A window of our own, never mapped, for the server's time.
    window = xcb_generate_id(xcb);
    const uint32_t windowMask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    // An input-only window must have depth 0 and no border; XCB_COPY_FROM_PARENT is 0 and so fits
    // as the depth.
    xcb_create_window(xcb, XCB_COPY_FROM_PARENT, window, root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                      XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &windowMask);
    beginAtom = internAtom(xcb, "_NET_STARTUP_INFO_BEGIN");
    moreAtom = internAtom(xcb, "_NET_STARTUP_INFO");
    xcb_flush(xcb);
}

StartupNotificationMonitor::~StartupNotificationMonitor()
{
    if (xcb)
        xcb_disconnect(xcb);
}

void StartupNotificationMonitor::take(const void* received)
{
    const auto* event = static_cast<const xcb_generic_event_t*>(received);
    // The top bit marks events sent by another client, as these messages are, so it is masked out
    // before comparing.
    if ((event->response_type & 0x7f) != XCB_CLIENT_MESSAGE)
        return;
    const auto* message = reinterpret_cast<const xcb_client_message_event_t*>(event);
    if (message->format != 8 || (message->type != beginAtom && message->type != moreAtom))
        return;
    // A new beginning drops a text whose end never came.
    if (message->type == beginAtom)
        partial.clear();
    // A message ends with its NUL, in its last piece.
    const char* data = reinterpret_cast<const char*>(message->data.data8);
    // 20 means that the piece holds no NUL and more follows. A text of 45 bytes gives 20, 20 and 5
    // and is complete with the third; one of exactly 20 needs a second piece holding just the NUL,
    // which counts 0.
    const int length = int(strnlen(data, 20));
    partial.append(data, length);
    if (length < 20) {
        complete.append(partial);
        partial.clear();
    }
}

QList<QByteArray> StartupNotificationMonitor::messages()
{
    if (!xcb)
        return {};
    // Polling does not block: only what has already arrived is taken.
    while (xcb_generic_event_t* event = xcb_poll_for_event(xcb)) {
        take(event);
        std::free(event);
    }
    return complete;
}

void StartupNotificationMonitor::send(const QByteArray& message)
{
    if (!xcb)
        return;
    // The closing NUL is sent along. A text of 45 bytes makes 46, sent from offsets 0, 20 and 40,
    // with 6 bytes in the last piece and zeros after them.
    const int length = message.size() + 1;
    for (int sent = 0; sent < length; sent += 20) {
        xcb_client_message_event_t event;
        std::memset(&event, 0, sizeof event);
        event.response_type = XCB_CLIENT_MESSAGE;
        event.format = 8;
        event.window = window;
        event.type = sent == 0 ? beginAtom : moreAtom;
        std::memcpy(event.data.data8, message.constData() + sent, size_t(std::min(20, length - sent)));
        // Every client that selected property changes on the root window gets the event, this
        // connection included, so messages() also shows what was sent here.
        xcb_send_event(xcb, 0, root, XCB_EVENT_MASK_PROPERTY_CHANGE, reinterpret_cast<const char*>(&event));
    }
    xcb_flush(xcb);
}

quint32 StartupNotificationMonitor::serverTime()
{
    if (!xcb)
        return 0;
    // A property change is stamped with the server's time.
    xcb_change_property(xcb, XCB_PROP_MODE_APPEND, window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8, 0, nullptr);
    // Appending no bytes leaves the property as it is but still raises the event. The request has
    // to be flushed out, or the wait below could block for good.
    xcb_flush(xcb);
    for (;;) {
        xcb_generic_event_t* event = xcb_wait_for_event(xcb);
        // Null means that the connection broke.
        if (!event)
            return 0;
        const uint8_t type = event->response_type & 0x7f;
        if (type == XCB_PROPERTY_NOTIFY) {
            const auto* notify = reinterpret_cast<xcb_property_notify_event_t*>(event);
            // Property changes of the root window arrive here as well; only the one on our own
            // window answers this request.
            if (notify->window == window) {
                const quint32 time = notify->time;
                std::free(event);
                return time;
            }
        }
        // A message that came meanwhile is kept.
        take(event);
        std::free(event);
    }
}

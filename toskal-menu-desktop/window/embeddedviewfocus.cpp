#include "embeddedviewfocus.h"

#include "windowactivation.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QMenuBar>
#include <QWidget>
#include <QWindow>
#include <qpa/qplatformnativeinterface.h>

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>

EmbeddedViewFocus::EmbeddedViewFocus(QWidget* topLevel, QWindow* embedded)
    : QObject(topLevel)
    , topLevel(topLevel)
    , embedded(embedded)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return;
    connect(qApp, &QGuiApplication::focusWindowChanged, this, &EmbeddedViewFocus::scheduleHandOver);
    qApp->installNativeEventFilter(this);
    embedded->installEventFilter(this);
}

EmbeddedViewFocus::~EmbeddedViewFocus()
{
    qApp->removeNativeEventFilter(this);
}

// The top-level's own focus-in: the toolkit may already count the window as
// focused when the window manager hands it the input focus, and then tells of
// no change.
bool EmbeddedViewFocus::nativeEventFilter(const QByteArray& eventType, void* message, long*)
{
    if (eventType != "xcb_generic_event_t")
        return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    if ((event->response_type & 0x7f) != XCB_FOCUS_IN)
        return false;
    const auto* focusIn = static_cast<const xcb_focus_in_event_t*>(message);
    const QWindow* handle = topLevel->windowHandle();
    if (handle && focusIn->event == xcb_window_t(handle->winId()) &&
        focusIn->detail != XCB_NOTIFY_DETAIL_POINTER && focusIn->detail != XCB_NOTIFY_DETAIL_INFERIOR)
        scheduleHandOver();
    return false;
}

bool EmbeddedViewFocus::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != embedded || (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease))
        return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    const bool alt = key->key() == Qt::Key_Alt || key->key() == Qt::Key_Meta;
    if (event->type() == QEvent::KeyPress) {
        // Each press decides anew: Alt then F clears the flag at F, so releasing Alt opens
        // nothing; Shift held before Alt fails the modifier test.
        altAlone = alt && key->modifiers() == Qt::AltModifier;
    } else if (alt && altAlone) {
        altAlone = false;
        openMenuBar();
    }
    // The keys are only watched, so the scene still receives them.
    return false;
}

void EmbeddedViewFocus::openMenuBar()
{
    auto* menuBar = topLevel->findChild<QMenuBar*>(QString(), Qt::FindDirectChildrenOnly);
    if (!menuBar || !menuBar->isVisible() || menuBar->actions().isEmpty())
        return;
    for (QAction* action : menuBar->actions()) {
        if (action->isVisible() && action->isEnabled()) {
            menuBar->setActiveAction(action);
            return;
        }
    }
}

void EmbeddedViewFocus::scheduleHandOver()
{
    // After the toolkit has finished the focus change it is telling about.
    QMetaObject::invokeMethod(this, &EmbeddedViewFocus::handOver, Qt::QueuedConnection);
}

void EmbeddedViewFocus::handOver()
{
    QWindow* handle = topLevel->windowHandle();
    // Only the top-level itself hands over: a menu or dialog of the window
    // keeps the keyboard while it is open.
    if (!embedded || !handle || !embedded->isVisible() || QGuiApplication::focusWindow() != handle)
        return;
    if (handOverNow(xcb_window_t(handle->winId()), xcb_window_t(embedded->winId())))
        return;
    WindowActivation::useCurrentDisplayTime();
    embedded->requestActivate();
}

// Dated by the X server itself when it carries the request out. A time read
// from the server a moment before is not enough: the window manager may give
// the top-level the focus once more in between, and the server then drops a
// focus change dated before that one; the keyboard stays on the window around
// the scene. The server is held for the moment between the look and the
// change: the focus moves only while it is on the top-level, and never from
// a window the person went to meanwhile. Elsewhere, the top-level's next
// focus-in hands over again.
bool EmbeddedViewFocus::handOverNow(std::uint32_t topLevelWindow, std::uint32_t embeddedWindow)
{
    QPlatformNativeInterface* native = QGuiApplication::platformNativeInterface();
    auto* connection =
        native ? static_cast<xcb_connection_t*>(native->nativeResourceForIntegration("connection")) : nullptr;
    if (!connection)
        return false;
    xcb_grab_server(connection);
    const std::unique_ptr<xcb_get_input_focus_reply_t, decltype(&std::free)> focus(
        xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr), &std::free);
    if (focus && focus->focus == topLevelWindow)
        xcb_set_input_focus(connection, XCB_INPUT_FOCUS_PARENT, embeddedWindow, XCB_CURRENT_TIME);
    xcb_ungrab_server(connection);
    xcb_flush(connection);
    return true;
}

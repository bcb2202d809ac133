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

EmbeddedViewFocus::EmbeddedViewFocus(QWidget* topLevel, QWindow* embedded)
    : QObject(topLevel)
    , topLevel(topLevel)
    , embedded(embedded)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return;
    connect(qApp, &QGuiApplication::focusWindowChanged, this, &EmbeddedViewFocus::scheduleHandOver);
    embedded->installEventFilter(this);
}

bool EmbeddedViewFocus::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != embedded || (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease))
        return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    const bool alt = key->key() == Qt::Key_Alt || key->key() == Qt::Key_Meta;
    if (event->type() == QEvent::KeyPress) {
        altAlone = alt && key->modifiers() == Qt::AltModifier;
    } else if (alt && altAlone) {
        altAlone = false;
        openMenuBar();
    }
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
    if (handOverNow(xcb_window_t(embedded->winId())))
        return;
    WindowActivation::useCurrentDisplayTime();
    embedded->requestActivate();
}

// Dated by the X server itself when it carries the request out. A time read
// from the server a moment before is not enough: the window manager may give
// the top-level the focus once more in between, without a change to be seen,
// and the server then drops a focus change dated before that one; the
// keyboard stays on the window around the scene.
bool EmbeddedViewFocus::handOverNow(std::uint32_t embeddedWindow)
{
    QPlatformNativeInterface* native = QGuiApplication::platformNativeInterface();
    auto* connection =
        native ? static_cast<xcb_connection_t*>(native->nativeResourceForIntegration("connection")) : nullptr;
    if (!connection)
        return false;
    xcb_set_input_focus(connection, XCB_INPUT_FOCUS_PARENT, embeddedWindow, XCB_CURRENT_TIME);
    xcb_flush(connection);
    return true;
}

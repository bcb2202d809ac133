#include "embeddedviewexposer.h"

#include <QEvent>
#include <QGuiApplication>
#include <QWidget>
#include <QWindow>
#include <qpa/qplatformwindow.h>
#include <qpa/qwindowsysteminterface.h>

EmbeddedViewExposer::EmbeddedViewExposer(QWidget* topLevel, QWindow* embedded)
    : QObject(topLevel)
    , topLevel(topLevel)
    , embedded(embedded)
{
    // Other platforms expose embedded windows themselves.
    if (!QGuiApplication::platformName().startsWith(QLatin1String("wayland")))
        return;
    topLevel->installEventFilter(this);
    if (QWindow* handle = topLevel->windowHandle())
        handle->installEventFilter(this);
    embedded->installEventFilter(this);
}

bool EmbeddedViewExposer::eventFilter(QObject* watched, QEvent* event)
{
    // The top-level's native window exists from its first show on.
    if (watched == topLevel && event->type() == QEvent::Show) {
        if (QWindow* handle = topLevel->windowHandle())
            handle->installEventFilter(this);
    }
    // Shown again, the top-level is exposed before the view inside it is
    // visible again: looked at once both are done.
    const bool topLevelExposed = watched == topLevel->windowHandle() && event->type() == QEvent::Expose;
    const bool viewShown = watched == embedded && event->type() == QEvent::Show && !renewing;
    if (watched == embedded && event->type() == QEvent::Hide && !renewing)
        hiddenSinceDrawn = true;
    if (topLevelExposed || viewShown)
        QMetaObject::invokeMethod(this, &EmbeddedViewExposer::exposeIfForgotten, Qt::QueuedConnection);
    return false;
}

void EmbeddedViewExposer::exposeIfForgotten()
{
    QWindow* handle = topLevel->windowHandle();
    if (!embedded || !handle || !handle->isExposed() || !embedded->isVisible() || embedded->isExposed())
        return;
    if (embedded->handle() && embedded->handle()->isExposed()) {
        // The view's surface is in place; only the event is missing.
        QWindowSystemInterface::handleExposeEvent(embedded, QRect(QPoint(), embedded->size()));
        return;
    }
    // After a hide the plug-in does not give the view a new surface in the
    // top-level's new one; shown again, it makes one and exposes it. Only
    // then: a view that is merely waiting for the compositor to take its last
    // frame is not exposed either, and must keep its surface.
    if (!hiddenSinceDrawn)
        return;
    hiddenSinceDrawn = false;
    renewing = true;
    embedded->hide();
    embedded->show();
    renewing = false;
}

#include "embeddedviewfocus.h"

#include "windowactivation.h"

#include <QGuiApplication>
#include <QWidget>
#include <QWindow>

EmbeddedViewFocus::EmbeddedViewFocus(QWidget* topLevel, QWindow* embedded)
    : QObject(topLevel)
    , topLevel(topLevel)
    , embedded(embedded)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return;
    connect(qGuiApp, &QGuiApplication::focusWindowChanged, this, &EmbeddedViewFocus::onFocusWindowChanged);
}

void EmbeddedViewFocus::onFocusWindowChanged(QWindow* focus)
{
    // Only the top-level itself hands over: a menu or dialog of the window
    // keeps the keyboard while it is open.
    if (!focus || focus != topLevel->windowHandle())
        return;
    // After the toolkit has finished the activation it is telling about.
    QMetaObject::invokeMethod(this, &EmbeddedViewFocus::giveFocus, Qt::QueuedConnection);
}

void EmbeddedViewFocus::giveFocus()
{
    QWindow* handle = topLevel->windowHandle();
    if (!embedded || !embedded->isVisible() || !handle || QGuiApplication::focusWindow() != handle)
        return;
    WindowActivation::useCurrentDisplayTime();
    embedded->requestActivate();
}

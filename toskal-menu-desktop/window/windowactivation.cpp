#include "windowactivation.h"

#include "windowmanageractivation.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <qpa/qplatformnativeinterface.h>

#include <cstdint>

namespace WindowActivation
{

// The X11 platform plug-in's own user time: the time its window manager
// and focus requests carry.
void useCurrentDisplayTime()
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return;
    QPlatformNativeInterface* native = QGuiApplication::platformNativeInterface();
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!native || !screen)
        return;
    const auto now = static_cast<std::uint32_t>(
        reinterpret_cast<quintptr>(native->nativeResourceForScreen("gettimestamp", screen)));
    using SetAppTime = void (*)(QScreen*, std::uint32_t);
    const auto setAppTime = reinterpret_cast<SetAppTime>(
        reinterpret_cast<void*>(native->nativeResourceFunctionForScreen("setapptime")));
    if (now && setAppTime)
        setAppTime(screen, now);
}

void bringToFront(QWidget* window)
{
    // Asking would only log that it cannot be done.
    if (comesBackOnlyAsANewWindow())
        return;
    useCurrentDisplayTime();
    activate(window);
    // After the activation, which dates the window's last use now: a raise
    // before it is a program pushing an idle window in front, which GNOME
    // Shell refuses, marking the window as asking for attention instead
    // (and posting "“Toskal - QV” is ready").
    window->raise();
}

void activate(QWidget* window)
{
    // The window manager takes an activated window out of the minimised
    // state: it is asked even where the toolkit would only give the focus.
    if (WindowManagerActivation::toolkitWouldSkipTheWindowManager(window) &&
        WindowManagerActivation::request(window))
        return;
    window->activateWindow();
}

bool comesBackOnlyAsANewWindow()
{
    return QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

bool needsShowingAnew(const QWidget* window)
{
    return comesBackOnlyAsANewWindow() && window->isVisible() &&
           (window->isMinimized() || !window->isActiveWindow());
}

} // namespace WindowActivation

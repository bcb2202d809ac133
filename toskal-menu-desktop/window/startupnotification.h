#ifndef STARTUPNOTIFICATION_H
#define STARTUPNOTIFICATION_H

#include <QString>

class QWidget;

// The X11 desktops' startup notification, for a launch that another start
// handed to the running instance: the launcher shows a busy cursor (or a
// busy entry in its task bar) until the launched program says that its
// launch is complete, which the toolkit does only when it maps a new window.
namespace StartupNotification
{

// Whether the program runs on X11, where launches are notified this way.
bool isUsed();

// Brings window to the front in the name of the launch with startupId: the
// launch is named on the window (_NET_STARTUP_ID, which tells the window
// manager the launch's workspace and time) and the raise and activation
// carry the launch's time (the current time where the id carries none).
void bringToFront(QWidget* window, const QString& startupId);

// Tells the desktop that the launch with startupId is complete ("remove:"),
// so that the launcher's busy cursor ends. Nothing off X11 or for an empty
// id.
void complete(const QString& startupId);

} // namespace StartupNotification

#endif // STARTUPNOTIFICATION_H

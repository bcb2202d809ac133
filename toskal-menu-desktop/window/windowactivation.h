#ifndef WINDOWACTIVATION_H
#define WINDOWACTIVATION_H

class QWidget;

// Brings a top-level window to the front at the user's request, minimised or
// not. On X11 the request carries the display's current time: a request
// made for a click elsewhere (a notification, another start of the program)
// would otherwise carry the time of this program's last event, and a window
// manager that prevents focus stealing refuses such an old request, leaving
// a minimised window minimised.
namespace WindowActivation
{

void bringToFront(QWidget* window);

// Activates window, minimised or not: by the toolkit, or by a request to the
// window manager where the toolkit would not ask it (see
// WindowManagerActivation).
void activate(QWidget* window);

// Whether the window system lets the program neither raise nor activate its
// windows, nor learn or undo that the compositor minimised one: Wayland,
// without an activation token the toolkit could pass on. A window that is to
// come to the front there is shown anew: a new top-level, which the
// compositor maps un-minimised and in front.
bool comesBackOnlyAsANewWindow();

// Whether window must be shown anew to come to the front (see above): it is
// on such a window system, shown, and not the active window or minimised.
bool needsShowingAnew(const QWidget* window);

// Makes the display's current time the time of this program's next window
// manager and focus requests (X11 only; nothing elsewhere). The X server
// ignores a focus change dated before the last one it made.
void useCurrentDisplayTime();

} // namespace WindowActivation

#endif // WINDOWACTIVATION_H

#ifndef WINDOWMANAGERACTIVATION_H
#define WINDOWMANAGERACTIVATION_H

class QWidget;

// Asks an X11 window manager to activate a top-level window, which also
// takes it out of the minimised state and gives it the keyboard.
//
// The toolkit asks the window manager only while its own focus is outside
// the window; while it believes the focus is inside (on the embedded scene's
// window), it gives the input focus itself. That belief lags behind the
// desktop: for a moment after the window manager minimised the window, or
// for as long as a shell that held the keyboard (GNOME's overview) left the
// focus where it was. The window then gets the keys but stays minimised.
namespace WindowManagerActivation
{

// Whether the toolkit would give the focus itself instead of asking the
// window manager (see above).
bool toolkitWouldSkipTheWindowManager(const QWidget* window);

// Sends the window manager the request to activate window, dated with the
// time of this program's next requests (see
// WindowActivation::useCurrentDisplayTime). False where it cannot be asked
// so (not X11, or a window manager without that request).
bool request(QWidget* window);

} // namespace WindowManagerActivation

#endif // WINDOWMANAGERACTIVATION_H

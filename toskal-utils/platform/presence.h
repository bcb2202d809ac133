#ifndef PLATFORM_PRESENCE_H
#define PLATFORM_PRESENCE_H

class QWindow;

// How the desktop presents the program and stacks its windows.
namespace platform
{

// Gives the program its own entry among the running applications of the
// desktop, with its windows and a menu bar. Here every program with a window
// has one already, so this changes nothing.
void showAsForegroundApplication();

// Keeps window in front of the desktop's own bars (a dock, a global menu
// bar). This desktop has none whose level a window would have to clear, and
// stacking is the window manager's business: this changes nothing and
// answers false.
bool raiseAboveDesktopBars(QWindow* window);

} // namespace platform

#endif // PLATFORM_PRESENCE_H

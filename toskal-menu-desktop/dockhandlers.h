#ifndef DOCKHANDLERS_H
#define DOCKHANDLERS_H

// Grafts the reopen and terminate handlers onto the application delegate, so a
// click on the dock icon shows the window and a system quit request runs the
// application's own orderly exit. Returns false when no delegate exists.
bool setupDockClickHandler();

#endif // DOCKHANDLERS_H

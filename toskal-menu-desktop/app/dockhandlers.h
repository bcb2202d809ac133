#ifndef DOCKHANDLERS_H
#define DOCKHANDLERS_H

// Sets the application's answers to the desktop session's reopen and
// terminate requests, so a click on the dock icon (here: another start of the
// program) shows the window and a system quit request runs the application's
// own orderly exit. Returns false when the application answers nothing.
bool setupDockClickHandler();

// The answer to a reopen request: shows the window. The desktop does no
// reopen handling of its own.
void dockClickHandler();
// The answer to a terminate request: runs the application's own exit. The
// desktop's own termination does not happen; the event loop ends the program.
void dockQuitHandler();

#endif // DOCKHANDLERS_H

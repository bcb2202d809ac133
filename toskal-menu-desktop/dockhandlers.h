#ifndef DOCKHANDLERS_H
#define DOCKHANDLERS_H

#include "platform/application.h"

// Grafts the reopen and terminate handlers onto the application delegate, so a
// click on the dock icon shows the window and a system quit request runs the
// application's own orderly exit. Returns false when no delegate exists.
bool setupDockClickHandler();

// The delegate's reopen method: shows the window; answers false, so the
// system does no reopen handling of its own.
bool dockClickHandler(platform::Id self, platform::Selector selector, ...);
// The delegate's terminate method: runs the application's own exit and
// cancels the system's termination, so the event loop ends the program.
platform::TerminateReply dockQuitHandler(platform::Id self, platform::Selector selector, ...);

#endif // DOCKHANDLERS_H

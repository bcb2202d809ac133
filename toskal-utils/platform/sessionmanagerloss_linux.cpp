// The protocol library's headers define Bool, Status, True and False as
// macros: kept apart from the rest of the session's code.
#include "session.h"

#include <QCoreApplication>
#include <QDebug>

#include <X11/ICE/ICElib.h>

#include <dlfcn.h>

#include <atomic>
#include <cstdio>

namespace platform
{

namespace
{

std::atomic<bool> lossNoted{false};

// Returning marks the connection as broken; the toolkit's session management
// then closes it and goes on without a session manager.
void noteBrokenConnection(IceConn)
{
    if (lossNoted.exchange(true))
        return;
    // While the application object is being destroyed the log handler's
    // relay may no longer be reached: standard error then.
    if (QCoreApplication::instance() && !QCoreApplication::closingDown())
        qInfo() << "The connection to the session manager is broken; Toskal goes on without it";
    else
        std::fputs("The connection to the session manager is broken at the end\n", stderr);
}

} // namespace

void Session::outliveTheSessionManager()
{
    // Only the X11 plug-in talks to a session manager, and it brings the
    // protocol library with it; elsewhere there is no connection to lose,
    // and the library is not loaded only to set a handler.
    void* library = dlopen("libICE.so.6", RTLD_NOW | RTLD_NOLOAD);
    if (!library)
        return;
    using SetHandler = IceIOErrorHandler (*)(IceIOErrorHandler);
    if (auto setHandler = reinterpret_cast<SetHandler>(dlsym(library, "IceSetIOErrorHandler")))
        setHandler(&noteBrokenConnection);
    // The reference taken by the look-up; the plug-in keeps the library.
    dlclose(library);
}

} // namespace platform

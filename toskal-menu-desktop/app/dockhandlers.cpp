/*
 * Connects the desktop session's reopen and terminate requests to the main window.
 * setupDockClickHandler() first has the session listen under the run guard's key, then installs
 * one handler for each request. The handlers run later, look the window up through the shared
 * mainWindow pointer and leave it at a debug line while that is null. Registration outcomes go to
 * standard output instead.
 */
#include "dockhandlers.h"

#include "globalsettings.h"
#include "mainwindow.h"
#include "platform/session.h"

#include <QDebug>

#include <cstdio>

namespace
{

void print(const char* text)
{
    if (!text)
        return;
    std::fputs(text, stdout);
    std::fflush(stdout);
}

struct RegistrationLines {
    const char* replaced;
    const char* notReplaced;
    const char* added;
    const char* notAdded;
};

// Sets handler for request, replacing the one the session held, and prints
// what happened.
void install(platform::Session* session, platform::Session::Request request,
             platform::Session::Handler handler, const RegistrationLines& lines)
{
    // Asked before setHandler() runs, because afterwards a replacement could no longer be told
    // from a first registration.
    if (session->hasHandler(request))
        print(session->setHandler(request, std::move(handler)) ? lines.replaced : lines.notReplaced);
    else
        print(session->setHandler(request, std::move(handler)) ? lines.added : lines.notAdded);
}

} // namespace

void dockClickHandler()
{
    qDebug() << "Pressed on dock icon, app should expand now";
    MainWindow* window = mainWindow.load();
    if (!window)
        return;
    // Another start hands on what its launcher gave it.
    platform::Session* session = platform::Session::instance();
    if (session && !session->reopenActivation().isEmpty())
        window->showWindowFor(session->reopenActivation());
    else
        window->showWindow();
}

void dockQuitHandler()
{
    qDebug() << "Quit pressed from dock icon, app should quit now";
    if (MainWindow* window = mainWindow.load())
        window->exitApp();
}

bool setupDockClickHandler()
{
    platform::Session* session = platform::Session::instance();
    if (!session)
        return false;
    // Another launch of the application while it runs is this desktop's
    // click on the dock icon.
    session->listenForReopen(GS::instance()->runGuardKey);

    install(session, platform::Session::Request::Reopen, dockClickHandler,
            {"Registered dock click handler (replaced original method)\n",
             "Failed to replace method for dock click handler\n", "Registered dock click handler\n",
             "Failed to register dock click handler\n"});
    // The null entry keeps a successful first registration silent, since print() skips null; the
    // other three outcomes are printed.
    install(session, platform::Session::Request::Terminate, dockQuitHandler,
            {"Registered dock quit handler (replaced original method)\n",
             "Failed to replace method for dock quit handler\n", nullptr,
             "Failed to register dock quit handler\n"});

    // The result is the session's own state, not the outcome of the two registrations: a failed
    // install() only prints its line.
    return session->isAnswering();
}

/*
 * Puts two plain functions in place as the reopen and terminate methods of the application
 * delegate's class, replacing a method the class already has and adding one otherwise. Both
 * handlers look up the window through the shared mainWindow pointer when they are called, so while
 * it is null they only log and give their fixed answer.
 */
#include "dockhandlers.h"

#include "globalsettings.h"
#include "mainwindow.h"

#include <QDebug>

#include <cstdio>

namespace
{

// In Objective-C type encoding: returns a bool (B), takes the object (@) and the selector (:).
constexpr char methodTypes[] = "B@:";

void print(const char* text)
{
    // Flushed at once, since standard output may be buffered when it goes to a pipe or a file.
    std::fputs(text, stdout);
    std::fflush(stdout);
}

} // namespace

bool dockClickHandler(platform::Id, platform::Selector, ...)
{
    qDebug() << "Pressed on dock icon, app should expand now";
    // Loaded once, so the null check and the call use the same pointer even if another thread
    // changes mainWindow in between.
    if (MainWindow* window = mainWindow.load())
        window->showWindow();
    return false;
}

platform::TerminateReply dockQuitHandler(platform::Id, platform::Selector, ...)
{
    qDebug() << "Quit pressed from dock icon, app should quit now";
    if (MainWindow* window = mainWindow.load())
        window->exitApp();
    return platform::TerminateCancel;
}

bool setupDockClickHandler()
{
    platform::Application* application = platform::Application::shared();
    if (!application)
        return false;
    // Another launch of the application while it runs is this desktop's
    // click on the dock icon.
    application->listenForReopen(GS::instance()->runGuardKey);

    platform::RuntimeClass* delegateClass = platform::classOf(application->delegate());

    const platform::MethodImp clickImp = platform::toMethodImp(&dockClickHandler);
    if (platform::classGetInstanceMethod(delegateClass, platform::reopenSelector)) {
        if (platform::classReplaceMethod(delegateClass, platform::reopenSelector, clickImp, methodTypes))
            print("Registered dock click handler (replaced original method)\n");
        else
            print("Failed to replace method for dock click handler\n");
    } else {
        if (platform::classAddMethod(delegateClass, platform::reopenSelector, clickImp, methodTypes))
            print("Registered dock click handler\n");
        else
            print("Failed to register dock click handler\n");
    }

    const platform::MethodImp quitImp = platform::toMethodImp(&dockQuitHandler);
    if (platform::classGetInstanceMethod(delegateClass, platform::terminateSelector)) {
        if (platform::classReplaceMethod(delegateClass, platform::terminateSelector, quitImp, methodTypes))
            print("Registered dock quit handler (replaced original method)\n");
        else
            print("Failed to replace method for dock quit handler\n");
    } else if (!platform::classAddMethod(delegateClass, platform::terminateSelector, quitImp, methodTypes)) {
        print("Failed to register dock quit handler\n");
    }

    // A replacement or addition that failed shows only in the printed text, not in this result.
    return delegateClass != nullptr;
}

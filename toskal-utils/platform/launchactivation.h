#ifndef PLATFORM_LAUNCHACTIVATION_H
#define PLATFORM_LAUNCHACTIVATION_H

#include <QString>

namespace platform
{

// What a launcher hands to the start it makes, so that the window the start
// brings up may come to the front in the launcher's name: the compositor's
// activation token (Wayland's xdg-activation) and the startup notification's
// id (X11; its "_TIME<n>" suffix is the time of the person's click). A start
// that finds the program running hands both on to the running instance.
struct LaunchActivation {
    QString activationToken;
    QString startupId;

    bool isEmpty() const { return activationToken.isEmpty() && startupId.isEmpty(); }

    // What the launcher put in this process's environment
    // (XDG_ACTIVATION_TOKEN, DESKTOP_STARTUP_ID). Read before the GUI
    // application object is made: the toolkit's X11 plug-in takes the
    // startup id out of the environment.
    static LaunchActivation fromEnvironment();

    // The launcher's time in a startup id's "_TIME<n>" suffix, 0 where it
    // has none.
    static quint32 startupTime(const QString& startupId);
};

} // namespace platform

#endif // PLATFORM_LAUNCHACTIVATION_H

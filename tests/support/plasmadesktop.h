#ifndef PLASMADESKTOP_H
#define PLASMADESKTOP_H

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

class QDBusConnection;

// What a running Plasma session (see PlasmaSession) shows of itself to the
// programs in it, read and driven the way its own parts do it.
namespace PlasmaDesktop
{

// The session manager's address (SESSION_MANAGER) the session hands its
// programs, read from the shell's environment; empty while there is none.
QString sessionManagerAddress(const QDBusConnection& bus);

// Logs out without asking, as the logout screen does once the person
// confirmed; true when the session took the request.
bool logOut(const QDBusConnection& bus);

// Whether the session's manager or its shell still run.
bool isRunning(const QDBusConnection& bus);

// The applications (desktop entry names) whose notifications the shell's
// notification service has filed under them: the ones listed in the
// notification settings, where the person sets each one's behaviour.
QStringList notificationApplications(const QProcessEnvironment& environment);

} // namespace PlasmaDesktop

#endif // PLASMADESKTOP_H

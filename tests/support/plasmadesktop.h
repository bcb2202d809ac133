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

// Writes a setting of the session's KDE configuration (file, group, key)
// and sends the change notice its settings pages send, which the session's
// services that watch that setting follow at once.
bool changeSetting(const QDBusConnection& bus, const QProcessEnvironment& environment, const QString& file,
                   const QString& group, const QString& key, const QString& value);

// Forces the font resolution (dpi; 0 for none) as the font settings page
// does: its setting with the change notice, and the X resource Xft.dpi,
// which programs started from then on read.
bool setFontResolution(const QDBusConnection& bus, const QProcessEnvironment& environment, int dpi);

// The applications (desktop entry names) whose notifications the shell's
// notification service has filed under them: the ones listed in the
// notification settings, where the person sets each one's behaviour.
QStringList notificationApplications(const QProcessEnvironment& environment);

} // namespace PlasmaDesktop

#endif // PLASMADESKTOP_H

#ifndef SESSIONBUS_H
#define SESSIONBUS_H

#include <QDBusConnection>
#include <QProcessEnvironment>
#include <QString>

#include <sys/types.h>

// A private D-Bus session bus for one test: its own dbus-daemon, ended with
// the test. Without a service folder there is no service activation (nothing
// answers unless the test itself or the program under test owns the name);
// with one, the bus starts the services described there. connection() is this
// process's own connection to it, for the desktop services a test plays.
class SessionBus
{
public:
    explicit SessionBus(const QString& serviceFolder = QString());
    ~SessionBus();

    SessionBus(const SessionBus&) = delete;
    SessionBus& operator=(const SessionBus&) = delete;

    bool isRunning() const { return daemonPid > 0 && !busAddress.isEmpty(); }
    QString errorString() const { return error; }
    QString address() const { return busAddress; }

    QDBusConnection connection() const;
    // base with DBUS_SESSION_BUS_ADDRESS pointing here.
    QProcessEnvironment
    environment(QProcessEnvironment base = QProcessEnvironment::systemEnvironment()) const;

    // Whether some program owns name on the bus now.
    bool hasOwner(const QString& name) const;

    // Freezes the daemon (SIGSTOP): connections are accepted by the system
    // and never answered, as a bus that hangs does. thaw() lets it go on.
    bool freeze();
    bool thaw();
    // Ends the daemon and starts a new one at the same address, as a
    // session whose bus was restarted; connection() then leads to the new
    // one (copies made before lead nowhere).
    bool restart();

private:
    bool startDaemon();

    pid_t daemonPid = -1;
    QString busAddress;
    QString connectionName;
    QString configPath;
    QString socketPath;
    int daemonStarts = 0;
    QString error;
};

#endif // SESSIONBUS_H

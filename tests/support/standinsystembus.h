#ifndef STANDINSYSTEMBUS_H
#define STANDINSYSTEMBUS_H

#include <QProcessEnvironment>
#include <QString>

#include <sys/types.h>

// A system bus of the test's own for the desktops' programs that insist on
// one: a dbus-daemon where nothing runs and nothing is activated, so the
// machine's services (log-in manager, USB protection, network) are never
// reached. Ended with the test.
class StandInSystemBus
{
public:
    StandInSystemBus();
    ~StandInSystemBus();

    StandInSystemBus(const StandInSystemBus&) = delete;
    StandInSystemBus& operator=(const StandInSystemBus&) = delete;

    bool isRunning() const { return daemonPid > 0 && !busAddress.isEmpty(); }
    QString errorString() const { return error; }
    QString address() const { return busAddress; }

    // base with DBUS_SYSTEM_BUS_ADDRESS pointing here.
    QProcessEnvironment environment(QProcessEnvironment base) const;

private:
    pid_t daemonPid = -1;
    QString busAddress;
    QString configPath;
    QString error;
};

#endif // STANDINSYSTEMBUS_H

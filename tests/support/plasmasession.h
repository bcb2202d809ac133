#ifndef PLASMASESSION_H
#define PLASMASESSION_H

#include "sessionbus.h"
#include "standinsystembus.h"
#include "xvfbsession.h"

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <memory>
#include <sys/types.h>

// A whole Plasma session on X11 for one test, as startplasma-x11 brings it
// up on a virtual X display: the session manager, KWin, the shell with its
// panel, tray and notification service, and the KDE services the bus starts
// on demand (the machine's installed ones, as in a real session), on a
// private session bus and a stand-in system bus.
class PlasmaSession
{
public:
    explicit PlasmaSession(const QProcessEnvironment& base = QProcessEnvironment::systemEnvironment());
    ~PlasmaSession();

    PlasmaSession(const PlasmaSession&) = delete;
    PlasmaSession& operator=(const PlasmaSession&) = delete;

    // The shell runs with its tray and notification service (see
    // errorString()).
    bool isReady() const { return ready; }
    QString errorString() const { return error; }

    QProcessEnvironment environment() const;
    const SessionBus& bus() const { return *sessionBus; }
    const XvfbSession& display() const { return *x11; }

    // The status notifier items registered with the session's tray.
    QStringList trayItems() const;
    // The tray's item whose title is title, or empty while there is none.
    QString trayItemTitled(const QString& title) const;

    static QStringList missingPrograms();

private:
    bool hostsTheTray() const;
    static void endLeftBehind(const QByteArray& busEntry);

    QProcessEnvironment base;
    std::unique_ptr<StandInSystemBus> systemBus;
    std::unique_ptr<SessionBus> sessionBus;
    std::unique_ptr<XvfbSession> x11;
    pid_t startPid = -1;
    bool ready = false;
    QString error;
};

#endif // PLASMASESSION_H

#ifndef GNOMESHELLSESSION_H
#define GNOMESHELLSESSION_H

#include "sessionbus.h"
#include "standinsystembus.h"
#include "xvfbsession.h"

#include <QJsonValue>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>
#include <sys/types.h>

// A whole GNOME Shell for one test, as its users have it: the shell on a
// headless Wayland display of its own (a virtual monitor, software
// rendering) or as the window manager of a virtual X display, its
// notification service, the extensions a test asks for, a private session
// bus and a stand-in system bus. With a session manager (X11 or Wayland), the
// shell is started by it as a part of a session, which a test can log out
// of.
//
// The test reads the shell through its own script evaluation, opened by a
// small extension of ours: the shell's windows, its notification sources
// and its panel, as the person in front of it sees them.
//
// Settings (org.gnome.*) live in a file in the test's HOME, shared by the
// shell, the programs a test starts and setSetting().
class GnomeShellSession
{
public:
    enum Mode { HeadlessWayland, X11, X11WithSessionManager, HeadlessWaylandWithSessionManager };

    // extensions: the ones enabled besides ours (such as the AppIndicator
    // one). base is the test's environment; HOME, the XDG folders and TMPDIR
    // are the test's private ones.
    explicit GnomeShellSession(Mode mode, const QStringList& extensions = {},
                               const QProcessEnvironment& base = QProcessEnvironment::systemEnvironment());
    ~GnomeShellSession();

    GnomeShellSession(const GnomeShellSession&) = delete;
    GnomeShellSession& operator=(const GnomeShellSession&) = delete;

    // Whether the shell runs and answers (see errorString()).
    bool isReady() const { return ready; }
    QString errorString() const { return error; }
    Mode mode() const { return sessionMode; }

    // The environment a program of the session gets: its display, the
    // buses, the settings, the desktop's name.
    QProcessEnvironment environment() const;
    const SessionBus& bus() const { return *sessionBus; }
    // The virtual X display (X11 modes only).
    const XvfbSession* xDisplay() const { return x11.get(); }

    // Evaluates script in the shell; its value as JSON (JSON.stringify of
    // the result), or an undefined value when the shell refused or failed
    // (the reason in errorString()).
    QJsonValue evaluate(const QString& script);

    // Leaves the overview the shell opens at login, as the person does
    // before working in the session: while it is open the shell holds every
    // input for itself and mutter ignores the programs' requests to
    // activate a window, even a pager's. True once it is closed.
    bool leaveOverview();

    // gsettings set schema key value, on the session's settings.
    bool setSetting(const QString& schema, const QString& key, const QString& value) const;

    // The windows the shell manages whose title is title: for each, whether
    // it is minimised ("minimized"), shown ("shown"), has the focus
    // ("focused"), its application's id ("app"), its frame ("width",
    // "height"). Empty when there is none.
    QJsonValue window(const QString& title);
    // Whether the window titled title has the keyboard focus.
    bool isFocused(const QString& title);
    // Closes the window titled title as its title bar's button does (with
    // the time of the click), or minimises it; false where there is none.
    bool putAway(const QString& title, bool close);

    // Asks the session manager to log out without asking anybody (modes with
    // a session manager); true when it took the request.
    bool logOut() const;
    // Whether the session manager (or, without one, the shell) still runs.
    bool isRunning() const;
    // The session manager's ICE socket, for SESSION_MANAGER (empty without).
    QString sessionManagerAddress() const;

    static QStringList missingPrograms(Mode mode);
    // The end of what the shell (or the session manager) printed.
    QString logTail() const;

private:
    pid_t spawnLogged(const QByteArray& program, const QList<QByteArray>& arguments,
                      const QProcessEnvironment& environment) const;
    QString logPath() const;
    bool writeTestExtension() const;
    bool writeSessionFiles() const;
    bool waitUntilReady();

    Mode sessionMode;
    QProcessEnvironment base;
    std::unique_ptr<StandInSystemBus> systemBus;
    std::unique_ptr<QTemporaryDir> services;
    std::unique_ptr<SessionBus> sessionBus;
    std::unique_ptr<XvfbSession> x11;
    QString waylandDisplay;
    mutable pid_t mainPid = -1; // -1 once it ended (and was reaped)
    bool ready = false;
    QString error;
};

#endif // GNOMESHELLSESSION_H

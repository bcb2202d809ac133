#ifndef XVFBSESSION_H
#define XVFBSESSION_H

#include <QByteArray>
#include <QList>
#include <QProcessEnvironment>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>

#include <sys/types.h>

// A private virtual X display for tests that need a real window system: an
// Xvfb server on a display number it picks itself (so parallel tests never
// collide), and optionally the XEmbed system tray "trayer", so tray icons
// have a home and notifications show as real windows. Both are stopped and
// reaped when the session ends; nothing outlives the test.
//
// Usable before any toolkit application object exists, so a test can decide
// on its window system before it creates one.
class XvfbSession
{
public:
    enum TrayMode { NoTray, WithTray };

    explicit XvfbSession(TrayMode tray = WithTray, QSize screen = QSize(1280, 800));
    ~XvfbSession();

    XvfbSession(const XvfbSession&) = delete;
    XvfbSession& operator=(const XvfbSession&) = delete;

    // False when the X server could not be started (see errorString()).
    bool isRunning() const { return xvfbPid > 0; }
    // True once a system tray manager owns the tray selection of screen 0.
    bool hasTray() const { return trayReady; }
    QString display() const { return displayName; }
    QString errorString() const { return error; }

    // base with DISPLAY pointing here, the toolkit told to use X, and no
    // session bus (a test that wants one puts its own over this).
    QProcessEnvironment
    environment(QProcessEnvironment base = QProcessEnvironment::systemEnvironment()) const;
    // Points this process at the display (before its application object is
    // made): DISPLAY, the X platform plug-in, and no session bus, so the
    // toolkit uses the XEmbed tray of this display.
    void useInThisProcess() const;

    // Runs one of the X tools (xdotool, xwininfo, ...) on this display and
    // waits for it; returns its exit code, or -1 when it did not end within
    // timeoutMs (it is then killed).
    int runTool(const QString& program, const QStringList& arguments, int timeoutMs = 30000,
                QByteArray* output = nullptr) const;

    // Starts the tray on a display that has none yet (a panel that comes up
    // after the programs of the session); true once it owns the tray.
    bool startTray();

    // Takes the tray selection of screen 0 as a tray that never embeds an
    // icon does (a panel with a broken tray); held until the session stops.
    bool startSilentTray();

    // Starts a window manager (twm), which places new windows at once and
    // iconifies the windows that ask for it; true once it manages the screen.
    bool startWindowManager();
    // Starts another window manager (a desktop's own: mutter, xfwm4,
    // openbox) with environment, which leads to this display (environment()
    // with a session bus put over it); true once it manages the
    // screen. Ended with the session.
    bool startWindowManager(const QByteArray& program, const QList<QByteArray>& arguments,
                            const QProcessEnvironment& environment);
    // The state a window manager gave the window named name: "Normal",
    // "Iconic", or empty when the window is not managed.
    QString windowState(const QString& name) const;

    void stop();
    // Sends signal to the X server alone, without waiting for it to end (as
    // a logout signals the server and the programs together); stop() reaps it.
    void signalServer(int signal) const;

    struct Window {
        quint32 id = 0;
        QString name;
        QRect geometry; // on the screen
        bool viewable = false;
    };
    // The windows directly on the screen (no window manager runs here, so
    // these are the programs' own top-level windows), in stacking order.
    QList<Window> topLevelWindows() const;
    // Asks a window to close, as a window manager's close button does.
    bool requestClose(quint32 window) const;

    static bool toolAvailable(const QString& program);
    // A session bus address that leads nowhere.
    static QString noSessionBus();

private:
    bool startServer(QSize screen);
    bool trayManagerPresent() const;
    bool windowManagerPresent() const;

    pid_t xvfbPid = -1;
    pid_t trayPid = -1;
    pid_t windowManagerPid = -1;
    // The connection that owns the tray selection for startSilentTray().
    void* silentTray = nullptr;
    bool trayReady = false;
    QString displayName;
    QString error;
};

#endif // XVFBSESSION_H

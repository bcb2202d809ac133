#ifndef WESTONSESSION_H
#define WESTONSESSION_H

#include <QProcessEnvironment>
#include <QString>

#include <sys/types.h>

// A private Wayland desktop for one test: the reference compositor on its
// headless back end (no screen, no input devices), with its desktop shell,
// listening on a socket of its own in the runtime folder. Ended with the
// test. Usable before any toolkit application object exists.
class WestonSession
{
public:
    WestonSession();
    ~WestonSession();

    WestonSession(const WestonSession&) = delete;
    WestonSession& operator=(const WestonSession&) = delete;

    bool isRunning() const { return westonPid > 0; }
    QString errorString() const { return error; }
    QString socketName() const { return socket; }

    // base with WAYLAND_DISPLAY pointing here, the toolkit told to use
    // Wayland and no X display to fall back on.
    QProcessEnvironment
    environment(QProcessEnvironment base = QProcessEnvironment::systemEnvironment()) const;
    // The same for this process, before its application object is made.
    void useInThisProcess() const;

    // The compositor's own account of what it shows, as its debug tool
    // prints it ("weston-debug scene-graph"): every view in a shown layer,
    // with its role, title and application id. A minimised window is in no
    // shown layer, so its title is missing here. Empty when the tool fails.
    QString sceneGraph() const;
    // Whether a top-level window of that title is on the screen now.
    bool showsWindow(const QString& title) const;

private:
    bool accepts() const;

    pid_t westonPid = -1;
    QString socket;
    QString error;
};

#endif // WESTONSESSION_H

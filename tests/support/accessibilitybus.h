#ifndef ACCESSIBILITYBUS_H
#define ACCESSIBILITYBUS_H

#include <QProcessEnvironment>
#include <QString>

#include <sys/types.h>

class SessionBus;

// The accessibility bus of a desktop session, as screen readers find it:
// at-spi-bus-launcher on the test's session bus (it owns org.a11y.Bus and
// starts the accessibility bus, whose registry is started on demand), ended
// with the test.
class AccessibilityBus
{
public:
    // environment: the session's (display and session bus).
    AccessibilityBus(const SessionBus& sessionBus, const QProcessEnvironment& environment);
    ~AccessibilityBus();

    AccessibilityBus(const AccessibilityBus&) = delete;
    AccessibilityBus& operator=(const AccessibilityBus&) = delete;

    bool isRunning() const { return launcherPid > 0; }
    QString errorString() const { return error; }

    // environment with the toolkit told to publish its accessibility tree
    // whatever the desktop's setting says.
    static QProcessEnvironment forApplications(QProcessEnvironment environment);

    static QString launcherPath();

private:
    pid_t launcherPid = -1;
    QString error;
};

#endif // ACCESSIBILITYBUS_H

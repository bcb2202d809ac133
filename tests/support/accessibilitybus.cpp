/*
 * Starts the launcher as a child process and blocks in the constructor until org.a11y.Bus has an
 * owner, the child ends, or 30 seconds pass. Failures are kept in error instead of being thrown,
 * so callers have to check the object after construction.
 */
#include "accessibilitybus.h"

#include "sessionbus.h"
#include "spawn.h"

#include <QDeadlineTimer>
#include <QThread>

namespace
{

constexpr int startTimeoutMs = 30000;

} // namespace

QString AccessibilityBus::launcherPath()
{
    return QStringLiteral("/usr/libexec/at-spi-bus-launcher");
}

AccessibilityBus::AccessibilityBus(const SessionBus& sessionBus, const QProcessEnvironment& environment)
{
    launcherPid = spawnChild(launcherPath().toLocal8Bit(), {"--launch-immediately"}, environment);
    if (launcherPid <= 0) {
        error = QStringLiteral("%1 could not be started").arg(launcherPath());
        return;
    }
    const QDeadlineTimer deadline(startTimeoutMs);
    while (!sessionBus.hasOwner(QStringLiteral("org.a11y.Bus"))) {
        if (childHasEnded(launcherPid)) {
            // Forgetting the pid makes isRunning() false and keeps the destructor from acting on a
            // process that is gone.
            launcherPid = -1;
            error = QStringLiteral("at-spi-bus-launcher ended at start");
            return;
        }
        if (deadline.hasExpired()) {
            endChild(launcherPid);
            error = QStringLiteral("at-spi-bus-launcher did not take org.a11y.Bus");
            return;
        }
        QThread::msleep(20);
    }
}

AccessibilityBus::~AccessibilityBus()
{
    endChild(launcherPid);
}

// The environment is taken by value, so the caller's own copy stays unchanged.
QProcessEnvironment AccessibilityBus::forApplications(QProcessEnvironment environment)
{
    environment.insert(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1"));
    environment.insert(QStringLiteral("QT_ACCESSIBILITY"), QStringLiteral("1"));
    return environment;
}

/*
 * Filters the entries of processTable() by parent pid and, for the pid lists, by name. The table
 * is requested anew on each call, so two calls can give different results.
 */
#include "childprocesses.h"

#include <QCoreApplication>
#include <QStringList>

QList<ChildProcess> childProcesses()
{
    return childProcessesOf(QCoreApplication::applicationPid());
}

QList<ChildProcess> childProcessesOf(qint64 parent)
{
    QList<ChildProcess> children;
    for (const ProcessEntry& process : processTable()) {
        if (process.parent == parent)
            children.append(process);
    }
    return children;
}

QList<qint64> childPids(const QString& name)
{
    return childPidsOf(QCoreApplication::applicationPid(), name);
}

QList<qint64> childPidsOf(qint64 parent, const QString& name)
{
    QList<qint64> pids;
    for (const ChildProcess& child : childProcessesOf(parent)) {
        // A zombie keeps its name until it is reaped, so the state has to be checked as well to
        // list just the processes that have not ended.
        if (child.name == name && child.state != 'Z')
            pids.append(child.pid);
    }
    return pids;
}

QString describeChildProcesses()
{
    QStringList parts;
    for (const ChildProcess& child : childProcesses())
        parts.append(
            QStringLiteral("%1 %2 (%3)").arg(child.pid).arg(child.name).arg(QLatin1Char(child.state)));
    return parts.join(QStringLiteral(", "));
}

#include "childprocesses.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QStringList>

QList<ChildProcess> childProcesses()
{
    return childProcessesOf(QCoreApplication::applicationPid());
}

QList<ChildProcess> childProcessesOf(qint64 parent)
{
    QList<ChildProcess> children;
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& entry : entries) {
        bool isPid = false;
        const qint64 pid = entry.toLongLong(&isPid);
        if (!isPid)
            continue;
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        // "pid (name) state ppid ...": the name may hold blanks and brackets.
        const QByteArray line = stat.readAll();
        const int open = line.indexOf('(');
        const int close = line.lastIndexOf(')');
        if (open < 0 || close < open)
            continue;
        const QList<QByteArray> rest = line.mid(close + 2).split(' ');
        if (rest.size() < 2 || rest.at(1).toLongLong() != parent)
            continue;
        ChildProcess child;
        child.pid = pid;
        child.name = QString::fromUtf8(line.mid(open + 1, close - open - 1));
        child.state = rest.at(0).isEmpty() ? '?' : rest.at(0).at(0);
        children.append(child);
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

/*
 * Lists processes by parsing the stat line of each numbered folder under /proc, skipping a process
 * whose line cannot be opened or split, and finds a process's program through its exe link.
 */
#include "processtable.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

QList<ProcessEntry> processTable()
{
    QList<ProcessEntry> processes;
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& entry : entries) {
        bool isPid = false;
        const qint64 pid = entry.toLongLong(&isPid);
        // Other folders, such as /proc/sys, have no number for a name.
        if (!isPid)
            continue;
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        // "pid (name) state ppid pgrp ...": the name may hold blanks and
        // brackets.
        const QByteArray line = stat.readAll();
        const int open = line.indexOf('(');
        // The last bracket ends the name: "42 (a) b) S 1 42" gives the name "a) b", and the text
        // from close + 2 on splits into S, 1 and 42.
        const int close = line.lastIndexOf(')');
        if (open < 0 || close < open)
            continue;
        const QList<QByteArray> rest = line.mid(close + 2).split(' ');
        if (rest.size() < 3)
            continue;
        ProcessEntry process;
        process.pid = pid;
        process.name = QString::fromUtf8(line.mid(open + 1, close - open - 1));
        process.state = rest.at(0).isEmpty() ? '?' : rest.at(0).at(0);
        process.parent = rest.at(1).toLongLong();
        process.group = rest.at(2).toLongLong();
        processes.append(process);
    }
    return processes;
}

QString processExecutable(qint64 pid)
{
    return QFileInfo(QStringLiteral("/proc/%1/exe").arg(pid)).symLinkTarget();
}

#ifndef CHILDPROCESSES_H
#define CHILDPROCESSES_H

#include "processtable.h"

#include <QList>
#include <QString>

// The processes whose parent is this process, running ones and zombies alike,
// so a test can show it leaves neither behind.
using ChildProcess = ProcessEntry;

QList<ChildProcess> childProcesses();
// The same for any parent, for example the application a test started.
QList<ChildProcess> childProcessesOf(qint64 parent);
// Only those with this command name, zombies left out.
QList<qint64> childPids(const QString& name);
QList<qint64> childPidsOf(qint64 parent, const QString& name);
// Readable list for failure messages, e.g. "123 toskal-main (S)".
QString describeChildProcesses();

#endif // CHILDPROCESSES_H

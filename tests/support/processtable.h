#ifndef PROCESSTABLE_H
#define PROCESSTABLE_H

#include <QList>
#include <QString>

// One process as /proc/<pid>/stat describes it.
struct ProcessEntry {
    qint64 pid = 0;
    QString name;     // the command name, at most 15 characters
    char state = '?'; // 'Z' for a zombie
    qint64 parent = 0;
    qint64 group = 0; // its process group
};

// Every process of the system, read from /proc at the moment of the call.
// Processes that end while it reads are left out.
QList<ProcessEntry> processTable();
// The program file a process runs, from its /proc entry; empty when it
// cannot be read.
QString processExecutable(qint64 pid);

#endif // PROCESSTABLE_H

/*
 * Looks up threads of this process in the kernel's per-thread files, all read through taskFile().
 * A thread that ends in between yields an empty text, which the callers turn into no match or -1.
 */
#include "threadactivity.h"

#include <QDir>
#include <QFile>
#include <QTest>

#include <sys/syscall.h>
#include <unistd.h>

namespace
{

QByteArray taskFile(int threadId, const char* name)
{
    QFile file(QStringLiteral("/proc/self/task/%1/%2").arg(threadId).arg(QLatin1String(name)));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

int ThreadActivity::currentThreadId()
{
    return int(::syscall(SYS_gettid));
}

QList<int> ThreadActivity::threadsNamed(const QByteArray& name)
{
    QList<int> ids;
    const QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString& task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        if (taskFile(task.toInt(), "comm").trimmed() == name)
            ids.append(task.toInt());
    }
    return ids;
}

int ThreadActivity::startedThread(const QList<int>& before, const QByteArray& name, int timeoutMs)
{
    QList<int> started;
    const bool found = QTest::qWaitFor(
        [&] {
            started = threadsNamed(name);
            // With 12 in before and 12 and 15 running, 15 is left and the wait ends. Two new
            // threads of the name keep it waiting until one is gone.
            for (int id : before)
                started.removeAll(id);
            return started.size() == 1;
        },
        timeoutMs);
    return found ? started.first() : 0;
}

qint64 ThreadActivity::wakeUps(int threadId)
{
    for (const QByteArray& line : taskFile(threadId, "status").split('\n')) {
        // Matching from the start of the line keeps "nonvoluntary_ctxt_switches:" out.
        if (line.startsWith("voluntary_ctxt_switches:"))
            return line.mid(line.indexOf(':') + 1).trimmed().toLongLong();
    }
    return -1;
}

long ThreadActivity::blockedIn(int threadId)
{
    // "running" while on a processor, else the call's number and its arguments.
    bool ok = false;
    // "7 0x55 0x1" gives 7; "running" and an empty text are no numbers and give -1.
    const long call = taskFile(threadId, "syscall").split(' ').value(0).trimmed().toLong(&ok);
    return ok ? call : -1;
}

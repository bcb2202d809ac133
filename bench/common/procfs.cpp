#include "procfs.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QList>

#include <ctime>
#include <unistd.h>

namespace
{

QByteArray readProcFile(qint64 pid, const char* name)
{
    QFile file(QStringLiteral("/proc/%1/%2").arg(pid).arg(QLatin1String(name)));
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll();
}

} // namespace

namespace ProcFs
{

double cpuSeconds(qint64 pid)
{
    const QByteArray stat = readProcFile(pid, "stat");
    // The command name may hold blanks and parentheses: the fields start
    // after its last closing parenthesis.
    const int nameEnd = stat.lastIndexOf(')');
    if (nameEnd < 0)
        return -1.0;
    const QList<QByteArray> fields = stat.mid(nameEnd + 2).split(' ');
    // Field 3 (state) is the first here; utime and stime are fields 14 and 15.
    if (fields.size() < 13)
        return -1.0;
    const double ticks = fields.at(11).toDouble() + fields.at(12).toDouble();
    return ticks / double(sysconf(_SC_CLK_TCK));
}

double exactCpuSeconds(qint64 pid)
{
    clockid_t clock = 0;
    timespec used{};
    if (clock_getcpuclockid(pid_t(pid), &clock) != 0 || clock_gettime(clock, &used) != 0)
        return -1.0;
    return double(used.tv_sec) + double(used.tv_nsec) / 1e9;
}

double liveThreadsCpuSeconds(qint64 pid, QList<qint64>* threadIds, qint64* timesRun)
{
    const QStringList tasks = QDir(QStringLiteral("/proc/%1/task").arg(pid))
                                  .entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    if (tasks.isEmpty())
        return -1.0;
    double seconds = 0;
    if (timesRun)
        *timesRun = 0;
    for (const QString& task : tasks) {
        QFile schedstat(QStringLiteral("/proc/%1/task/%2/schedstat").arg(pid).arg(task));
        if (!schedstat.open(QIODevice::ReadOnly))
            continue;
        // The time spent on a processor in nanoseconds, the time spent
        // waiting for one, and the number of times it was given one.
        const QList<QByteArray> fields = schedstat.readAll().trimmed().split(' ');
        seconds += fields.value(0).toDouble() / 1e9;
        if (timesRun)
            *timesRun += fields.value(2).toLongLong();
        if (threadIds)
            threadIds->append(task.toLongLong());
    }
    return seconds;
}

qint64 memoryKb(qint64 pid, const char* field)
{
    const QByteArray status = readProcFile(pid, "status");
    const QByteArray key = QByteArray(field) + ':';
    for (const QByteArray& line : status.split('\n')) {
        if (line.startsWith(key)) {
            bool ok = false;
            const qint64 kb = line.mid(key.size()).trimmed().split(' ').value(0).toLongLong(&ok);
            return ok ? kb : -1;
        }
    }
    return -1;
}

double ownCpuSeconds()
{
    // Finer than the clock ticks of /proc, and it counts threads that have
    // already ended.
    timespec used{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &used);
    return double(used.tv_sec) + double(used.tv_nsec) / 1e9;
}

qint64 ownMemoryKb(const char* field)
{
    return memoryKb(getpid(), field);
}

} // namespace ProcFs

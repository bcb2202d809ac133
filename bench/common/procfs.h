#ifndef PROCFS_H
#define PROCFS_H

#include <QList>
#include <QtGlobal>

// What the kernel reports about a running process.
namespace ProcFs
{

// User plus system CPU time of the process (all its threads) in seconds;
// negative when the process is gone.
double cpuSeconds(qint64 pid);

// The same account as cpuSeconds() (every thread, those that ended
// included, children not), to the nanosecond instead of in clock ticks:
// the process's CPU-time clock, which the kernel lets any process read.
// Negative when the process is gone.
double exactCpuSeconds(qint64 pid);

// CPU time in seconds of the process's threads alive now, to the
// nanosecond (the scheduler's own account), with their ids and how often
// they were put on a processor (every wake-up, and every return after being
// preempted); threads that have ended are not in it. Negative when the
// process is gone.
double liveThreadsCpuSeconds(qint64 pid, QList<qint64>* threadIds = nullptr, qint64* timesRun = nullptr);

// A memory line of /proc/<pid>/status ("VmHWM", "VmRSS") in kB; negative
// when the process or the line is missing.
qint64 memoryKb(qint64 pid, const char* field);

// The process's own figures.
double ownCpuSeconds();
qint64 ownMemoryKb(const char* field);

} // namespace ProcFs

#endif // PROCFS_H

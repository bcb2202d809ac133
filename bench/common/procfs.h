#ifndef PROCFS_H
#define PROCFS_H

#include <QtGlobal>

// What the kernel reports about a running process.
namespace ProcFs
{

// User plus system CPU time of the process (all its threads) in seconds;
// negative when the process is gone.
double cpuSeconds(qint64 pid);

// A memory line of /proc/<pid>/status ("VmHWM", "VmRSS") in kB; negative
// when the process or the line is missing.
qint64 memoryKb(qint64 pid, const char* field);

// The process's own figures.
double ownCpuSeconds();
qint64 ownMemoryKb(const char* field);

} // namespace ProcFs

#endif // PROCFS_H

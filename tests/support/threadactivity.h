#ifndef THREADACTIVITY_H
#define THREADACTIVITY_H

#include <QByteArray>
#include <QList>

// What the threads of this process are doing, read from /proc/self/task: a
// test that must show something does not happen waits for the thread to have
// looked a number of times, or to be blocked where it should be, instead of
// waiting for a time.
namespace ThreadActivity
{

// The calling thread's id.
int currentThreadId();
// The threads of this process with this name (the toolkit names its threads
// "QThread" unless told otherwise).
QList<int> threadsNamed(const QByteArray& name);
// Waits until exactly one thread with this name runs that is not among
// `before`, and gives its id: the thread an object started when it was made.
// 0 when there was none after timeoutMs.
int startedThread(const QList<int>& before, const QByteArray& name = "QThread", int timeoutMs = 15000);
// How often the thread gave up the processor by itself so far (slept or
// waited): a polling loop does so at least once for each look. -1 once the
// thread has ended.
qint64 wakeUps(int threadId);
// The system call the thread is blocked in, -1 while it runs or once it has
// ended.
long blockedIn(int threadId);

} // namespace ThreadActivity

#endif // THREADACTIVITY_H

#ifndef WORKERTHREAD_H
#define WORKERTHREAD_H

#include <QObject>

#include <functional>

// Runs one slot of an arbitrary object once on a fresh thread and cleans the
// thread up when the slot returns. There is no pool and no queue.
class WorkerThread : public QObject
{
    Q_OBJECT
public:
    // slot is a SLOT()-style signature; it takes one int (receiving arg) or
    // nothing (callers then pass -1). Returns before the slot starts. A name
    // that receiver has no such slot for starts nothing (see CheckedSlot).
    static void doWork(QObject* receiver, const char* slot, int arg);
    // The same for code that names no slot: runs job once on a new thread,
    // unless context is destroyed before the thread begins.
    static void doWork(QObject* context, std::function<void()> job);
    static void msleep(unsigned long ms);

    ~WorkerThread() override = default;

signals:
    void startingToWork(int arg = -1);
    void finished();

protected slots:
    void run();

private:
    explicit WorkerThread(int arg);
    // Starts the thread of a worker whose job is connected.
    static void start(WorkerThread* worker);

    int arg;
};

#endif // WORKERTHREAD_H

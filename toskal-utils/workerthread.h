#ifndef WORKERTHREAD_H
#define WORKERTHREAD_H

#include <QObject>

// Runs one slot of an arbitrary object once on a fresh thread and cleans the
// thread up when the slot returns. There is no pool and no queue.
class WorkerThread : public QObject
{
    Q_OBJECT
public:
    // slot is a SLOT()-style signature; it takes one int (receiving arg) or
    // nothing (callers then pass -1). Returns before the slot starts.
    static void doWork(QObject* receiver, const char* slot, int arg);
    static void msleep(unsigned long ms);

    ~WorkerThread() override = default;

signals:
    void startingToWork(int arg = -1);
    void finished();

protected slots:
    void run();

private:
    explicit WorkerThread(int arg);

    int arg;
};

#endif // WORKERTHREAD_H

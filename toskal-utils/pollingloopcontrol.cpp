#include "pollingloopcontrol.h"

#include "workerthread.h"

#include <chrono>

void PollingLoopControl::start(QObject* receiver, const char* slot, int arg)
{
    // Counted before the thread exists: a stop that comes before the loop
    // has begun still waits for it.
    {
        std::lock_guard<std::mutex> lock(mutex);
        ++running;
    }
    WorkerThread::doWork(receiver, slot, arg);
}

void PollingLoopControl::sleep(int ms)
{
    std::unique_lock<std::mutex> lock(mutex);
    changed.wait_for(lock, std::chrono::milliseconds(ms), [this] { return stopping; });
}

bool PollingLoopControl::stopRequested()
{
    std::lock_guard<std::mutex> lock(mutex);
    return stopping;
}

int PollingLoopControl::runningLoops()
{
    std::lock_guard<std::mutex> lock(mutex);
    return running;
}

void PollingLoopControl::stopAndWait()
{
    std::unique_lock<std::mutex> lock(mutex);
    stopping = true;
    changed.notify_all();
    changed.wait(lock, [this] { return running == 0; });
    stopping = false;
}

void PollingLoopControl::markReturned()
{
    // Notified under the lock: the owner may release this object as soon as
    // it sees the count reach zero.
    std::lock_guard<std::mutex> lock(mutex);
    --running;
    changed.notify_all();
}

#include "pollingloopcontrol.h"

#include <chrono>

void PollingLoopControl::sleep(int ms)
{
    std::unique_lock<std::mutex> lock(mutex);
    changed.wait_for(lock, std::chrono::milliseconds(ms), [this] { return stopped; });
}

void PollingLoopControl::stop()
{
    {
        std::lock_guard<std::mutex> lock(mutex);
        stopped = true;
    }
    changed.notify_all();
}

void PollingLoopControl::markReturned()
{
    // Notified under the lock: the owner may release this object as soon as
    // it sees the flag.
    std::lock_guard<std::mutex> lock(mutex);
    returned = true;
    changed.notify_all();
}

void PollingLoopControl::waitUntilReturned()
{
    std::unique_lock<std::mutex> lock(mutex);
    changed.wait(lock, [this] { return returned; });
}

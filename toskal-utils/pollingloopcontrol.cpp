#include "pollingloopcontrol.h"

#include "workerthread.h"

#include <QtGlobal>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

PollingLoopControl::~PollingLoopControl()
{
    if (stopFd >= 0)
        ::close(stopFd);
}

void PollingLoopControl::start(QObject* context, std::function<void()> loop)
{
    // Counted before the thread exists: a stop that comes before the loop
    // has begun still waits for it.
    {
        std::lock_guard<std::mutex> lock(mutex);
        ++running;
    }
    WorkerThread::doWork(context, std::move(loop));
}

void PollingLoopControl::sleep(int ms)
{
    std::unique_lock<std::mutex> lock(mutex);
    changed.wait_for(lock, std::chrono::milliseconds(ms), [this] { return stopping; });
}

bool PollingLoopControl::sleepUntilReadable(int ms, int fd)
{
    int wake = -1;
    {
        std::unique_lock<std::mutex> lock(mutex);
        if (stopping)
            return false;
        if (stopFd < 0)
            stopFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        if (stopFd < 0) {
            changed.wait_for(lock, std::chrono::milliseconds(ms), [this] { return stopping; });
            return false;
        }
        wake = stopFd;
    }

    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(ms);
    auto msLeft = [deadline] {
        return int(std::max<std::int64_t>(
            std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count(), 0));
    };
    pollfd fds[2] = {{fd, POLLIN, 0}, {wake, POLLIN, 0}};
    for (;;) {
        const int ready = ::poll(fds, 2, msLeft());
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready == 0 || (ready > 0 && fds[1].revents != 0))
            return false;
        if (ready > 0 && (fds[0].revents & POLLIN))
            return true;
        // A broken fd would end every wait at once: sleep the rest instead.
        sleep(msLeft());
        return false;
    }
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
    stopAndWaitFor(-1);
}

bool PollingLoopControl::stopAndWait(int timeoutMs)
{
    return stopAndWaitFor(qMax(0, timeoutMs));
}

bool PollingLoopControl::stopAndWaitFor(int timeoutMs)
{
    std::unique_lock<std::mutex> lock(mutex);
    stopping = true;
    changed.notify_all();
    std::uint64_t count = 1;
    if (stopFd >= 0 && ::write(stopFd, &count, sizeof count) < 0) {
        // Fails only on a full counter, which is readable anyway.
    }
    bool returned = true;
    if (timeoutMs < 0)
        changed.wait(lock, [this] { return running == 0; });
    else
        returned = changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this] { return running == 0; });
    // Unreadable again for the loops that come next.
    if (stopFd >= 0 && ::read(stopFd, &count, sizeof count) < 0) {
    }
    stopping = false;
    return returned;
}

void PollingLoopControl::markReturned()
{
    // Notified under the lock: the owner may release this object as soon as
    // it sees the count reach zero.
    std::lock_guard<std::mutex> lock(mutex);
    --running;
    changed.notify_all();
}

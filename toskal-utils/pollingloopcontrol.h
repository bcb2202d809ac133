#ifndef POLLINGLOOPCONTROL_H
#define POLLINGLOOPCONTROL_H

#include <condition_variable>
#include <mutex>

// Lets the owner of a polling loop that runs on a worker thread stop it
// without waiting out its sleep, and wait until it has returned, so the
// owner's memory is never released under a running loop.
class PollingLoopControl
{
public:
    // Sleeps ms milliseconds, or less once stop() has been called.
    void sleep(int ms);
    // Wakes a sleeping loop; the loop itself still checks its own flag.
    void stop();
    // Called by the loop when it returns.
    void markReturned();
    // Blocks until the loop has returned.
    void waitUntilReturned();

private:
    std::mutex mutex;
    std::condition_variable changed;
    bool stopped = false;
    bool returned = false;
};

// Marks the loop returned however its function is left.
class PollingLoopScope
{
public:
    explicit PollingLoopScope(PollingLoopControl& control)
        : control(control)
    {
    }
    ~PollingLoopScope() { control.markReturned(); }

    PollingLoopScope(const PollingLoopScope&) = delete;
    PollingLoopScope& operator=(const PollingLoopScope&) = delete;

private:
    PollingLoopControl& control;
};

#endif // POLLINGLOOPCONTROL_H

#ifndef POLLINGLOOPCONTROL_H
#define POLLINGLOOPCONTROL_H

#include <condition_variable>
#include <functional>
#include <mutex>

class QObject;

// Lets the owner of polling loops that run on worker threads stop them
// without waiting out their sleep, and wait until they have returned, so the
// owner's memory is never released under a running loop. One control may
// follow several loops at once; once they have all returned it is ready for
// new ones.
class PollingLoopControl
{
public:
    PollingLoopControl() = default;
    ~PollingLoopControl();
    PollingLoopControl(const PollingLoopControl&) = delete;
    PollingLoopControl& operator=(const PollingLoopControl&) = delete;

    // Runs loop once on a new worker thread as one more loop of this control;
    // loop must hold a PollingLoopScope. context is the loop's owner: the
    // loop does not begin once it is gone. Returns at once.
    void start(QObject* context, std::function<void()> loop);
    // Sleeps ms milliseconds, or less once a stop has been asked for.
    void sleep(int ms);
    // Like sleep, and also ends as soon as fd has something to read. True
    // when it ended for that and no stop has been asked for; false when the
    // time is up or on a stop. Where no wake-up for the stop can be had, it
    // just sleeps.
    bool sleepUntilReadable(int ms, int fd);
    // Whether the owner has asked the loops to end; each loop may still
    // check a flag of its own besides.
    bool stopRequested();
    // Loops started and not yet returned.
    int runningLoops();
    // Asks every running loop to end, wakes those asleep and blocks until
    // all have returned; afterwards new loops may be started.
    void stopAndWait();
    // The same, but waits at most timeoutMs: a loop stuck in the system must
    // not hold the user interface. False when some loop had not returned by
    // then; it stays counted (a later stop waits for it again), and new loops
    // may be started all the same, so such a loop must find out by a mark of
    // its own that it is no longer wanted. Never for an owner that is about
    // to release what the loops use.
    bool stopAndWait(int timeoutMs);

private:
    friend class PollingLoopScope;
    // timeoutMs < 0: no limit.
    bool stopAndWaitFor(int timeoutMs);
    // Called by a loop when it returns.
    void markReturned();

    std::mutex mutex;
    std::condition_variable changed;
    bool stopping = false;
    int running = 0;
    // Made on the first sleepUntilReadable: readable while a stop is asked for.
    int stopFd = -1;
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

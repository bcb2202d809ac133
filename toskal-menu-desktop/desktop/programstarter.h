#ifndef PROGRAMSTARTER_H
#define PROGRAMSTARTER_H

#include <QString>

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include <sys/types.h>

class QObject;

// Starts outside programs detached, by bare name, one after the other in the
// order they were asked for, on a thread of its own. A start returns only
// once the new program runs (or failed to), after the program search and the
// loading of the program: the user interface does not wait for that. The
// order matters: the programs switch a machine-wide state, and the last one
// asked for must be the last one run.
//
// A starter made paused only collects the programs until resume(): while the
// window builds itself, a program start beside it takes processor time from
// it.
class ProgramStarter
{
public:
    explicit ProgramStarter(bool paused = false);
    // Starts what is still waiting, gives the started programs a moment to
    // end, then ends the thread.
    ~ProgramStarter();

    ProgramStarter(const ProgramStarter&) = delete;
    ProgramStarter& operator=(const ProgramStarter&) = delete;

    void start(const QString& program);
    // Runs then on the thread of context once the program has been started
    // (or could not be). context must outlive this starter; the first context
    // given decides the thread for all continuations.
    void start(const QString& program, QObject* context, std::function<void()> then);
    void resume();
    // Resumes, and returns once every program asked for so far has been
    // started, or after timeoutMs (a start stuck in the system must not hold
    // the caller); returns whether they were all started.
    bool waitForStarts(int timeoutMs = 2000);

private:
    class Delivery;

    void run();
    static pid_t startDetachedRetrying(const QString& path);
    // error gets posix_spawn's answer: 0 once the program runs.
    static pid_t startDetached(const QString& path, int* error);
    void reapEnded();
    void reapWithin(int ms);

    static constexpr int endingWaitMs = 2000;
    void runFinished();

    struct Request {
        QString program;
        std::function<void()> then;
    };

    std::mutex mutex;
    std::condition_variable changed;
    std::deque<Request> waiting;
    bool paused;
    bool starting = false;
    bool ending = false;
    // Started programs whose continuation has yet to run on its thread.
    std::deque<std::function<void()>> finished;
    // Started programs that have not been seen to end; the thread's own.
    std::vector<pid_t> running;
    // Made with the first start.
    std::thread thread;
    // Made with the first start that has a continuation, on its thread.
    std::unique_ptr<Delivery> delivery;
};

#endif // PROGRAMSTARTER_H

#ifndef PROGRAMSTARTER_H
#define PROGRAMSTARTER_H

#include <QString>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

// Starts outside programs detached, by bare name, one after the other in the
// order they were asked for, on a thread of its own. A detached start returns
// only once the new program runs (or failed to), which takes two forks of
// this whole process: the user interface does not wait for that. The order
// matters: the programs switch a machine-wide state, and the last one asked
// for must be the last one run.
class ProgramStarter
{
public:
    ProgramStarter() = default;
    // Starts what is still waiting, then ends the thread.
    ~ProgramStarter();

    ProgramStarter(const ProgramStarter&) = delete;
    ProgramStarter& operator=(const ProgramStarter&) = delete;

    void start(const QString& program);
    // Returns once every program asked for so far has been started.
    void waitForStarts();

private:
    void run();

    std::mutex mutex;
    std::condition_variable changed;
    std::deque<QString> waiting;
    bool starting = false;
    bool ending = false;
    // Made with the first start.
    std::thread thread;
};

#endif // PROGRAMSTARTER_H

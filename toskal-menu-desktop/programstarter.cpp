#include "programstarter.h"

#include <QProcess>
#include <QStringList>

ProgramStarter::ProgramStarter(bool paused)
    : paused(paused)
{
}

ProgramStarter::~ProgramStarter()
{
    {
        std::lock_guard<std::mutex> lock(mutex);
        paused = false;
        ending = true;
    }
    changed.notify_all();
    if (thread.joinable())
        thread.join();
}

void ProgramStarter::start(const QString& program)
{
    {
        std::lock_guard<std::mutex> lock(mutex);
        waiting.push_back(program);
        if (!thread.joinable())
            thread = std::thread(&ProgramStarter::run, this);
    }
    changed.notify_all();
}

void ProgramStarter::resume()
{
    {
        std::lock_guard<std::mutex> lock(mutex);
        paused = false;
    }
    changed.notify_all();
}

void ProgramStarter::waitForStarts()
{
    resume();
    std::unique_lock<std::mutex> lock(mutex);
    changed.wait(lock, [this] { return waiting.empty() && !starting; });
}

void ProgramStarter::run()
{
    std::unique_lock<std::mutex> lock(mutex);
    for (;;) {
        changed.wait(lock, [this] { return ending || (!paused && !waiting.empty()); });
        if (waiting.empty())
            return;
        const QString program = waiting.front();
        waiting.pop_front();
        starting = true;
        lock.unlock();
        // By bare name: the program search of the system decides which file
        // runs. Whether it could be started is not looked at.
        QProcess::startDetached(program, QStringList());
        lock.lock();
        starting = false;
        changed.notify_all();
    }
}

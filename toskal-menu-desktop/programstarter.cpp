#include "programstarter.h"

#include <QMetaObject>
#include <QProcess>
#include <QStandardPaths>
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
    start(program, nullptr, nullptr);
}

void ProgramStarter::start(const QString& program, QObject* context, std::function<void()> then)
{
    {
        std::lock_guard<std::mutex> lock(mutex);
        waiting.push_back({program, context, std::move(then)});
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
        Request request = std::move(waiting.front());
        waiting.pop_front();
        starting = true;
        lock.unlock();
        // By bare name: the program search of the system decides which file
        // runs. Whether it could be started is not looked at. The search is
        // made here: given a bare name, the toolkit searches in the forked
        // copy of this process, where a lock on the environment that another
        // thread held at the moment of the fork is never released, and the
        // copy and this thread would wait for each other forever.
        const QString path = QStandardPaths::findExecutable(request.program);
        if (!path.isEmpty())
            QProcess::startDetached(path, QStringList());
        if (request.then && request.context)
            QMetaObject::invokeMethod(request.context, std::move(request.then), Qt::QueuedConnection);
        lock.lock();
        starting = false;
        changed.notify_all();
    }
}

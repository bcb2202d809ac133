#include "programstarter.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFile>
#include <QObject>
#include <QStandardPaths>
#include <QThread>

#include <glib.h>

// Runs the finished starts' continuations on the thread it lives in. It is
// woken by a bare event: the continuations themselves are handed over under
// the starter's mutex, never inside a posted call.
class ProgramStarter::Delivery : public QObject
{
public:
    explicit Delivery(ProgramStarter* starter)
        : starter(starter)
    {
    }

    static QEvent::Type wakeUp()
    {
        static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
        return type;
    }

    bool event(QEvent* event) override
    {
        if (event->type() != wakeUp())
            return QObject::event(event);
        starter->runFinished();
        return true;
    }

private:
    ProgramStarter* const starter;
};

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
    // Continuations not run yet are dropped with it.
}

void ProgramStarter::start(const QString& program)
{
    start(program, nullptr, nullptr);
}

void ProgramStarter::start(const QString& program, QObject* context, std::function<void()> then)
{
    if (context && !delivery) {
        delivery = std::make_unique<Delivery>(this);
        delivery->moveToThread(context->thread());
    }
    {
        std::lock_guard<std::mutex> lock(mutex);
        // Without a place to run it, a continuation is not kept.
        waiting.push_back({program, context ? std::move(then) : nullptr});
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
            startDetached(path);
        lock.lock();
        if (request.then) {
            finished.push_back(std::move(request.then));
            QCoreApplication::postEvent(delivery.get(), new QEvent(Delivery::wakeUp()));
        }
        starting = false;
        changed.notify_all();
    }
}

// GLib forks twice, so the program is nobody's child here, and builds every
// argument before the first fork: between fork and exec, the copy of this
// process must not allocate. The toolkit's own detached start allocates
// there, which deadlocks the copy whenever another thread held an
// allocator's lock at the moment of the fork.
void ProgramStarter::startDetached(const QString& path)
{
    const QByteArray file = QFile::encodeName(path);
    char* argv[] = {const_cast<char*>(file.constData()), nullptr};
    GError* error = nullptr;
    if (!g_spawn_async(nullptr, argv, nullptr, G_SPAWN_DEFAULT, nullptr, nullptr, nullptr, &error))
        g_error_free(error);
}

void ProgramStarter::runFinished()
{
    std::deque<std::function<void()>> ready;
    {
        std::lock_guard<std::mutex> lock(mutex);
        ready.swap(finished);
    }
    for (const std::function<void()>& then : ready)
        then();
}

#include "programstarter.h"

#include <QCoreApplication>
#include <QDebug>
#include <QElapsedTimer>
#include <QEvent>
#include <QFile>
#include <QObject>
#include <QStandardPaths>
#include <QThread>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <poll.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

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

bool ProgramStarter::waitForStarts(int timeoutMs)
{
    resume();
    std::unique_lock<std::mutex> lock(mutex);
    return changed.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                            [this] { return waiting.empty() && !starting; });
}

void ProgramStarter::run()
{
    std::unique_lock<std::mutex> lock(mutex);
    const auto hasWork = [this] { return ending || (!paused && !waiting.empty()); };
    for (;;) {
        // A started program is this process's child until it ends: looked
        // for now and then, so none stays behind as a zombie.
        if (running.empty())
            changed.wait(lock, hasWork);
        else
            changed.wait_for(lock, std::chrono::seconds(1), hasWork);
        reapEnded();
        if (!hasWork())
            continue;
        if (waiting.empty()) {
            lock.unlock();
            reapWithin(endingWaitMs);
            return;
        }
        Request request = std::move(waiting.front());
        waiting.pop_front();
        starting = true;
        lock.unlock();
        // By bare name: the program search of the system decides which file
        // runs; how the program ends is not looked at. The search is
        // made here, before any fork: in a forked copy of this process, a
        // lock that another thread held at the moment of the fork (the
        // environment's, an allocator's) is never released.
        const QString path = QStandardPaths::findExecutable(request.program);
        if (!path.isEmpty()) {
            const pid_t pid = startDetachedRetrying(path);
            if (pid > 0)
                running.push_back(pid);
        }
        lock.lock();
        if (request.then) {
            finished.push_back(std::move(request.then));
            QCoreApplication::postEvent(delivery.get(), new QEvent(Delivery::wakeUp()));
        }
        starting = false;
        changed.notify_all();
    }
}

// posix_spawn runs nothing of this process between its fork and the exec
// (no allocation, no lock) and keeps its own report pipe away from programs
// that other threads start at the same moment. The program gets a session of
// its own and the default signal handling, as a detached program should.
// A machine short of processes or memory for a moment refuses a start that
// succeeds a little later; the mode the program sets must not be lost to it.
pid_t ProgramStarter::startDetachedRetrying(const QString& path)
{
    int error = 0;
    for (int attempt = 0;; ++attempt) {
        const pid_t pid = startDetached(path, &error);
        if (pid > 0)
            return pid;
        if ((error != EAGAIN && error != ENOMEM) || attempt == 4)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(100 << attempt));
    }
    qWarning().noquote() << "Could not start" << path << "-" << QString::fromLocal8Bit(std::strerror(error));
    return -1;
}

pid_t ProgramStarter::startDetached(const QString& path, int* error)
{
    const QByteArray file = QFile::encodeName(path);
    char* argv[] = {const_cast<char*>(file.constData()), nullptr};
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none;
    sigemptyset(&none);
    sigset_t all;
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &all);
    posix_spawnattr_setflags(&attributes,
                             POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    pid_t pid = -1;
    *error = posix_spawn(&pid, file.constData(), nullptr, &attributes, argv, environ);
    if (*error != 0)
        pid = -1;
    posix_spawnattr_destroy(&attributes);
    return pid;
}

// The programs are short; one still running after that is left to the
// system, which reaps it once this process has ended.
void ProgramStarter::reapWithin(int ms)
{
    QElapsedTimer timer;
    timer.start();
    for (pid_t pid : running) {
        const int left = std::max(0, ms - int(timer.elapsed()));
        const int pidFd = int(::syscall(SYS_pidfd_open, pid, 0));
        if (pidFd >= 0) {
            pollfd ended{pidFd, POLLIN, 0};
            ::poll(&ended, 1, left);
            ::close(pidFd);
        }
    }
    reapEnded();
}

void ProgramStarter::reapEnded()
{
    running.erase(std::remove_if(running.begin(), running.end(),
                                 [](pid_t pid) {
                                     const pid_t ended = ::waitpid(pid, nullptr, WNOHANG);
                                     return ended == pid || (ended < 0 && errno == ECHILD);
                                 }),
                  running.end());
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

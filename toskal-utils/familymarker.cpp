#include "familymarker.h"

#include <QCoreApplication>
#include <QDebug>
#include <QSharedMemory>
#include <QSystemSemaphore>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace
{

// The marker's content is never used: only its existence counts.
constexpr int markerSize = 8;

// How long the end waits for the marker's lock, which others hold only for
// a probe.
constexpr int releaseWaitMs = 2000;

} // namespace

struct FamilyMarker::State {
    QString sharedmemKey;
    QString memLockKey;
    std::mutex mutex;
    std::condition_variable changed;
    bool settled = false;
    bool held = false;
    bool releaseRequested = false;
    bool finished = false;

    // Logged by the application's event loop, after start-up has set up the
    // log; without an application, at once. Only while the owner lives: the
    // application object outlives it.
    void report(const QString& text)
    {
        const std::lock_guard<std::mutex> lock(mutex);
        if (releaseRequested)
            return;
        if (QCoreApplication* application = QCoreApplication::instance())
            QMetaObject::invokeMethod(
                application, [text] { qDebug().noquote() << text; }, Qt::QueuedConnection);
        else
            qDebug().noquote() << text;
    }

    void settle(bool isHeld)
    {
        const std::lock_guard<std::mutex> lock(mutex);
        settled = true;
        held = isHeld;
        changed.notify_all();
    }
};

FamilyMarker::FamilyMarker(const QString& sharedmemKey, const QString& memLockKey)
    : state(std::make_shared<State>())
{
    state->sharedmemKey = sharedmemKey;
    state->memLockKey = memLockKey;
    std::thread([state = state] { hold(state); }).detach();
}

FamilyMarker::~FamilyMarker()
{
    std::unique_lock<std::mutex> lock(state->mutex);
    state->releaseRequested = true;
    state->changed.notify_all();
    if (!state->changed.wait_for(lock, std::chrono::milliseconds(releaseWaitMs),
                                 [this] { return state->finished; }))
        qDebug() << "The instance marker for the family's programs is left to the system: its lock is "
                    "held elsewhere";
}

bool FamilyMarker::waitUntilSettled(int timeoutMs) const
{
    std::unique_lock<std::mutex> lock(state->mutex);
    state->changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this] { return state->settled; });
    return state->held;
}

void FamilyMarker::hold(const std::shared_ptr<State>& state)
{
    // The toolkit's objects end before the owner hears of it: the
    // application object may go right after.
    holdUntilReleased(state);
    const std::lock_guard<std::mutex> lock(state->mutex);
    state->held = false;
    state->finished = true;
    state->changed.notify_all();
}

void FamilyMarker::holdUntilReleased(const std::shared_ptr<State>& state)
{
    QSystemSemaphore memLock(state->memLockKey, 1, QSystemSemaphore::Open);
    QSharedMemory sharedMem;
    sharedMem.setKey(state->sharedmemKey);

    // May wait for as long as someone else keeps the semaphore.
    const bool locked = memLock.acquire();
    // Said once, with what kept the marker from being made, if anything.
    const QString lockProblem =
        locked ? QString() : QStringLiteral("its lock cannot be used: %1").arg(memLock.errorString());
    {
        std::lock_guard<std::mutex> lock(state->mutex);
        if (state->releaseRequested) {
            if (locked)
                memLock.release();
            return;
        }
    }
    {
        // A marker that a killed instance left behind has no process attached
        // any more: attaching and letting go once removes it. A held one
        // survives.
        QSharedMemory stale;
        stale.setKey(state->sharedmemKey);
        stale.attach();
    }
    const bool created = sharedMem.create(markerSize);
    if (locked)
        memLock.release();
    if (!created)
        state->report(QStringLiteral("The instance marker for the family's programs cannot be made (%1); "
                                     "Toskal runs without it")
                          .arg(lockProblem.isEmpty()
                                   ? sharedMem.errorString()
                                   : sharedMem.errorString() + QStringLiteral("; ") + lockProblem));
    else if (!locked)
        state->report(QStringLiteral("The instance marker for the family's programs is made without its "
                                     "lock (%1)")
                          .arg(lockProblem));
    state->settle(created);

    {
        std::unique_lock<std::mutex> lock(state->mutex);
        state->changed.wait(lock, [&state] { return state->releaseRequested; });
    }
    if (created) {
        // Given up even without the lock, or it would outlive this instance.
        const bool relocked = memLock.acquire();
        sharedMem.detach();
        if (relocked)
            memLock.release();
    }
}

#ifndef RUNGUARD_H
#define RUNGUARD_H

#include "interprocesslock.h"

#include <QSharedMemory>
#include <QString>

#include <memory>

// Keeps the application to one running instance through a named shared-memory
// marker; a lock shared by all processes of the same key orders all checks.
// Without that lock no check can be trusted: the guard then answers as if
// another instance ran, and says so in the log.
class RunGuard
{
public:
    explicit RunGuard(const QString& key);
    ~RunGuard();

    RunGuard(const RunGuard&) = delete;
    RunGuard& operator=(const RunGuard&) = delete;

    bool isAnotherRunning();
    bool tryToRun();
    void release();

private:
    std::unique_ptr<QSharedMemory> markerHandle() const;
    bool holdsMarker() const;
    // Takes memLock; logs the first time it cannot be had.
    bool lock();

    const QString key;
    const QString memLockKey;
    const QString sharedmemKey;

    // The marker while this guard holds it.
    std::unique_ptr<QSharedMemory> sharedMem;
    InterProcessLock memLock;
    bool lockFailureLogged = false;
};

#endif // RUNGUARD_H

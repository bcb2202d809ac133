#ifndef RUNGUARD_H
#define RUNGUARD_H

#include "interprocesslock.h"

#include <QString>

#include <memory>

class FamilyMarker;

// Keeps the application to one running instance per user. The running
// instance holds a lock on a file in the user's private runtime folder
// (platform::RuntimeFolder), where no other user can put, replace or occupy
// anything; the system lets go of it when the instance ends, however it
// ends, so nothing is left behind. A second lock there orders all checks, so
// that starts at the same moment cannot both win and a probe never stands in
// the way of a start.
//
// The holder also puts up the marker that the family's programs built on the
// toolkit's own classes look for (FamilyMarker): it tells them that the
// instance runs, and never decides whether it may.
//
// Without that folder or its locks no check can be trusted: the guard then
// answers as if another instance ran, logs why, and tells why in problem().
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

    // Why the guard cannot tell whether another instance runs, in words for
    // the user; empty while it can.
    QString problem() const { return unusable; }

    // The files of the lock that orders the checks and of the instance's own.
    const QString& lockFilePath() const { return memLock.filePath(); }
    const QString& instanceFilePath() const { return instance.filePath(); }

    // The family's marker while this guard holds it, else null.
    const FamilyMarker* familyMarker() const { return marker.get(); }

private:
    struct Location;
    static Location locate();
    RunGuard(const QString& key, const Location& location);
    // Takes memLock; logs the first time it cannot be had.
    bool lock();
    void setUnusable(const QString& reason);

    const QString key;
    const QString memLockKey;
    const QString sharedmemKey;
    const QString folder;

    InterProcessLock memLock;
    // Held by the running instance for as long as it runs.
    InterProcessLock instance;
    bool holding = false;
    std::unique_ptr<FamilyMarker> marker;
    QString unusable;
};

#endif // RUNGUARD_H

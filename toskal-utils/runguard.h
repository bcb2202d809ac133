#ifndef RUNGUARD_H
#define RUNGUARD_H

#include "interprocesslock.h"

#include <QSharedMemory>
#include <QString>

#include <memory>

// Keeps the application to one running instance per user through a named
// shared-memory marker; a lock shared by all processes of the same key orders
// all checks. Marker and lock are named by files in the user's private
// runtime folder (platform::RuntimeFolder), so another user's instance,
// marker or lock is never seen: for this user it does not run.
//
// Without that folder or that lock no check can be trusted: the guard then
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

    // The files that name the lock and the marker.
    const QString& lockFilePath() const { return memLock.filePath(); }
    const QString& markerKeyFilePath() const { return markerKeyFile; }

private:
    struct Location;
    static Location locate();
    RunGuard(const QString& key, const Location& location);
    std::unique_ptr<QSharedMemory> markerHandle() const;
    bool holdsMarker() const;
    // Takes memLock; logs the first time it cannot be had.
    bool lock();
    void setUnusable(const QString& reason);
    // A new key file for the marker, so that it maps to another system key.
    bool renewMarkerKeyFile();

    const QString key;
    const QString memLockKey;
    const QString sharedmemKey;
    const QString folder;
    const QString markerKeyFile;

    // The marker while this guard holds it.
    std::unique_ptr<QSharedMemory> sharedMem;
    InterProcessLock memLock;
    QString unusable;
};

#endif // RUNGUARD_H

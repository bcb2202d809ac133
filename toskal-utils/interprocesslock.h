#ifndef INTERPROCESSLOCK_H
#define INTERPROCESSLOCK_H

#include <QString>

// A lock shared by every process that names the same file, held through an
// advisory file lock. The system drops it when its holder ends, however it
// ends, and the lock file is never removed, so every process always locks
// the same object: no process can take the lock away from the others or
// leave it taken.
class InterProcessLock
{
public:
    // The lock file is created on first use (mode 0600) and kept.
    explicit InterProcessLock(const QString& filePath);
    ~InterProcessLock();

    InterProcessLock(const InterProcessLock&) = delete;
    InterProcessLock& operator=(const InterProcessLock&) = delete;

    // Blocks until this object holds the lock. False when the lock file
    // cannot be opened or locked; the caller then goes on unprotected.
    bool acquire();
    // Takes the lock only when nobody holds it, without waiting.
    enum class Attempt { Taken, HeldElsewhere, Failed };
    Attempt tryAcquire();
    bool release();

    const QString& filePath() const { return path; }
    // Why the last acquire() failed, as the system tells it.
    QString errorString() const { return error; }

private:
    bool open();

    const QString path;
    int fd = -1;
    QString error;
};

#endif // INTERPROCESSLOCK_H

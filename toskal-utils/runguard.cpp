#include "runguard.h"

#include <QCryptographicHash>
#include <QDebug>
#include <QDir>
#include <QFileInfo>

#include <unistd.h>

namespace
{

QString generateKeyHash(const QString& key, const QString& salt)
{
    QByteArray data = key.toUtf8();
    data.append(salt.toUtf8());
    return QString::fromLatin1(QCryptographicHash::hash(data, QCryptographicHash::Sha1).toHex());
}

// The marker's content is never used: only its existence counts.
constexpr int markerSize = 8;

// In the user's own runtime folder where the session has one: nobody else
// can put a link or a file of theirs where the lock belongs there. Otherwise
// in the temporary folder, which all users share.
QString lockFilePath(const QString& lockKey)
{
    const QFileInfo runtime(qEnvironmentVariable("XDG_RUNTIME_DIR"));
    const bool ownRuntime = runtime.isAbsolute() && runtime.isDir() && runtime.ownerId() == ::getuid();
    return (ownRuntime ? runtime.absoluteFilePath() : QDir::tempPath()) + QStringLiteral("/toskal-lock-") +
           lockKey;
}

} // namespace

RunGuard::RunGuard(const QString& key)
    : key(key)
    , memLockKey(generateKeyHash(key, QStringLiteral("_memLockKey")))
    , sharedmemKey(generateKeyHash(key, QStringLiteral("_sharedmemKey")))
    , memLock(lockFilePath(memLockKey))
{
    // A marker left behind by an instance that died without releasing it has
    // no process attached any more; attaching and detaching once removes it,
    // while the marker of a running instance survives. Not without the lock:
    // unordered, it could remove the marker that another instance has just
    // created and not yet attached to.
    if (!lock())
        return;
    {
        const std::unique_ptr<QSharedMemory> staleMarker = markerHandle();
        staleMarker->attach();
    }
    memLock.release();
}

bool RunGuard::lock()
{
    if (memLock.acquire())
        return true;
    if (!lockFailureLogged)
        qDebug() << "Could not take the single instance lock" << memLock.filePath() << ":"
                 << memLock.errorString();
    lockFailureLogged = true;
    return false;
}

RunGuard::~RunGuard()
{
    release();
}

// The marker is reached through the platform name the toolkit derives from
// its key, so every program deriving the key the same way finds the same
// segment. Given that name directly, the toolkit adds no system semaphore of
// its own around each attach and detach; the guard's lock orders them. Such a
// semaphore is removed by whichever process created it when that process
// ends, while others still wait on it or hold it, and a process that releases
// the replacement it was then handed leaves it taken for good: every later
// start and end would hang. A handle serves one operation (and the holder's
// attachment): after a creation the toolkit refuses any further attach or
// create through the same native-key object.
std::unique_ptr<QSharedMemory> RunGuard::markerHandle() const
{
    auto marker = std::make_unique<QSharedMemory>();
    marker->setNativeKey(QSharedMemory(sharedmemKey).nativeKey());
    return marker;
}

bool RunGuard::holdsMarker() const
{
    return sharedMem && sharedMem->isAttached();
}

bool RunGuard::isAnotherRunning()
{
    if (holdsMarker())
        return false;

    // Whether the marker exists cannot be told safely without the lock:
    // probing could remove a marker just being created.
    if (!lock())
        return true;
    const std::unique_ptr<QSharedMemory> probe = markerHandle();
    const bool isRunning = probe->attach();
    if (isRunning)
        probe->detach();
    memLock.release();

    return isRunning;
}

bool RunGuard::tryToRun()
{
    if (isAnotherRunning())
        return false;

    if (!lock())
        return false;
    sharedMem = markerHandle();
    bool created = sharedMem->create(markerSize);
    if (!created && sharedMem->error() == QSharedMemory::AlreadyExists) {
        // The marker's system key comes from a key file in the temporary
        // folder. When a crashed instance's marker outlived its key file, a
        // new key file may map to that orphan: attaching found nothing, yet
        // creating collides. Attaching once through the new file and letting
        // go removes an orphan, while a running instance's marker survives.
        const std::unique_ptr<QSharedMemory> orphan = markerHandle();
        if (orphan->attach())
            orphan->detach();
        sharedMem = markerHandle();
        created = sharedMem->create(markerSize);
    }
    memLock.release();
    if (!created) {
        release();
        return false;
    }
    return true;
}

void RunGuard::release()
{
    if (!holdsMarker()) {
        sharedMem.reset();
        return;
    }
    // The marker is given up even without the lock, or it would outlive this
    // instance.
    const bool locked = lock();
    sharedMem->detach();
    sharedMem.reset();
    if (locked)
        memLock.release();
}

#include "runguard.h"

#include <QCryptographicHash>
#include <QDir>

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

QString lockFilePath(const QString& lockKey)
{
    return QDir::tempPath() + QStringLiteral("/toskal-lock-") + lockKey;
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
    // while the marker of a running instance survives.
    memLock.acquire();
    {
        const std::unique_ptr<QSharedMemory> staleMarker = markerHandle();
        staleMarker->attach();
    }
    memLock.release();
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

    memLock.acquire();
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

    memLock.acquire();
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
    memLock.acquire();
    if (holdsMarker())
        sharedMem->detach();
    sharedMem.reset();
    memLock.release();
}

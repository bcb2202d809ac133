#include "runguard.h"

#include <QCryptographicHash>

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

} // namespace

RunGuard::RunGuard(const QString& key)
    : key(key)
    , memLockKey(generateKeyHash(key, QStringLiteral("_memLockKey")))
    , sharedmemKey(generateKeyHash(key, QStringLiteral("_sharedmemKey")))
    , sharedMem(sharedmemKey)
    , memLock(memLockKey, 1, QSystemSemaphore::Open)
{
    // A marker left behind by an instance that died without releasing it has
    // no process attached any more; attaching and detaching once removes it,
    // while the marker of a running instance survives.
    memLock.acquire();
    {
        QSharedMemory staleMarker(sharedmemKey);
        staleMarker.attach();
    }
    memLock.release();
}

RunGuard::~RunGuard()
{
    release();
}

bool RunGuard::isAnotherRunning()
{
    if (sharedMem.isAttached())
        return false;

    memLock.acquire();
    const bool isRunning = sharedMem.attach();
    if (isRunning)
        sharedMem.detach();
    memLock.release();

    return isRunning;
}

bool RunGuard::tryToRun()
{
    if (isAnotherRunning())
        return false;

    memLock.acquire();
    bool created = sharedMem.create(markerSize);
    if (!created && sharedMem.error() == QSharedMemory::AlreadyExists) {
        // The marker's system key comes from a key file in the temporary
        // folder. When a crashed instance's marker outlived its key file, a
        // new key file may map to that orphan: attaching found nothing, yet
        // creating collides. Attaching once through the new file and letting
        // go removes an orphan, while a running instance's marker survives.
        QSharedMemory orphan(sharedmemKey);
        if (orphan.attach())
            orphan.detach();
        created = sharedMem.create(markerSize);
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
    if (sharedMem.isAttached())
        sharedMem.detach();
    memLock.release();
}

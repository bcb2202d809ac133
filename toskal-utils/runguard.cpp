#include "runguard.h"

#include "platform/runtimefolder.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDebug>
#include <QFile>

#include <cerrno>
#include <fcntl.h>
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

// How often a marker key that another user's segment already takes is
// replaced by a fresh one before the guard gives up.
constexpr int markerKeyAttempts = 8;

QString inFolder(const QString& folder, const QString& name)
{
    return folder.isEmpty() ? QString() : folder + QLatin1Char('/') + name;
}

} // namespace

struct RunGuard::Location {
    QString folder;
    QString problem;
};

RunGuard::Location RunGuard::locate()
{
    Location location;
    location.folder = platform::RuntimeFolder::path(&location.problem);
    return location;
}

RunGuard::RunGuard(const QString& key)
    : RunGuard(key, locate())
{
}

RunGuard::RunGuard(const QString& key, const Location& location)
    : key(key)
    , memLockKey(generateKeyHash(key, QStringLiteral("_memLockKey")))
    , sharedmemKey(generateKeyHash(key, QStringLiteral("_sharedmemKey")))
    , folder(location.folder)
    , markerKeyFile(inFolder(location.folder, QStringLiteral("toskal-marker-") + sharedmemKey))
    , memLock(inFolder(location.folder, QStringLiteral("toskal-lock-") + memLockKey))
{
    if (folder.isEmpty()) {
        setUnusable(location.problem);
        return;
    }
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

void RunGuard::setUnusable(const QString& reason)
{
    if (!unusable.isEmpty())
        return;
    unusable = reason;
    qDebug().noquote() << "The single instance guard cannot be used:" << reason;
}

bool RunGuard::lock()
{
    if (folder.isEmpty())
        return false;
    if (memLock.acquire())
        return true;
    if (unusable.isEmpty())
        qDebug() << "Could not take the single instance lock" << memLock.filePath() << ":"
                 << memLock.errorString();
    setUnusable(
        QStringLiteral("the lock %1 cannot be used: %2").arg(memLock.filePath(), memLock.errorString()));
    return false;
}

RunGuard::~RunGuard()
{
    release();
}

// The marker is a System V segment whose key the toolkit derives from the
// key file in the private folder (its inode), so it is this user's alone and
// every program of the family deriving the file name the same way finds the
// same segment. Given a native key, the toolkit adds no system semaphore of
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
    marker->setNativeKey(markerKeyFile);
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
    // A segment of another user under the same system key refuses the
    // attach: for this user nothing runs.
    const bool isRunning = probe->attach();
    if (isRunning)
        probe->detach();
    memLock.release();

    return isRunning;
}

bool RunGuard::renewMarkerKeyFile()
{
    // Made beside the old file before it goes, so it cannot get its inode.
    const QString fresh = markerKeyFile + QStringLiteral(".new");
    QFile::remove(fresh);
    const int fd = ::open(QFile::encodeName(fresh).constData(),
                          O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    ::close(fd);
    return ::rename(QFile::encodeName(fresh).constData(), QFile::encodeName(markerKeyFile).constData()) == 0;
}

bool RunGuard::tryToRun()
{
    if (holdsMarker())
        return true;
    // Probe and creation under one hold of the lock: no other instance of
    // this user can come in between.
    if (!lock())
        return false;
    {
        // A segment of another user under the same system key refuses the
        // attach: for this user nothing runs.
        const std::unique_ptr<QSharedMemory> probe = markerHandle();
        if (probe->attach()) {
            probe->detach();
            memLock.release();
            return false;
        }
    }
    bool created = false;
    for (int attempt = 0; attempt < markerKeyAttempts; ++attempt) {
        sharedMem = markerHandle();
        created = sharedMem->create(markerSize);
        if (created || sharedMem->error() != QSharedMemory::AlreadyExists)
            break;
        // A segment under this key, yet attaching found nothing. Either a
        // crashed instance's marker outlived its key file and the new key
        // file maps to that orphan: attaching once through the new file and
        // letting go removes it. Or the segment is another user's, which
        // only a new key file gets away from.
        const std::unique_ptr<QSharedMemory> orphan = markerHandle();
        if (orphan->attach()) {
            orphan->detach();
        } else if (orphan->error() != QSharedMemory::PermissionDenied || !renewMarkerKeyFile()) {
            break;
        } else {
            qDebug().noquote() << "Another user's shared memory had the key of" << markerKeyFile
                               << "; the marker takes a new key";
        }
    }
    if (!created)
        setUnusable(
            QStringLiteral("the marker %1 cannot be made: %2").arg(markerKeyFile, sharedMem->errorString()));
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

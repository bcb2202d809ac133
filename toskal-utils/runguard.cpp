/*
 * Decides whether this process may be the one instance running for a key, using two file locks
 * named from hashes of that key. memLock is held just around each check, while the instance lock
 * stays with the guard from a successful tryToRun() until release(). isAnotherRunning() takes the
 * instance lock merely to see whether it is free. When either lock cannot be used, setUnusable()
 * records why and the caller gets the cautious answer.
 */
#include "runguard.h"

#include "familymarker.h"
#include "platform/runtimefolder.h"

#include <QCryptographicHash>
#include <QDebug>

namespace
{

// The salt gives one key two different names, and the 40 hex digits fit a file name whatever
// characters the key holds. Processes meet on the same files only if key and salt match exactly.
QString generateKeyHash(const QString& key, const QString& salt)
{
    QByteArray data = key.toUtf8();
    data.append(salt.toUtf8());
    return QString::fromLatin1(QCryptographicHash::hash(data, QCryptographicHash::Sha1).toHex());
}

// An empty folder gives an empty path, since joining would yield "/name" in the root directory.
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

// Members initialise in declaration order, so the keys must stay declared ahead of the locks whose
// paths use them.
RunGuard::RunGuard(const QString& key, const Location& location)
    : key(key)
    , memLockKey(generateKeyHash(key, QStringLiteral("_memLockKey")))
    , sharedmemKey(generateKeyHash(key, QStringLiteral("_sharedmemKey")))
    , folder(location.folder)
    , memLock(inFolder(location.folder, QStringLiteral("toskal-lock-") + memLockKey))
    , instance(inFolder(location.folder, QStringLiteral("toskal-instance-") + sharedmemKey))
{
    if (folder.isEmpty())
        setUnusable(location.problem);
}

RunGuard::~RunGuard()
{
    release();
}

void RunGuard::setUnusable(const QString& reason)
{
    // The first reason stays, so a later failure cannot hide the original cause.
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

bool RunGuard::isAnotherRunning()
{
    if (holding)
        return false;
    // Not without the lock: the probe's own moment on the instance lock
    // could make a start at the same time give way.
    if (!lock())
        return true;
    const InterProcessLock::Attempt attempt = instance.tryAcquire();
    // The probe gives the instance lock back before memLock, so that no other check finds it taken
    // by a mere probe.
    if (attempt == InterProcessLock::Attempt::Taken)
        instance.release();
    memLock.release();
    if (attempt == InterProcessLock::Attempt::Failed) {
        setUnusable(QStringLiteral("the lock %1 cannot be used: %2")
                        .arg(instance.filePath(), instance.errorString()));
        return true;
    }
    return attempt == InterProcessLock::Attempt::HeldElsewhere;
}

bool RunGuard::tryToRun()
{
    if (holding)
        return true;
    if (!lock())
        return false;
    const InterProcessLock::Attempt attempt = instance.tryAcquire();
    memLock.release();
    if (attempt == InterProcessLock::Attempt::Failed)
        setUnusable(QStringLiteral("the lock %1 cannot be used: %2")
                        .arg(instance.filePath(), instance.errorString()));
    if (attempt != InterProcessLock::Attempt::Taken)
        return false;
    holding = true;
    marker = std::make_unique<FamilyMarker>(sharedmemKey, memLockKey);
    return true;
}

void RunGuard::release()
{
    if (!holding)
        return;
    // The family's marker goes first: once the instance lock is free, the
    // next instance may put up its own.
    marker.reset();
    instance.release();
    holding = false;
}

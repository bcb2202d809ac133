// A program of the product family as it finds the running application with
// nothing but the toolkit's own classes: the two keys hashed from the guard
// key, a shared-memory segment and a system semaphore under them. It builds
// the guard, asks once whether another instance runs, and prints "running"
// or "not running".
//
// Usage: toskal-family-probe [KEY]   (KEY defaults to "toskal")

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QSharedMemory>
#include <QSystemSemaphore>

#include <cstdio>

namespace
{

QString generateKeyHash(const QString& key, const QString& salt)
{
    QByteArray data = key.toUtf8();
    data.append(salt.toUtf8());
    return QString::fromLatin1(QCryptographicHash::hash(data, QCryptographicHash::Sha1).toHex());
}

class FamilyGuard
{
public:
    explicit FamilyGuard(const QString& key)
        : memLockKey(generateKeyHash(key, QStringLiteral("_memLockKey")))
        , sharedmemKey(generateKeyHash(key, QStringLiteral("_sharedmemKey")))
        , sharedMem(sharedmemKey)
        , memLock(memLockKey, 1, QSystemSemaphore::Open)
    {
        memLock.acquire();
        {
            // Removes a marker that nobody is attached to any more.
            QSharedMemory fix(sharedmemKey);
            fix.attach();
        }
        memLock.release();
    }

    bool isAnotherRunning()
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

private:
    const QString memLockKey;
    const QString sharedmemKey;
    QSharedMemory sharedMem;
    QSystemSemaphore memLock;
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    FamilyGuard guard(arguments.size() > 1 ? arguments.at(1) : QStringLiteral("toskal"));
    std::puts(guard.isAnotherRunning() ? "running" : "not running");
    return 0;
}

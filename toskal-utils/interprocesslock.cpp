#include "interprocesslock.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

InterProcessLock::InterProcessLock(const QString& filePath)
    : path(filePath)
{
}

InterProcessLock::~InterProcessLock()
{
    if (fd >= 0)
        ::close(fd); // also lets go of a lock still held
}

bool InterProcessLock::open()
{
    if (fd >= 0)
        return true;
    // Not inherited by the programs this process starts: a child holding a
    // copy would keep the lock for as long as it runs.
    fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        error = QString::fromLocal8Bit(std::strerror(errno));
    return fd >= 0;
}

bool InterProcessLock::acquire()
{
    if (!open())
        return false;
    int result;
    do {
        result = ::flock(fd, LOCK_EX);
    } while (result != 0 && errno == EINTR);
    if (result != 0)
        error = QString::fromLocal8Bit(std::strerror(errno));
    return result == 0;
}

InterProcessLock::Attempt InterProcessLock::tryAcquire()
{
    if (!open())
        return Attempt::Failed;
    int result;
    do {
        result = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (result != 0 && errno == EINTR);
    if (result == 0)
        return Attempt::Taken;
    if (errno == EWOULDBLOCK)
        return Attempt::HeldElsewhere;
    error = QString::fromLocal8Bit(std::strerror(errno));
    return Attempt::Failed;
}

bool InterProcessLock::release()
{
    return fd >= 0 && ::flock(fd, LOCK_UN) == 0;
}

/*
 * Chooses the folder for the user's private files and checks it before handing it out. path()
 * tries the session's folder, then makes or reuses the fallback; checkPrivate() judges both. Its
 * empty string means the folder is usable, while an empty one from path() means failure.
 */
#include "runtimefolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform
{

namespace
{

QString systemError(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// Why folder may not hold the user's private files, or an empty string. A
// link is refused where the program named the folder itself (follow false).
QString checkPrivate(const QString& folder, bool follow)
{
    // Owner and mode are read from this open descriptor, so they belong to the folder opened even
    // if the name changes meanwhile.
    const int fd = ::open(QFile::encodeName(folder).constData(),
                          O_RDONLY | O_DIRECTORY | O_CLOEXEC | (follow ? 0 : O_NOFOLLOW));
    if (fd < 0) {
        const int error = errno;
        // Opening a link with these flags can fail with either error, so lstat finds out whether
        // it was one.
        if (!follow && (error == ELOOP || error == ENOTDIR)) {
            struct stat link {
            };
            if (::lstat(QFile::encodeName(folder).constData(), &link) == 0 && S_ISLNK(link.st_mode))
                return QStringLiteral("%1 is a symbolic link").arg(folder);
        }
        if (error == ENOTDIR)
            return QStringLiteral("%1 is not a folder").arg(folder);
        return QStringLiteral("the folder %1 cannot be opened: %2").arg(folder, systemError(error));
    }
    struct stat info {
    };
    const int result = ::fstat(fd, &info);
    const int error = errno;
    ::close(fd);
    if (result != 0)
        return QStringLiteral("the folder %1 cannot be opened: %2").arg(folder, systemError(error));
    if (info.st_uid != ::geteuid())
        return QStringLiteral("the folder %1 belongs to another user (user id %2)")
            .arg(folder)
            .arg(info.st_uid);
    // Any right for group or others refuses the folder: 0750 leaves 050 and fails, 0700 leaves 0
    // and passes.
    if ((info.st_mode & 077) != 0)
        return QStringLiteral("the folder %1 is open to other users (mode %2, not 700)")
            .arg(folder)
            .arg(info.st_mode & 07777, 3, 8, QLatin1Char('0'));
    return QString();
}

} // namespace

QString RuntimeFolder::fallbackPath()
{
    return QDir::tempPath() + QStringLiteral("/toskal-") + QString::number(::geteuid());
}

QString RuntimeFolder::path(QString* problem)
{
    const QString session = qEnvironmentVariable("XDG_RUNTIME_DIR");
    // A session folder that fails is passed over without a report; only trouble with the fallback
    // reaches problem.
    if (!session.isEmpty() && QDir::isAbsolutePath(session) && checkPrivate(session, true).isEmpty())
        return QDir::cleanPath(session);

    const QString own = fallbackPath();
    // An existing name is no error yet, as an earlier run may have made it; checkPrivate() decides
    // below.
    if (::mkdir(QFile::encodeName(own).constData(), 0700) != 0 && errno != EEXIST) {
        const int error = errno;
        if (problem)
            *problem = QStringLiteral("the folder %1 cannot be made: %2").arg(own, systemError(error));
        return QString();
    }
    const QString refused = checkPrivate(own, false);
    if (!refused.isEmpty()) {
        if (problem)
            *problem = refused;
        return QString();
    }
    return own;
}

} // namespace platform

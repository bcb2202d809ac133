#include "filehelper.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QStandardPaths>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

void FileHelper::cleanWorkingDirectory()
{
    const QString directory = workingDirectory();
    // These two lines go to standard output directly, not through the log.
    std::printf("directory %s \n", directory.toUtf8().constData());
    if (!QFileInfo(directory).isDir()) {
        std::printf("creating directory \n");
        // The documents folder itself may be missing too (a fresh account, a
        // session that never ran the user folders' set-up): it is made where
        // the desktop's user folders say it belongs.
        if (!QDir().mkpath(directory))
            std::printf("cannot create directory \n");
    }
    std::fflush(stdout);

    for (const char* pipeName : {"fifo1", "fifo2", "refifo"})
        QFile::remove(directory + QDir::separator() + QLatin1String(pipeName));
}

// Tests by opening for reading, so a file this process may not read counts as absent.
bool FileHelper::fileExists(const char* path)
{
    if (!path)
        return false;
    std::ifstream file(path);
    return file.good();
}

QString FileHelper::workingDirectory()
{
    // The first existing documents directory, with its trailing "/".
    QString documents =
        QStandardPaths::locate(QStandardPaths::DocumentsLocation, QString(), QStandardPaths::LocateDirectory);
    if (documents.isEmpty()) {
        // None exists yet: the one the user folders name (XDG_DOCUMENTS_DIR,
        // by default ~/Documents), which the clean-up creates. Never a path
        // relative to the current directory: the engine runs in another one
        // and must find the same folder by the same rule. Once made, it is
        // the existing folder above, also for the user folders' own set-up
        // when it runs later, so the files never move.
        QString named = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        if (named.isEmpty())
            named = QDir::homePath() + QStringLiteral("/Documents");
        documents = QDir(named).absolutePath() + QLatin1Char('/');
    }
    return documents + QStringLiteral("Toskal");
}

namespace
{

const char saveCopyLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";

QString saveCopyName(const QFileInfo& target)
{
    QString name = FileHelper::saveCopyPrefix(target.absoluteFilePath());
    for (int i = 0; i < 6; ++i)
        name += QLatin1Char(
            saveCopyLetters[QRandomGenerator::global()->bounded(int(sizeof saveCopyLetters) - 1)]);
    return target.absoluteDir().filePath(name);
}

void removeLeftoverSaveCopies(const QFileInfo& target)
{
    const QDir directory = target.absoluteDir();
    const QString prefix = FileHelper::saveCopyPrefix(target.absoluteFilePath());
    // Without name filters: the toolkit turns them into regular expressions.
    const QStringList candidates = directory.entryList(QDir::Files | QDir::Hidden);
    for (const QString& name : candidates) {
        if (!FileHelper::isPrefixAndTail(name, prefix, 6, saveCopyLetters))
            continue;
        const QFileInfo candidate(directory.filePath(name));
        if (!candidate.isSymLink())
            QFile::remove(candidate.filePath());
    }
}

// The size is compared first, so a file of another length is never read. A file that cannot be
// opened counts as different and goes on to replaceFile().
bool holdsExactly(const QFileInfo& target, const QByteArray& content)
{
    QFile file;
    return FileHelper::openRegularFile(&file, target.absoluteFilePath()) && file.size() == content.size() &&
           file.readAll() == content;
}

QString systemReason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

QString kindOf(mode_t mode)
{
    if (S_ISDIR(mode))
        return QStringLiteral("a folder");
    if (S_ISFIFO(mode))
        return QStringLiteral("a pipe");
    if (S_ISSOCK(mode))
        return QStringLiteral("a socket");
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return QStringLiteral("a device");
    return QStringLiteral("of an unknown kind");
}

// Why the link at path, whose own status is link, is not to be followed, or
// an empty string. A link is followed only where nobody else can have put it
// there or swapped it since: it is the person's own, and it lies in a folder
// of theirs (or the system's) that nobody else may write, or in a sticky one
// where nobody else may rename or remove what is theirs. This is the rule of
// the kernel's protected links, made strict: a link of another user is never
// followed, and neither is one in a folder others may change.
QString linkRefusal(const QString& path, const struct stat& link)
{
    const uid_t self = ::geteuid();
    if (link.st_uid != self)
        return QStringLiteral("the link %1 belongs to another user (user id %2); it is not followed")
            .arg(path)
            .arg(link.st_uid);
    const QString folder = QFileInfo(path).absolutePath();
    struct stat info = {};
    if (::stat(QFile::encodeName(folder).constData(), &info) != 0)
        return QStringLiteral("the folder of the link %1 cannot be checked: %2")
            .arg(path, systemReason(errno));
    if (info.st_uid != self && info.st_uid != 0)
        return QStringLiteral("the link %1 lies in %2, which belongs to another user (user id %3); it is not "
                              "followed")
            .arg(path, folder)
            .arg(info.st_uid);
    if ((info.st_mode & (S_IWGRP | S_IWOTH)) != 0 && (info.st_mode & S_ISVTX) == 0)
        return QStringLiteral("the link %1 lies in %2, which others may write (mode %3); it is not followed")
            .arg(path, folder)
            .arg(info.st_mode & 07777, 3, 8, QLatin1Char('0'));
    return QString();
}

// The file a save writes: path, or the file the links at path lead to where
// each of them may be followed. False, with the reason, when a link may not
// be followed or what is there is no regular file: the save writes only
// what the settings' reader would read.
bool saveTarget(const QString& path, QFileInfo* target, QString* problem)
{
    QString current = QFileInfo(path).absoluteFilePath();
    for (int depth = 0; depth < 40; ++depth) {
        struct stat info = {};
        if (::lstat(QFile::encodeName(current).constData(), &info) != 0) {
            // Nothing there yet (or a folder on the way is missing, which the
            // copy's creation reports).
            target->setFile(current);
            return true;
        }
        if (S_ISDIR(info.st_mode)) {
            *problem = QStringLiteral("a folder or a link loop is in its place");
            return false;
        }
        if (!S_ISLNK(info.st_mode)) {
            if (!S_ISREG(info.st_mode)) {
                *problem = QStringLiteral("%1 is not a regular file: %2").arg(current, kindOf(info.st_mode));
                return false;
            }
            target->setFile(current);
            return true;
        }
        const QString refusal = linkRefusal(current, info);
        if (!refusal.isEmpty()) {
            *problem = refusal;
            return false;
        }
        current = QFileInfo(current).symLinkTarget();
    }
    *problem = QStringLiteral("a folder or a link loop is in its place");
    return false;
}

// Makes the folder's own entries (a rename into it) durable.
bool syncFolder(const QString& folder, QString* problem)
{
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        *problem =
            QStringLiteral("the folder could not be opened to make the save durable: ") + systemReason(errno);
        return false;
    }
    // The rename has already happened here; a failure means that it may not survive a power cut,
    // not that the old content is back.
    const bool synced = ::fsync(fd) == 0;
    if (!synced)
        *problem = QStringLiteral("the folder could not be synced: ") + systemReason(errno);
    ::close(fd);
    return synced;
}

// Writes content to a fresh temporary copy and renames it over the file;
// after a power cut the file is then the old or the new content, never
// empty, and the new one once this returns true.
bool replaceFile(const QFileInfo& target, const QByteArray& content, QString* problem)
{
    if (target.isSymLink() || target.isDir()) {
        *problem = QStringLiteral("a folder or a link loop is in its place");
        return false;
    }
    // A rename needs write permission on the folder, not on the file, so without this test a
    // read-only file would be replaced.
    if (target.exists() && !target.isWritable()) {
        *problem = QStringLiteral("the file may not be written");
        return false;
    }
    QFile copy;
    for (int attempt = 0; attempt < 16 && !copy.isOpen(); ++attempt) {
        copy.setFileName(saveCopyName(target));
        // A name that is taken is tried again; a folder that takes no file
        // ends the save.
        if (!copy.open(QIODevice::WriteOnly | QIODevice::NewOnly) && !copy.exists()) {
            *problem = QStringLiteral("no temporary copy could be made in %1: %2")
                           .arg(target.absolutePath(), copy.errorString());
            return false;
        }
    }
    if (!copy.isOpen()) {
        *problem = QStringLiteral("no free name for a temporary copy");
        return false;
    }
    // Set while the copy is still empty, so the content never sits under permissions other than
    // the file's. A new file keeps the default ones.
    bool written = !target.exists() || copy.setPermissions(target.permissions());
    if (!written)
        *problem = QStringLiteral("the permissions could not be kept: ") + copy.errorString();
    // flush() hands Qt's buffer to the kernel; without it the fsync below could miss part of the
    // content.
    if (written && !(copy.write(content) == content.size() && copy.flush())) {
        *problem = QStringLiteral("the temporary copy could not be written: ") + copy.errorString();
        written = false;
    }
    // Has to precede the rename, or a power cut could leave the file's name on data that never
    // reached the disk.
    if (written && ::fsync(copy.handle()) != 0) {
        *problem = QStringLiteral("the temporary copy could not be synced: ") + systemReason(errno);
        written = false;
    }
    copy.close();
    // std::rename replaces an existing file in one step, whereas QFile::rename refuses to
    // overwrite.
    if (written && std::rename(QFile::encodeName(copy.fileName()).constData(),
                               QFile::encodeName(target.absoluteFilePath()).constData()) == 0)
        return syncFolder(target.absolutePath(), problem);
    if (written)
        *problem =
            QStringLiteral("the temporary copy could not take the file's place: ") + systemReason(errno);
    // Reached only when a step up to the rename failed, so the target is still untouched and just
    // the copy has to go.
    copy.remove();
    return false;
}

} // namespace

// Both the naming of new copies and the search for leftovers build on this, so they stay in step:
// "/a/user.ini" gives ".user.ini.toskal-save-".
QString FileHelper::saveCopyPrefix(const QString& path)
{
    return QLatin1Char('.') + QFileInfo(path).fileName() + QStringLiteral(".toskal-save-");
}

bool FileHelper::isPrefixAndTail(const QString& name, const QString& prefix, int tailLength,
                                 const char* allowed)
{
    if (name.size() != prefix.size() + tailLength || !name.startsWith(prefix))
        return false;
    for (int i = prefix.size(); i < name.size(); ++i) {
        const ushort c = name.at(i).unicode();
        if (c == 0 || c >= 128 || !std::strchr(allowed, char(c)))
            return false;
    }
    return true;
}

bool FileHelper::replaceIfChanged(const QString& path, const QByteArray& content, QString* problem)
{
    QString why;
    QFileInfo target;
    bool replaced = saveTarget(path, &target, &why);
    if (replaced) {
        removeLeftoverSaveCopies(target);
        replaced = holdsExactly(target, content) || replaceFile(target, content, &why);
    }
    if (problem)
        *problem = replaced ? QString() : why;
    return replaced;
}

bool FileHelper::openRegularFile(QFile* file, const QString& path, QString* problem)
{
    QString why;
    // O_NONBLOCK: opening a pipe without a writer (or some devices) would
    // wait for one. O_NOCTTY: a terminal never becomes ours.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        why = errno == ENOENT ? QStringLiteral("missing") : systemReason(errno);
    } else {
        struct stat info = {};
        // Asks about the open descriptor rather than the path, so the kind checked is that of the
        // very file to be read, even if the path is replaced meanwhile.
        if (::fstat(fd, &info) != 0)
            why = systemReason(errno);
        else if (!S_ISREG(info.st_mode))
            why = QStringLiteral("not a regular file: ") + kindOf(info.st_mode);
        // Reads of a regular file never wait on O_NONBLOCK; clear it all the
        // same, the descriptor is the file's now.
        else if (::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0)
            why = systemReason(errno);
        else if (!file->open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle))
            why = file->errorString();
        // Once file has opened the descriptor, it closes it itself; after a failed step that is
        // left to this function.
        if (!why.isEmpty())
            ::close(fd);
    }
    if (problem)
        *problem = why;
    return why.isEmpty();
}

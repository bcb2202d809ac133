/*
 * Saves through a new file beside the target: open() creates it, write() fills it, sync() flushes
 * and closes it, and commit() renames it onto the target's name. These steps share the folder's
 * descriptor, the new file's descriptor and the first error; cancel(), which the destructor also
 * runs, clears away what an unfinished save holds. Where a journal folder is set, record() notes
 * the new file's path before that file exists, and the note goes once the file is in place or
 * removed, so removeLeftovers() can clear up after a killed process.
 */
#include "atomicfilewriter.h"

#include "filehelper.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

QByteArray nameOf(const QString& path)
{
    return QFile::encodeName(QFileInfo(path).fileName());
}

// Moves from onto to in folder; with noReplace, only where nothing is at to.
int renameIn(int folder, const QByteArray& from, const QByteArray& to, bool noReplace)
{
    if (!noReplace)
        return ::renameat(folder, from.constData(), folder, to.constData());
    if (::renameat2(folder, from.constData(), folder, to.constData(), RENAME_NOREPLACE) == 0)
        return 0;
    // Only these two errors are taken to mean that the exclusive rename is not supported; others,
    // such as EEXIST, go back to commit(), which reads errno for its message.
    if (errno != EINVAL && errno != ENOSYS)
        return -1;
    // A file system without the exclusive rename: a hard link is made only
    // where nothing is, too.
    if (::linkat(folder, from.constData(), folder, to.constData(), 0) != 0)
        return -1;
    ::unlinkat(folder, from.constData(), 0);
    return 0;
}

// A record is "<random>.pending", made as "<random>.new" and renamed once it
// holds its path and its maker's lock, so a record that is found under its
// final name has been held.
const QString recordSuffix = QStringLiteral(".pending");
const QString freshRecordSuffix = QStringLiteral(".new");
constexpr qint64 maximumRecordBytes = 8192;

bool writeWhole(int fd, const QByteArray& data)
{
    if (::ftruncate(fd, 0) != 0)
        return false;
    // Offsets count from the start of the file, not from the descriptor's position, so a second
    // call on the same record replaces the first path instead of adding to it.
    qint64 done = 0;
    while (done < data.size()) {
        const ssize_t written = ::pwrite(fd, data.constData() + done, size_t(data.size() - done), done);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        done += written;
    }
    return true;
}

// Whether path names a new file this writer made and left: a regular file
// of this user's with the writer's name.
bool isLeftover(const QByteArray& path)
{
    // Checked before anything is deleted on a record's word: a relative path would depend on the
    // current folder, and lstat looks at the name itself, so a symbolic link does not pass for the
    // regular file behind it.
    struct stat info = {};
    return QDir::isAbsolutePath(QFile::decodeName(path)) &&
           FileHelper::isPrefixAndTail(QFileInfo(QFile::decodeName(path)).fileName(),
                                       AtomicFileWriter::temporaryPrefix(), 8, "0123456789abcdef") &&
           ::lstat(path.constData(), &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == ::geteuid();
}

} // namespace

AtomicFileWriter::AtomicFileWriter(const QString& path, Existing existing)
    : path(path)
    , existing(existing)
{
}

AtomicFileWriter::~AtomicFileWriter()
{
    cancel();
}

bool AtomicFileWriter::fail(const QString& what, int number)
{
    // Only the first failure is kept; write() then refuses to go on.
    if (!failed) {
        failed = true;
        error = QStringLiteral("%1: %2").arg(what, QString::fromLocal8Bit(std::strerror(number)));
    }
    return false;
}

bool AtomicFileWriter::failInFolder(const QString& what, int number)
{
    if (number != EACCES && number != EPERM)
        return fail(what, number);
    // "Permission denied" alone does not say whose the folder is.
    const QString folder = QFileInfo(path).absolutePath();
    struct stat info = {};
    QString why;
    if (::stat(QFile::encodeName(folder).constData(), &info) == 0 && info.st_uid != ::geteuid())
        why = QStringLiteral("the folder %1 belongs to another user (user id %2), who has not let you write "
                             "in it")
                  .arg(folder)
                  .arg(info.st_uid);
    else
        why = QStringLiteral("you may not write in the folder %1").arg(folder);
    if (!failed) {
        failed = true;
        error = QStringLiteral("%1: %2").arg(what, why);
    }
    return false;
}

QString AtomicFileWriter::temporaryPrefix()
{
    return QStringLiteral(".toskal-save-");
}

bool AtomicFileWriter::open()
{
    const QString folder = QFileInfo(path).absolutePath();
    // Held until commit() or cancel(), so that creating, renaming and deleting happen in this one
    // folder even if its path changes meanwhile.
    folderFd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderFd < 0)
        return failInFolder(QStringLiteral("cannot open the folder %1").arg(folder), errno);
    // A taken name gives EEXIST and another draw, up to 100 in all. A draw of 42 gives
    // .toskal-save-0000002a, with the eight lowercase digits that isLeftover() looks for.
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        // Of a fixed length, whatever the target's: a name the file system
        // takes as the target's takes this one too.
        const QString name =
            temporaryPrefix() +
            QStringLiteral("%1").arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
        // Recorded before the file is created: a kill between the two leaves a record without a
        // file, which removeLeftovers() discards, where the other order could leave a file without
        // a record.
        record(folder + QLatin1Char('/') + name);
        fd = ::openat(folderFd, QFile::encodeName(name).constData(),
                      O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0)
            temporary = folder + QLatin1Char('/') + name;
        else if (errno != EEXIST)
            return failInFolder(QStringLiteral("cannot create a file in %1").arg(folder), errno);
    }
    if (fd < 0)
        return fail(QStringLiteral("cannot create a file in %1").arg(folder), EEXIST);
    return true;
}

bool AtomicFileWriter::write(const char* data, qint64 size)
{
    if (failed || fd < 0)
        return false;
    // One call may take only part of the data: if the first takes 4096 of 10000 bytes, the next
    // round offers the other 5904.
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size_t(size));
        if (written < 0 && errno == EINTR)
            continue;
        // A write that returns 0 sets no errno, so it is reported as a full disk.
        if (written <= 0)
            return fail(QStringLiteral("cannot write %1").arg(temporary), written < 0 ? errno : ENOSPC);
        data += written;
        size -= written;
    }
    return true;
}

bool AtomicFileWriter::sync()
{
    // Lets commit() follow an explicit sync(), after which fd is already closed.
    if (synced)
        return true;
    if (failed || fd < 0)
        return false;
    if (::fsync(fd) != 0)
        return fail(QStringLiteral("cannot write %1").arg(temporary), errno);
    const int closed = ::close(fd);
    // Forgotten before the result is looked at: Linux gives the descriptor up even when close()
    // reports an error, and cancel() could otherwise close a number that belongs to another file
    // by then.
    fd = -1;
    if (closed != 0)
        return fail(QStringLiteral("cannot write %1").arg(temporary), errno);
    synced = true;
    return true;
}

bool AtomicFileWriter::commit()
{
    if (!sync())
        return false;
    if (renameIn(folderFd, nameOf(temporary), nameOf(path), existing == Existing::Refuse) != 0) {
        const int number = errno;
        if (number == EEXIST) {
            failed = true;
            error = QStringLiteral("%1 exists already").arg(path);
            return false;
        }
        return fail(QStringLiteral("cannot put the file in place as %1").arg(path), number);
    }
    // Cleared so that the destructor's cancel() has nothing to delete. The record goes only after
    // the rename, since until then it is what leads to the new file after a kill.
    temporary.clear();
    releaseRecord();
    // The new name itself is to survive a power cut as well.
    ::fsync(folderFd);
    ::close(folderFd);
    folderFd = -1;
    return true;
}

void AtomicFileWriter::cancel()
{
    if (fd >= 0) {
        ::close(fd);
        fd = -1;
    }
    // Deleted before its record is released, so a kill in between leaves no unrecorded file.
    if (!temporary.isEmpty() && folderFd >= 0)
        ::unlinkat(folderFd, nameOf(temporary).constData(), 0);
    temporary.clear();
    releaseRecord();
    if (folderFd >= 0) {
        ::close(folderFd);
        folderFd = -1;
    }
}

void AtomicFileWriter::setJournalFolder(const QString& folder)
{
    journalFolder = folder;
}

void AtomicFileWriter::record(const QString& newFile)
{
    if (journalFolder.isEmpty())
        return;
    const QByteArray content = QFile::encodeName(newFile);
    if (recordFd >= 0) {
        // Another name for the new file: the record follows it.
        if (!writeWhole(recordFd, content))
            releaseRecord();
        return;
    }
    // A save goes on without its record where the folder takes none.
    QDir().mkpath(QFileInfo(journalFolder).absolutePath());
    ::mkdir(QFile::encodeName(journalFolder).constData(), 0700);
    const QString base = journalFolder + QLatin1Char('/') +
                         QStringLiteral("%1%2")
                             .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'))
                             .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
    const QByteArray fresh = QFile::encodeName(base + freshRecordSuffix);
    recordFd = ::open(fresh.constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (recordFd < 0)
        return;
    recordPath = base + recordSuffix;
    if (::flock(recordFd, LOCK_EX | LOCK_NB) != 0 || !writeWhole(recordFd, content) ||
        ::rename(fresh.constData(), QFile::encodeName(recordPath).constData()) != 0) {
        ::unlink(fresh.constData());
        ::close(recordFd);
        recordFd = -1;
        recordPath.clear();
    }
}

// The name goes while the lock is still held, so removeLeftovers() does not find a finished record
// in the folder that nobody holds.
void AtomicFileWriter::releaseRecord()
{
    if (recordFd < 0)
        return;
    ::unlink(QFile::encodeName(recordPath).constData());
    ::close(recordFd);
    recordFd = -1;
    recordPath.clear();
}

QStringList AtomicFileWriter::removeLeftovers(const QString& journalFolder)
{
    QStringList removed;
    const QDir folder(journalFolder);
    const QStringList records =
        folder.entryList({QLatin1Char('*') + recordSuffix, QLatin1Char('*') + freshRecordSuffix},
                         QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& name : records) {
        const QByteArray path = QFile::encodeName(folder.filePath(name));
        const int fd = ::open(path.constData(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            continue;
        // The lock belongs to each separate opening of the record, so a save under way in this
        // same process is passed over too.
        struct stat info = {};
        // Held: its save is under way in a process that runs.
        if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != ::geteuid() ||
            ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            ::close(fd);
            continue;
        }
        QByteArray newFile(int(maximumRecordBytes), Qt::Uninitialized);
        const ssize_t length = ::pread(fd, newFile.data(), size_t(newFile.size()), 0);
        newFile.resize(length > 0 ? int(length) : 0);
        // A record still named .new dates from before open() created the file it would name, so
        // only the record itself is removed.
        if (name.endsWith(recordSuffix) && isLeftover(newFile) && ::unlink(newFile.constData()) == 0)
            removed.append(QFile::decodeName(newFile));
        ::unlink(path.constData());
        ::close(fd);
    }
    return removed;
}

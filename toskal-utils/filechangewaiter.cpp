#include "filechangewaiter.h"

#include "pollingloopcontrol.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

namespace
{

// A writer that rewrites the file in place writes and closes it; one that
// keeps it open is told by its writes, as a wait may last well beyond a poll.
// An atomic replacement is a rename, or a link where the file did not exist
// before (a file made without a name first). A file that is created empty and
// written afterwards is read twice, the empty one passed over. Writes into
// the pipes of the folder wake the loop too, only while commands run, and it
// goes back to sleep. A move or removal of the folder itself leaves the watch
// on something the path no longer leads to.
// A file removed or renamed away ends the wait as well: from then on it is
// missing, which is looked for on every poll.
constexpr std::uint32_t watchedEvents = IN_CREATE | IN_MODIFY | IN_CLOSE_WRITE | IN_MOVED_TO | IN_DELETE |
                                        IN_MOVED_FROM | IN_MOVE_SELF | IN_DELETE_SELF | IN_ONLYDIR;
// The folder's own name coming and going in its parent.
constexpr std::uint32_t parentEvents = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_ONLYDIR;

// statfs f_type of the file systems whose changes all pass through this
// kernel (linux/magic.h, and zfs's own).
constexpr long ext4Magic = 0xEF53; // ext2, ext3 and ext4 alike
constexpr long xfsMagic = 0x58465342;
constexpr long btrfsMagic = 0x9123683E;
constexpr long tmpfsMagic = 0x01021994;
constexpr long f2fsMagic = 0xF2F52010;
constexpr long zfsMagic = 0x2FC12FC1;

} // namespace

bool FileChangeWaiter::kernelTellsEveryChange(const QByteArray& folder)
{
    struct statfs fs;
    if (::statfs(folder.constData(), &fs) != 0)
        return false;
    switch (static_cast<long>(fs.f_type)) {
    case ext4Magic:
    case xfsMagic:
    case btrfsMagic:
    case tmpfsMagic:
    case f2fsMagic:
    case zfsMagic:
        return true;
    default:
        return false;
    }
}

FileChangeWaiter::FileChangeWaiter(bool watching, ChangesTold changesTold)
    : changesTold(std::move(changesTold))
{
    if (watching)
        inotifyFd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
}

FileChangeWaiter::~FileChangeWaiter()
{
    if (inotifyFd >= 0)
        ::close(inotifyFd);
}

bool FileChangeWaiter::wait(PollingLoopControl& loop, const QString& path, int pollMs, int quietMs)
{
    using Clock = std::chrono::steady_clock;
    const Clock::time_point start = Clock::now();
    Clock::time_point deadline = start + std::chrono::milliseconds(pollMs);
    auto msLeft = [&deadline] {
        return int(std::max<std::int64_t>(
            std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count(), 0));
    };
    if (!follow(path)) {
        loop.sleep(pollMs);
        return false;
    }
    if (told)
        deadline = start + std::chrono::milliseconds(std::max(pollMs, quietMs));
    // Other files of the folder end the sleep too; it goes on for the rest.
    while (loop.sleepUntilReadable(msLeft(), inotifyFd)) {
        if (takeChanges())
            return true;
        if (!isWatching()) {
            // Nothing tells any more: back to the poll's length.
            deadline = std::min(deadline, start + std::chrono::milliseconds(pollMs));
            loop.sleep(msLeft());
            return false;
        }
    }
    return false;
}

void FileChangeWaiter::forget()
{
    takeChanges();
}

void FileChangeWaiter::dropWatches()
{
    if (watch >= 0)
        ::inotify_rm_watch(inotifyFd, watch);
    if (parentWatch >= 0 && parentWatch != watch)
        ::inotify_rm_watch(inotifyFd, parentWatch);
    watch = -1;
    parentWatch = -1;
    told = false;
    folder.clear();
}

bool FileChangeWaiter::follow(const QString& path)
{
    if (inotifyFd < 0)
        return false;
    const QFileInfo file(path);
    const QString absoluteFolder = file.absolutePath();
    const QByteArray wantedFolder = QFile::encodeName(absoluteFolder);
    fileName = QFile::encodeName(file.fileName());
    struct stat now;
    const bool reachable = ::stat(wantedFolder.constData(), &now) == 0;
    if (watch >= 0 && wantedFolder == folder && reachable && now.st_dev == folderDevice &&
        now.st_ino == folderInode)
        return true;

    dropWatches();
    if (fileName.isEmpty() || !reachable)
        return false;
    // The parent first: a replacement of the folder after this is told.
    const QFileInfo folderInfo(absoluteFolder);
    folderName = QFile::encodeName(folderInfo.fileName());
    if (!folderName.isEmpty())
        parentWatch = ::inotify_add_watch(inotifyFd, QFile::encodeName(folderInfo.absolutePath()).constData(),
                                          parentEvents);
    watch = ::inotify_add_watch(inotifyFd, wantedFolder.constData(), watchedEvents);
    if (watch < 0 || ::stat(wantedFolder.constData(), &now) != 0) {
        dropWatches();
        return false;
    }
    folder = wantedFolder;
    folderDevice = now.st_dev;
    folderInode = now.st_ino;
    // Without the parent's watch a replaced folder would be found only at
    // the next look.
    told = parentWatch >= 0 && changesTold && changesTold(folder);
    return true;
}

bool FileChangeWaiter::takeChanges()
{
    bool changed = false;
    alignas(inotify_event) char buffer[4096];
    ssize_t length;
    while (inotifyFd >= 0 && (length = ::read(inotifyFd, buffer, sizeof buffer)) > 0) {
        for (const char* at = buffer; at < buffer + length;) {
            const auto* event = reinterpret_cast<const inotify_event*>(at);
            at += sizeof(inotify_event) + event->len;
            if (event->mask & IN_Q_OVERFLOW) {
                changed = true; // events were lost, ours perhaps among them
            } else if (watch < 0) {
                // left over from watches dropped before
            } else if (event->wd == parentWatch && event->wd != watch) {
                if (event->mask & IN_IGNORED) {
                    parentWatch = -1;
                    folder.clear(); // watched anew at the next wait
                } else if (event->len > 0 && folderName == event->name) {
                    // The folder's name was taken away or given to another
                    // folder: the next wait watches what the path leads to,
                    // and a new folder may hold the file already.
                    folder.clear();
                    if (event->mask & (IN_CREATE | IN_MOVED_TO))
                        changed = true;
                }
            } else if (event->wd != watch) {
                // left over from a folder watched before
            } else if (event->mask & (IN_IGNORED | IN_MOVE_SELF | IN_DELETE_SELF)) {
                // The folder is gone or elsewhere: watch again by its path.
                dropWatches();
            } else if (event->len > 0 && fileName == event->name) {
                changed = true;
            }
        }
    }
    return changed;
}

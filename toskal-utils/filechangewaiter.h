#ifndef FILECHANGEWAITER_H
#define FILECHANGEWAITER_H

#include <QByteArray>
#include <QString>

#include <functional>
#include <sys/types.h>

class PollingLoopControl;

// Lets a polling loop's sleep end as soon as one file is created, written,
// moved into place (a rename over it) or taken away, told by the kernel
// (inotify) for the file's folder. Other files of that folder wake the loop
// only when they are made, written, renamed or removed, and it goes back to
// sleep. Where the folder cannot
// be watched (missing, no inotify, watch limit reached), the sleep runs its
// full poll length, so the loop's own polling carries on; the watch is tried
// again on every wait and moves along when the file's folder changes.
//
// Where the kernel tells every change of the folder (local file systems; not
// network or FUSE file systems, whose changes made elsewhere it never sees),
// a wait may last longer than the poll, up to the caller's quiet length. The
// folder's parent is watched as well, and every wait checks that the path
// still leads to the watched folder (device and inode): a folder removed and
// made again while files in it are still open keeps its old watch alive, on a
// folder no longer reachable, until the last of them closes. One thread at a
// time may wait.
class FileChangeWaiter
{
public:
    // Whether the kernel tells every change of the folder at this path.
    using ChangesTold = std::function<bool(const QByteArray& folder)>;
    // Local file systems whose every change passes through this kernel: ext4
    // (and ext2/3), xfs, btrfs, tmpfs, f2fs and zfs, by statfs's f_type.
    static bool kernelTellsEveryChange(const QByteArray& folder);

    // With watching false every wait is a plain sleep of the poll length.
    explicit FileChangeWaiter(bool watching = true, ChangesTold changesTold = kernelTellsEveryChange);
    ~FileChangeWaiter();

    FileChangeWaiter(const FileChangeWaiter&) = delete;
    FileChangeWaiter& operator=(const FileChangeWaiter&) = delete;

    // Sleeps through loop, or less once a stop is asked for or the file at
    // path has changed since the previous wait: pollMs where changes may go
    // untold, quietMs where the kernel tells every change of the watched
    // folder. True when it ended for a change (or for a replaced folder, in
    // which the file may already be).
    bool wait(PollingLoopControl& loop, const QString& path, int pollMs, int quietMs);
    bool wait(PollingLoopControl& loop, const QString& path, int ms) { return wait(loop, path, ms, ms); }
    // Forgets the changes that happened before.
    void forget();
    // Whether the last wait could watch the file's folder.
    bool isWatching() const { return watch >= 0; }
    // Whether the last wait could watch it and trust the watch to tell every
    // change.
    bool isTold() const { return isWatching() && told; }

private:
    bool follow(const QString& path);
    void dropWatches();
    bool takeChanges();

    ChangesTold changesTold;
    int inotifyFd = -1;
    int watch = -1;
    int parentWatch = -1;
    bool told = false;
    QByteArray folder;
    QByteArray folderName;
    dev_t folderDevice = 0;
    ino_t folderInode = 0;
    QByteArray fileName;
};

#endif // FILECHANGEWAITER_H

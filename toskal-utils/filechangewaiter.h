#ifndef FILECHANGEWAITER_H
#define FILECHANGEWAITER_H

#include <QByteArray>
#include <QString>

class PollingLoopControl;

// Lets a polling loop's sleep end as soon as one file is created, written and
// closed, or moved into place (a rename over it), told by the kernel (inotify)
// for the file's folder. Other files of that folder wake the loop only when
// they are made, closed after writing or renamed, and it goes back to sleep;
// writes into pipes that stay open do not wake it at all. Where the folder cannot be
// watched (missing, no inotify, watch limit reached), the sleep runs its full
// length, so the loop's own polling carries on; the watch is tried again on
// every wait and moves along when the file's folder changes. One thread at a
// time may wait.
class FileChangeWaiter
{
public:
    // With watching false every wait is a plain sleep.
    explicit FileChangeWaiter(bool watching = true);
    ~FileChangeWaiter();

    FileChangeWaiter(const FileChangeWaiter&) = delete;
    FileChangeWaiter& operator=(const FileChangeWaiter&) = delete;

    // Sleeps ms milliseconds through loop, or less once a stop is asked for
    // or the file at path has changed since the previous wait. True when it
    // ended for a change.
    bool wait(PollingLoopControl& loop, const QString& path, int ms);
    // Forgets the changes that happened before.
    void forget();
    // Whether the last wait could watch the file's folder.
    bool isWatching() const { return watch >= 0; }

private:
    bool follow(const QString& path);
    bool takeChanges();

    int inotifyFd = -1;
    int watch = -1;
    QByteArray folder;
    QByteArray fileName;
};

#endif // FILECHANGEWAITER_H

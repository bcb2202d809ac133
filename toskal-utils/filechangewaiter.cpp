#include "filechangewaiter.h"

#include "pollingloopcontrol.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <sys/inotify.h>
#include <unistd.h>

namespace
{

// A writer that rewrites the file in place closes it when done; an atomic
// replacement is a rename, or a link where the file did not exist before (a
// file made without a name first). Single writes are not asked for: every
// write into a pipe of the folder would count. A file that is created empty
// and written afterwards is read twice, the empty one passed over. A move of
// the folder itself leaves the watch on a path that no longer holds the file.
constexpr std::uint32_t watchedEvents = IN_CREATE | IN_CLOSE_WRITE | IN_MOVED_TO | IN_MOVE_SELF | IN_ONLYDIR;

} // namespace

FileChangeWaiter::FileChangeWaiter(bool watching)
{
    if (watching)
        inotifyFd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
}

FileChangeWaiter::~FileChangeWaiter()
{
    if (inotifyFd >= 0)
        ::close(inotifyFd);
}

bool FileChangeWaiter::wait(PollingLoopControl& loop, const QString& path, int ms)
{
    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(ms);
    auto msLeft = [deadline] {
        return int(std::max<std::int64_t>(
            std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count(), 0));
    };
    if (!follow(path)) {
        loop.sleep(ms);
        return false;
    }
    // Other files of the folder end the sleep too; it goes on for the rest.
    while (loop.sleepUntilReadable(msLeft(), inotifyFd)) {
        if (takeChanges())
            return true;
        if (!isWatching()) {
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

bool FileChangeWaiter::follow(const QString& path)
{
    if (inotifyFd < 0)
        return false;
    const QFileInfo file(path);
    const QByteArray wantedFolder = QFile::encodeName(file.absolutePath());
    fileName = QFile::encodeName(file.fileName());
    if (watch >= 0 && wantedFolder == folder)
        return true;

    const int previous = watch;
    watch = fileName.isEmpty() ? -1 : ::inotify_add_watch(inotifyFd, wantedFolder.constData(), watchedEvents);
    folder = watch >= 0 ? wantedFolder : QByteArray();
    // The same folder under another name keeps its watch.
    if (previous >= 0 && previous != watch)
        ::inotify_rm_watch(inotifyFd, previous);
    return watch >= 0;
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
            } else if (event->wd != watch) {
                // left over from a folder watched before
            } else if (event->mask & (IN_IGNORED | IN_MOVE_SELF)) {
                // The folder is gone or elsewhere: watch again by its path.
                if (event->mask & IN_MOVE_SELF)
                    ::inotify_rm_watch(inotifyFd, watch);
                watch = -1;
                folder.clear();
            } else if (event->len > 0 && fileName == event->name) {
                changed = true;
            }
        }
    }
    return changed;
}

/*
 * Sets an inotify watch on the file's folder in the constructor and lets count() drain the queued
 * events later, adding those that carry the file's name to a running total.
 */
#include "filereadcounter.h"

#include <QFile>
#include <QFileInfo>

#include <sys/inotify.h>
#include <unistd.h>

FileReadCounter::FileReadCounter(const QString& path)
    : fileName(QFile::encodeName(QFileInfo(path).fileName()))
{
    // The folder is watched, so the file may come and go.
    fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd >= 0 && ::inotify_add_watch(fd, QFile::encodeName(QFileInfo(path).absolutePath()).constData(),
                                       IN_CLOSE_NOWRITE) < 0) {
        ::close(fd);
        fd = -1;
    }
}

FileReadCounter::~FileReadCounter()
{
    if (fd >= 0)
        ::close(fd);
}

int FileReadCounter::count()
{
    alignas(inotify_event) char buffer[4096];
    ssize_t n;
    // The descriptor is non-blocking, so read() fails once the queue is empty, which ends the
    // loop.
    while (fd >= 0 && (n = ::read(fd, buffer, sizeof buffer)) > 0) {
        for (const char* at = buffer; at < buffer + n;) {
            const auto* event = reinterpret_cast<const inotify_event*>(at);
            if (event->len > 0 && fileName == event->name)
                ++reads;
            // len covers the name with its padding, so records differ in size.
            at += sizeof(inotify_event) + event->len;
        }
    }
    return reads;
}

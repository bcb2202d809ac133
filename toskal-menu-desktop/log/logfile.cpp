#include "logfile.h"

#include <QDateTime>
#include <QDir>
#include <QFile>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

// A steady clock, so that setting the system time neither stretches nor cuts short the intervals
// measured with it.
std::int64_t monotonicMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// Standard output only: the log handler itself must not be asked to log
// about the log.
void tellStandardOutput(const QString& text)
{
    const QByteArray bytes = text.toUtf8() + '\n';
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stdout);
    std::fflush(stdout);
}

// A line of the log file's own, in the form of the others.
QByteArray ownLine(const QString& text)
{
    const QDateTime now = QDateTime::currentDateTime();
    return (now.date().toString(QStringLiteral("dd.MM.yyyy")) + QLatin1Char(' ') +
            now.time().toString(Qt::TextDate) + QStringLiteral(": ") + text)
               .toUtf8() +
           '\n';
}

} // namespace

LogFile::LogFile(QString folder)
    : LogFile(std::move(folder), Limits())
{
}

LogFile::LogFile(QString folder, Limits limits)
    : LogFile(std::move(folder), limits, monotonicMs)
{
}

LogFile::LogFile(QString folder, Limits limits, Clock clock)
    : logFolder(std::move(folder))
    , limits(limits)
    , clock(std::move(clock))
{
    writer = std::thread([this] { run(); });
}

LogFile::~LogFile()
{
    {
        std::lock_guard<std::mutex> lock(mutex);
        // Queued before the stop flag is set and under the same lock: the writer leaves only when
        // the queue is empty, so these last counts are still handled.
        enqueueSummaries();
        stopping = true;
    }
    wakeWriter.notify_one();
    writer.join();
    closeFile();
}

namespace
{
std::atomic<LogFile*> currentFile{nullptr};
}

void LogFile::setCurrent(LogFile* file)
{
    currentFile.store(file);
}

LogFile* LogFile::current()
{
    return currentFile.load();
}

QString LogFile::defaultFolder()
{
    QString state = qEnvironmentVariable("XDG_STATE_HOME");
    if (state.isEmpty() || !QDir::isAbsolutePath(state))
        state = QDir::homePath() + QStringLiteral("/.local/state");
    return state + QStringLiteral("/Toskal");
}

void LogFile::append(const QByteArray& line)
{
    append(line, LineKind());
}

void LogFile::append(const QByteArray& line, const LineKind& kind)
{
    {
        std::lock_guard<std::mutex> lock(mutex);
        const std::int64_t now = clock();
        if (kind.engineStart) {
            startLinesLeft = limits.engineLinesPerStart;
            startBytesLeft = limits.engineBytesPerStart;
        }
        if (!kind.repeatKey.isEmpty() && kind.repeatKey == lastRepeatKey) {
            ++repeats;
            if (now - repeatSinceMs >= limits.repeatReportIntervalMs) {
                enqueue(ownLine(QStringLiteral("(repeated %1 times)").arg(repeats)));
                repeats = 0;
                repeatSinceMs = now;
            }
        } else {
            if (repeats > 0)
                enqueue(ownLine(QStringLiteral("(repeated %1 times)").arg(repeats)));
            repeats = 0;
            lastRepeatKey = kind.repeatKey;
            repeatSinceMs = now;
            bool written = true;
            if (kind.engineOutput) {
                if (engineWindowStartMs < 0 || now - engineWindowStartMs >= limits.engineWindowMs) {
                    if (engineLinesHeldBack > 0)
                        enqueue(
                            ownLine(QStringLiteral("%1 engine lines not written").arg(engineLinesHeldBack)));
                    engineLinesHeldBack = 0;
                    heldBackTail.clear();
                    heldBackTailBytes = 0;
                    engineWindowStartMs = now;
                    engineLinesInWindow = 0;
                    engineBytesInWindow = 0;
                }
                if (startLinesLeft > 0 && line.size() <= startBytesLeft) {
                    --startLinesLeft;
                    startBytesLeft -= line.size();
                } else {
                    written = engineLinesInWindow < limits.engineLinesPerWindow &&
                              engineBytesInWindow + line.size() <= limits.engineBytesPerWindow;
                    if (written) {
                        ++engineLinesInWindow;
                        engineBytesInWindow += line.size();
                    } else {
                        ++engineLinesHeldBack;
                        heldBackTail.push_back(line);
                        heldBackTailBytes += line.size();
                        while (!heldBackTail.empty() &&
                               (static_cast<int>(heldBackTail.size()) > limits.engineTailLines ||
                                heldBackTailBytes > limits.engineTailBytes)) {
                            heldBackTailBytes -= heldBackTail.front().size();
                            heldBackTail.pop_front();
                        }
                    }
                }
            }
            if (kind.failure)
                enqueueHeldBackTail();
            if (written)
                enqueue(line);
        }
    }
    wakeWriter.notify_one();
}

void LogFile::enqueueHeldBackTail()
{
    if (heldBackTail.empty())
        return;
    const std::uint64_t before = engineLinesHeldBack - heldBackTail.size();
    if (before > 0)
        enqueue(ownLine(QStringLiteral("%1 engine lines not written").arg(before)));
    enqueue(ownLine(QStringLiteral("The engine's last %1 lines, held back until this failure:")
                        .arg(heldBackTail.size())));
    for (const QByteArray& held : heldBackTail)
        enqueue(held);
    heldBackTail.clear();
    heldBackTailBytes = 0;
    engineLinesHeldBack = 0;
}

void LogFile::enqueue(const QByteArray& line)
{
    ++appendedCount;
    if (static_cast<int>(queue.size()) >= limits.maximumQueuedLines) {
        // A dropped line counts as done at once, since the writer will never see it and a flush
        // would otherwise wait for it until the timeout.
        ++droppedCount;
        ++doneCount;
        return;
    }
    queue.push_back(line);
}

void LogFile::enqueueSummaries()
{
    if (repeats > 0)
        enqueue(ownLine(QStringLiteral("(repeated %1 times)").arg(repeats)));
    repeats = 0;
    lastRepeatKey.clear();
    if (engineLinesHeldBack > 0)
        enqueue(ownLine(QStringLiteral("%1 engine lines not written").arg(engineLinesHeldBack)));
    engineLinesHeldBack = 0;
    heldBackTail.clear();
    heldBackTailBytes = 0;
}

bool LogFile::flush(int timeoutMs)
{
    std::unique_lock<std::mutex> lock(mutex);
    // What is held back for a summary is told now: the caller wants the file
    // to be complete.
    enqueueSummaries();
    wakeWriter.notify_one();
    const std::uint64_t target = appendedCount;
    // The wait releases the mutex, which the writer needs to take the queue and to raise
    // doneCount.
    return written.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return doneCount >= target; });
}

QString LogFile::currentPath() const
{
    return logFolder + QLatin1Char('/') + QLatin1String(baseName);
}

QString LogFile::rotatedPath(int index) const
{
    return index == 0 ? currentPath() : currentPath() + QLatin1Char('.') + QString::number(index);
}

QStringList LogFile::existingFiles() const
{
    QStringList files;
    for (int index = limits.keptFiles - 1; index >= 0; --index) {
        if (QFileInfo::exists(rotatedPath(index)))
            files.append(rotatedPath(index));
    }
    return files;
}

void LogFile::run()
{
    std::deque<QByteArray> batch;
    for (;;) {
        std::uint64_t dropped = 0;
        {
            std::unique_lock<std::mutex> lock(mutex);
            wakeWriter.wait(lock, [this] { return stopping || !queue.empty(); });
            if (queue.empty() && stopping)
                return;
            // The batch is empty here, so the swap leaves an empty queue and holds the lock only
            // briefly, whatever the number of lines.
            batch.swap(queue);
            dropped = droppedCount;
            droppedCount = 0;
        }
        if (dropped > 0)
            batch.push_front(QStringLiteral("(%1 log lines dropped: the log file could not keep up)\n")
                                 .arg(dropped)
                                 .toUtf8());
        // The notice was never counted as appended, so it is left out. With 20000 lines queued and
        // 5 dropped, doneCount already holds the 5 and gains 20000, not 20001.
        const auto count = static_cast<std::uint64_t>(batch.size()) - (dropped > 0 ? 1 : 0);
        writeBatch(batch);
        batch.clear();
        {
            std::lock_guard<std::mutex> lock(mutex);
            doneCount += count;
        }
        written.notify_all();
    }
}

void LogFile::writeBatch(std::deque<QByteArray>& batch)
{
    for (const QByteArray& line : batch) {
        if (lostLines > 0) {
            // The first line that can be written again says what is missing.
            const QByteArray notice = ownLine(
                QStringLiteral("(%1 log lines lost: the log file could not be written)").arg(lostLines));
            // While the notice itself fails, the line behind it is given up as well and added to
            // the count, so a later notice covers it.
            if (!writeLine(notice)) {
                ++lostLines;
                continue;
            }
            lostLines = 0;
        }
        if (!writeLine(line))
            ++lostLines;
    }
}

bool LogFile::writeLine(const QByteArray& line)
{
    if (!ensureOpen())
        return false; // Dropped: the file cannot be opened now.
    // An empty file takes a line of any size; otherwise a line above the bound would rotate the
    // files without ever fitting. With a bound of 2097152, a file of 2097100 bytes is rotated
    // before a line of 60.
    if (fileBytes > 0 && fileBytes + line.size() > limits.maximumFileBytes) {
        rotate();
        if (!ensureOpen())
            return false;
    }
    // One write per line: a line is in the file, whole, once this returns.
    const std::int64_t lineStart = fileBytes;
    const char* data = line.constData();
    qint64 left = line.size();
    while (left > 0) {
        // A write may take only part of the line; the loop carries on with the rest and repeats a
        // call interrupted by a signal.
        const ssize_t done = ::write(fd, data, static_cast<size_t>(left));
        if (done < 0 && errno == EINTR)
            continue;
        if (done <= 0) {
            reportFailure(currentPath(), done < 0 ? errno : ENOSPC);
            break;
        }
        data += done;
        left -= done;
        fileBytes += done;
    }
    if (left == 0) {
        reportRecovery();
        return true;
    }
    if (fileBytes != lineStart) {
        // A piece of the line is in the file: taken back, so the next line
        // starts a line of its own.
        if (::ftruncate(fd, lineStart) == 0)
            fileBytes = lineStart;
    }
    return false;
}

bool LogFile::ensureOpen()
{
    if (fd >= 0)
        return true;
    const std::int64_t now = monotonicMs();
    // Only a failed open leaves a time here, so a broken folder is tried once per interval and not
    // for every line.
    if (lastOpenAttemptMs >= 0 && now - lastOpenAttemptMs < limits.reopenIntervalMs)
        return false;
    lastOpenAttemptMs = now;
    QDir().mkpath(logFolder);
    const QByteArray path = QFile::encodeName(currentPath());
    // Readable by the owner only, and not inherited by programs this process starts. Appending
    // mode also puts the next write at the new end after a line was cut back.
    fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0) {
        reportFailure(currentPath(), errno);
        return false;
    }
    struct stat info = {};
    fileBytes = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) ? info.st_size : 0;
    // Without this reset, a rotation soon after opening would be refused its new file until the
    // interval had passed.
    lastOpenAttemptMs = -1;
    return true;
}

void LogFile::rotate()
{
    closeFile();
    // The oldest goes, the others move up by one.
    QFile::remove(rotatedPath(limits.keptFiles - 1));
    // From the oldest down, so no rename overwrites a file still to be moved: with four kept, .2
    // becomes .3, .1 becomes .2, and the current file becomes .1.
    for (int index = limits.keptFiles - 2; index >= 0; --index) {
        const QByteArray from = QFile::encodeName(rotatedPath(index));
        const QByteArray to = QFile::encodeName(rotatedPath(index + 1));
        ::rename(from.constData(), to.constData());
    }
}

void LogFile::closeFile()
{
    if (fd >= 0)
        ::close(fd);
    fd = -1;
    fileBytes = 0;
}

void LogFile::reportFailure(const QString& what, int error)
{
    // One message per outage; the flag stays set until a line has been written whole.
    if (failing)
        return;
    failing = true;
    tellStandardOutput(
        QStringLiteral("The log file %1 cannot be written (%2); log lines go to standard output "
                       "only until it can.")
            .arg(what, QString::fromLocal8Bit(std::strerror(error))));
}

void LogFile::reportRecovery()
{
    if (!failing)
        return;
    failing = false;
    tellStandardOutput(QStringLiteral("The log file %1 is written again.").arg(currentPath()));
}

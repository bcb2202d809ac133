#include "commandpipe.h"

#include <QDir>
#include <QFileInfo>
#include <QSocketNotifier>
#include <QTimer>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

// Anything else with the pipe's name (a file left behind, a dangling link) is
// replaced, since these names belong to the engine.
bool makePipe(const QString& path, QString* error)
{
    const QByteArray native = QFile::encodeName(path);
    struct stat info;
    if (::lstat(native.constData(), &info) == 0) {
        if (S_ISFIFO(info.st_mode))
            return true;
        ::unlink(native.constData());
    }
    if (::mkfifo(native.constData(), 0600) == 0 || errno == EEXIST)
        return true;
    *error = QStringLiteral("cannot create %1: %2").arg(path, QString::fromLocal8Bit(std::strerror(errno)));
    return false;
}

int openPipe(const QString& path, QString* error)
{
    // Reading and writing: never blocks, and the pipe never reaches its end
    // when a tool closes its side.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        *error = QStringLiteral("cannot open %1: %2").arg(path, QString::fromLocal8Bit(std::strerror(errno)));
    return fd;
}

} // namespace

CommandPipe::CommandPipe(QString commandPath, QString replyPath, QObject* parent)
    : QObject(parent)
    , commandPath(std::move(commandPath))
    , replyPath(std::move(replyPath))
{
    checkTimer = new QTimer(this);
    checkTimer->setInterval(500);
    connect(checkTimer, &QTimer::timeout, this, &CommandPipe::checkPipes);
}

CommandPipe::~CommandPipe()
{
    closePipes();
}

bool CommandPipe::open(QString* error)
{
    closePipes();
    QDir().mkpath(QFileInfo(commandPath).absolutePath());
    QDir().mkpath(QFileInfo(replyPath).absolutePath());
    if (!makePipe(commandPath, error) || !makePipe(replyPath, error))
        return false;
    commandFd = openPipe(commandPath, error);
    replyFd = commandFd < 0 ? -1 : openPipe(replyPath, error);
    if (commandFd < 0 || replyFd < 0) {
        closePipes();
        return false;
    }
    notifier = new QSocketNotifier(commandFd, QSocketNotifier::Read, this);
    connect(notifier, &QSocketNotifier::activated, this, &CommandPipe::readRequests);
    checkTimer->start();
    return true;
}

void CommandPipe::closePipes()
{
    delete notifier;
    notifier = nullptr;
    if (commandFd >= 0)
        ::close(commandFd);
    if (replyFd >= 0)
        ::close(replyFd);
    commandFd = replyFd = -1;
    pending.clear();
}

bool CommandPipe::isPipeOpenAt(int fd, const QString& path)
{
    struct stat opened;
    struct stat named;
    return fd >= 0 && ::fstat(fd, &opened) == 0 && ::stat(QFile::encodeName(path).constData(), &named) == 0 &&
           opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
}

void CommandPipe::checkPipes()
{
    if (isPipeOpenAt(commandFd, commandPath) && isPipeOpenAt(replyFd, replyPath))
        return;
    QString error;
    if (open(&error))
        emit notice(QStringLiteral("command pipes were missing, created them again"));
    else
        emit notice(error);
    // Keep looking even when this attempt failed.
    checkTimer->start();
}

void CommandPipe::readRequests()
{
    // A writer that never stops must neither keep this loop going nor make
    // the unfinished line grow: one activation takes at most what the pipe
    // holds at a time, and the notifier calls again for the rest.
    char buffer[512];
    for (qint64 taken = 0; taken < maximumBytesPerActivation;) {
        const ssize_t n = ::read(commandFd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        taken += n;
        pending.append(buffer, int(n));
        takeRequests();
    }
}

void CommandPipe::takeRequests()
{
    int end;
    while ((end = pending.indexOf('\n')) >= 0) {
        const QString line = QString::fromUtf8(pending.left(end)).trimmed();
        pending.remove(0, end + 1);
        if (line.isEmpty())
            continue;
        const int space = line.indexOf(QLatin1Char(' '));
        if (space < 0)
            emit commandReceived(QString(), line);
        else
            emit commandReceived(line.left(space), line.mid(space + 1).trimmed());
    }
    // No request is this long: a line that never ends is dropped.
    if (pending.size() > maximumRequestLength)
        pending.clear();
}

void CommandPipe::reply(const QString& requestId, const QString& answer)
{
    if (requestId.isEmpty() || replyFd < 0)
        return;
    const QByteArray line = (requestId + QLatin1Char(' ') + answer + QLatin1Char('\n')).toUtf8();
    // One short write is atomic; if nobody has collected earlier answers and
    // the pipe is full, this answer is dropped and its tool gives up.
    ssize_t written;
    do {
        written = ::write(replyFd, line.constData(), size_t(line.size()));
    } while (written < 0 && errno == EINTR);
}

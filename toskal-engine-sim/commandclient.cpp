#include "commandclient.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

const int retryMs = 50;
const int maximumAnswerLength = 4096;

class Descriptor
{
public:
    ~Descriptor()
    {
        if (fd >= 0)
            ::close(fd);
    }
    int fd = -1;
};

bool isPipe(int fd)
{
    struct stat info;
    return ::fstat(fd, &info) == 0 && S_ISFIFO(info.st_mode);
}

QString systemError()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

} // namespace

CommandClient::CommandClient(QString commandPath, QString replyPath)
    : commandPath(std::move(commandPath))
    , replyPath(std::move(replyPath))
{
}

CommandClient::Result CommandClient::send(const QString& command, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    const auto timeLeft = [&]() { return qMax<qint64>(0, timeoutMs - clock.elapsed()); };
    const QByteArray requestId = QByteArray::number(QCoreApplication::applicationPid());
    // An engine that ends between our open and our write must show up as an
    // error of the write, not end this process.
    std::signal(SIGPIPE, SIG_IGN);

    // The engine may be about to create its pipes: wait for them within the time given.
    Descriptor replies;
    for (;;) {
        replies.fd = ::open(QFile::encodeName(replyPath).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (replies.fd >= 0)
            break;
        if (errno != ENOENT && errno != EINTR) {
            lastDetail = QStringLiteral("cannot open %1: %2").arg(replyPath, systemError());
            return BadChannel;
        }
        if (timeLeft() == 0) {
            lastDetail = QStringLiteral("no engine: %1 does not exist").arg(replyPath);
            return NoEngine;
        }
        QThread::msleep(retryMs);
    }
    if (!isPipe(replies.fd)) {
        lastDetail = QStringLiteral("%1 is not a pipe").arg(replyPath);
        return BadChannel;
    }

    // One exchange at a time: tools running side by side would otherwise
    // take each other's answers.
    while (::flock(replies.fd, LOCK_EX | LOCK_NB) != 0) {
        if (timeLeft() == 0) {
            lastDetail = QStringLiteral("another command tool keeps the channel busy");
            return NoAnswer;
        }
        QThread::msleep(retryMs);
    }

    // Answers nobody collected (their tools gave up) are not ours.
    char buffer[512];
    while (::read(replies.fd, buffer, sizeof buffer) > 0) {
    }

    Descriptor requests;
    for (;;) {
        // Without a reader this fails with ENXIO instead of waiting for one.
        requests.fd = ::open(QFile::encodeName(commandPath).constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (requests.fd >= 0)
            break;
        if (errno != ENOENT && errno != ENXIO && errno != EINTR) {
            lastDetail = QStringLiteral("cannot open %1: %2").arg(commandPath, systemError());
            return BadChannel;
        }
        if (timeLeft() == 0) {
            lastDetail = QStringLiteral("no engine is reading %1").arg(commandPath);
            return NoEngine;
        }
        QThread::msleep(retryMs);
    }
    if (!isPipe(requests.fd)) {
        lastDetail = QStringLiteral("%1 is not a pipe").arg(commandPath);
        return BadChannel;
    }

    const QByteArray request = requestId + ' ' + command.toUtf8() + '\n';
    for (;;) {
        const ssize_t written = ::write(requests.fd, request.constData(), size_t(request.size()));
        if (written == request.size())
            break;
        if (written < 0 && errno != EAGAIN && errno != EINTR) {
            lastDetail = QStringLiteral("cannot write to %1: %2").arg(commandPath, systemError());
            return written < 0 && errno == EPIPE ? NoEngine : BadChannel;
        }
        if (timeLeft() == 0) {
            lastDetail = QStringLiteral("the engine does not take commands");
            return NoAnswer;
        }
        QThread::msleep(retryMs);
    }

    QByteArray received;
    for (;;) {
        int end;
        while ((end = received.indexOf('\n')) >= 0) {
            const QByteArray line = received.left(end).trimmed();
            received.remove(0, end + 1);
            const int space = line.indexOf(' ');
            if (space > 0 && line.left(space) == requestId) {
                lastDetail = QString::fromUtf8(line.mid(space + 1));
                return Answered;
            }
        }
        // No answer is this long: a line that never ends is dropped rather
        // than kept growing until the time is up.
        if (received.size() > maximumAnswerLength)
            received.clear();
        const qint64 left = timeLeft();
        if (left == 0) {
            lastDetail = QStringLiteral("the engine did not answer");
            return NoAnswer;
        }
        pollfd watch{replies.fd, POLLIN, 0};
        const int ready = ::poll(&watch, 1, int(qMin<qint64>(left, retryMs)));
        if (ready > 0 && (watch.revents & POLLIN)) {
            const ssize_t n = ::read(replies.fd, buffer, sizeof buffer);
            if (n > 0)
                received.append(buffer, int(n));
        } else if (ready > 0) {
            // The other side went away for a moment; do not spin on it.
            QThread::msleep(retryMs);
        }
    }
}

#include "locallistener.h"

#include "testwaits.h"

#include <QDebug>
#include <QFile>
#include <QLocalSocket>
#include <QPointer>
#include <QSocketNotifier>
#include <QTimer>

#include <cerrno>
#include <cstring>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace platform
{

namespace
{

QString systemError(int number)
{
    return QString::fromLocal8Bit(std::strerror(number));
}

// The socket's folder is private to the user; a connection is still taken
// only from a process of this same user.
bool peerIsThisUser(int connectionFd, uid_t* peer)
{
    struct ucred credentials = {};
    socklen_t length = sizeof credentials;
    if (::getsockopt(connectionFd, SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0)
        return false;
    *peer = credentials.uid;
    return credentials.uid == ::geteuid();
}

} // namespace

LocalListener::LocalListener(LineHandler handler, QObject* parent)
    : QObject(parent)
    , handler(std::move(handler))
{
}

LocalListener::~LocalListener()
{
    close();
}

void LocalListener::close()
{
    // The notifier goes first, so it never watches a descriptor that is closed or whose number is
    // in use again.
    delete notifier;
    notifier = nullptr;
    if (fd >= 0) {
        ::close(fd);
        fd = -1;
        QFile::remove(path);
    }
}

bool LocalListener::listen(const QString& socketPath)
{
    // Must run before path changes: it removes the file of the old socket by that name.
    close();
    path = socketPath;
    const QByteArray name = QFile::encodeName(path);
    struct sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    // The name needs room for its ending zero, which the zeroed address supplies. With the 108
    // bytes Linux gives sun_path, 107 bytes fit and 108 are refused.
    if (name.isEmpty() || size_t(name.size()) >= sizeof address.sun_path) {
        error = QStringLiteral("the socket path %1 is empty or too long").arg(path);
        return false;
    }
    std::memcpy(address.sun_path, name.constData(), size_t(name.size()));

    fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) {
        error = systemError(errno);
        return false;
    }
    // What a process that did not end in order left; the caller makes sure
    // that no live one of this user listens there.
    struct stat old {
    };
    // Only a socket is removed, and lstat does not follow a link. Anything else of that name
    // stays, and bind fails on it.
    if (::lstat(name.constData(), &old) == 0 && S_ISSOCK(old.st_mode))
        ::unlink(name.constData());
    // The mode is set between bind and listen, so no peer can connect before it is 0600.
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        ::chmod(name.constData(), 0600) != 0 || ::listen(fd, 64) != 0) {
        error = systemError(errno);
        ::close(fd);
        fd = -1;
        return false;
    }
    notifier = new QSocketNotifier(fd, QSocketNotifier::Read, this);
    connect(notifier, &QSocketNotifier::activated, this, &LocalListener::acceptPending);
    return true;
}

void LocalListener::acceptPending()
{
    while (fd >= 0 && connections < maximumConnections) {
        const int connectionFd = ::accept4(fd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (connectionFd >= 0) {
            take(connectionFd);
            continue;
        }
        const int failure = errno;
        if (failure == EAGAIN || failure == EWOULDBLOCK)
            break;
        if (failure == EINTR || failure == ECONNABORTED || failure == EPROTO)
            continue;
        // Out of descriptors or memory: the connection stays queued. Pause,
        // or the notifier would call again at once, and try again.
        qDebug().noquote() << "The local socket" << path
                           << "could not take a connection:" << systemError(failure);
        notifier->setEnabled(false);
        if (!retry) {
            retry = new QTimer(this);
            retry->setSingleShot(true);
            connect(retry, &QTimer::timeout, this, [this] {
                qDebug().noquote() << "The local socket" << path << "listens again";
                updateAccepting();
                acceptPending();
            });
        }
        retry->start(TestWaits::ms("connection-accept-retry", retryAfterErrorMs));
        return;
    }
    updateAccepting();
}

void LocalListener::updateAccepting()
{
    if (notifier)
        notifier->setEnabled(connections < maximumConnections && !(retry && retry->isActive()));
}

void LocalListener::take(int connectionFd)
{
    uid_t peer = uid_t(-1);
    if (!peerIsThisUser(connectionFd, &peer)) {
        qDebug().noquote() << "Refused a connection to" << path << "from user id" << qint64(peer);
        ::close(connectionFd);
        return;
    }
    auto* connection = new QLocalSocket(this);
    if (!connection->setSocketDescriptor(connectionFd, QLocalSocket::ConnectedState, QIODevice::ReadWrite)) {
        ::close(connectionFd);
        delete connection;
        return;
    }
    ++connections;
    connect(connection, &QObject::destroyed, this, &LocalListener::connectionGone);
    connect(connection, &QLocalSocket::disconnected, connection, &QObject::deleteLater);
    // A peer that sends nothing, or never ends its line, gets its time and
    // no more.
    auto* idle = new QTimer(connection);
    idle->setSingleShot(true);
    connect(idle, &QTimer::timeout, connection, [connection] {
        connection->abort();
        connection->deleteLater();
    });
    idle->start(TestWaits::ms("connection-line", idleLimitMs));
    connect(connection, &QLocalSocket::readyRead, this, [this, connection, idle] {
        if (idle->isActive())
            onLineArrived(connection, idle);
    });
    if (connection->bytesAvailable() > 0)
        QTimer::singleShot(0, connection, [this, connection, idle] {
            if (idle->isActive())
                onLineArrived(connection, idle);
        });
}

void LocalListener::onLineArrived(QLocalSocket* connection, QTimer* idle)
{
    // A line may arrive in pieces: wait for more, unless what is buffered already exceeds the
    // bound.
    if (!connection->canReadLine()) {
        if (connection->bytesAvailable() > maximumLineLength) {
            idle->stop();
            finish(connection, QByteArrayLiteral("error request too long"));
        }
        return;
    }
    // The limit leaves room for the longest line and its line feed. A line that does not fit comes
    // back without the feed and is refused below.
    QByteArray line = connection->readLine(maximumLineLength + 2);
    // Stopped before the handler runs, so a reply that comes later is not cut off by the idle
    // limit.
    idle->stop();
    if (!line.endsWith('\n')) {
        finish(connection, QByteArrayLiteral("error request too long"));
        return;
    }
    line.chop(1);
    handler(connection, line);
}

void LocalListener::finish(QLocalSocket* connection, const QByteArray& reply)
{
    QByteArray line = reply;
    line.replace('\n', ' ');
    connection->write(line + '\n');
    // Out at once, not at the next turn of the event loop: a reply given as
    // the application quits still reaches its caller.
    connection->flush();
    connection->disconnectFromServer();
    if (connection->state() == QLocalSocket::UnconnectedState)
        connection->deleteLater();
}

void LocalListener::connectionGone()
{
    --connections;
    // During a retry pause the timer resumes accepting, so a freed place changes nothing here.
    if (notifier && !notifier->isEnabled() && !(retry && retry->isActive())) {
        updateAccepting();
        // Connections that waited in the queue while the cap was reached.
        QTimer::singleShot(0, this, &LocalListener::acceptPending);
    }
}

} // namespace platform

#include "session.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QEvent>
#include <QGuiApplication>
#include <QLocalServer>
#include <QLocalSocket>
#include <QSessionManager>
#include <QSocketNotifier>
#include <QStandardPaths>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace platform
{

namespace
{

// The signals by which the system or the user asks a program to end. They
// become the session's terminate request, so the application ends in order
// (saving its state and releasing its single-instance marker).
constexpr int terminationSignals[] = {SIGTERM, SIGINT, SIGHUP};
constexpr int signalCount = sizeof(terminationSignals) / sizeof(terminationSignals[0]);

int signalPipe[2] = {-1, -1};
struct sigaction previousActions[signalCount];

// Runs in signal context: only async-signal-safe calls. The event loop picks
// the byte up from the other end of the pipe.
void onTerminationSignal(int signalNumber)
{
    const int savedErrno = errno;
    const char byte = static_cast<char>(signalNumber);
    const ssize_t written = ::write(signalPipe[1], &byte, 1);
    (void)written;
    errno = savedErrno;
}

const QByteArray reopenMessage = QByteArrayLiteral("reopen\n");
// Longer request lines are refused unread.
constexpr qint64 maximumRequestLine = 16384;

// The socket lies in the user's private runtime folder and is made for the
// user alone; a request is still taken only from a process of this same user.
bool peerIsThisUser(QLocalSocket* socket)
{
    struct ucred credentials = {};
    socklen_t length = sizeof credentials;
    if (::getsockopt(static_cast<int>(socket->socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &credentials,
                     &length) != 0)
        return false;
    return credentials.uid == ::geteuid();
}

} // namespace

QPointer<Session> Session::sharedInstance;

Session* Session::instance()
{
    if (!sharedInstance) {
        auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
        if (!app)
            return nullptr;
        sharedInstance = new Session(app);
    }
    return sharedInstance;
}

void Session::askNeverToBeRestarted()
{
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    if (!app)
        return;
    // The toolkit sets the hint back to its default before each save and
    // sends it after the application's answer.
    const auto never = [](QSessionManager& manager) {
        manager.setRestartHint(QSessionManager::RestartNever);
    };
    QObject::connect(app, &QGuiApplication::commitDataRequest, app, never, Qt::DirectConnection);
    QObject::connect(app, &QGuiApplication::saveStateRequest, app, never, Qt::DirectConnection);
}

Session::Session(QObject* parent)
    : QObject(parent)
{
    installSignalHandlers();
    // The session manager's end of the session reaches the application
    // object as a quit event: spontaneous where the window system posts it,
    // sent directly (not spontaneous) by the X11 session management when the
    // manager tells the program to die.
    QCoreApplication::instance()->installEventFilter(this);
}

Session::~Session()
{
    restoreSignalHandlers();
}

bool Session::hasHandler(Request request) const
{
    if (!answering)
        return false;
    return bool(request == Request::Reopen ? reopenHandler : terminateHandler);
}

bool Session::setHandler(Request request, Handler handler)
{
    if (!answering || !handler)
        return false;
    (request == Request::Reopen ? reopenHandler : terminateHandler) = std::move(handler);
    return true;
}

void Session::setAnswering(bool answer)
{
    answering = answer;
}

void Session::receive(Request request)
{
    if (answering) {
        const Handler& handler = request == Request::Reopen ? reopenHandler : terminateHandler;
        if (handler)
            handler();
    }
    if (request == Request::Reopen)
        emit reopenRequested();
    else
        emit terminateRequested();
}

bool Session::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == QCoreApplication::instance() && event->type() == QEvent::Quit) {
        // Never passed on: the toolkit would end the event loop itself.
        receive(Request::Terminate);
        event->ignore();
        return true;
    }
    return QObject::eventFilter(watched, event);
}

void Session::installSignalHandlers()
{
    if (::pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        signalPipe[0] = signalPipe[1] = -1;
        return;
    }
    signalNotifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, this);
    connect(signalNotifier, &QSocketNotifier::activated, this, &Session::onSignalPipeReadable);

    struct sigaction action = {};
    action.sa_handler = onTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int i = 0; i < signalCount; ++i)
        sigaction(terminationSignals[i], &action, &previousActions[i]);
}

void Session::restoreSignalHandlers()
{
    if (signalPipe[0] < 0)
        return;
    for (int i = 0; i < signalCount; ++i)
        sigaction(terminationSignals[i], &previousActions[i], nullptr);
    delete signalNotifier;
    signalNotifier = nullptr;
    ::close(signalPipe[0]);
    ::close(signalPipe[1]);
    signalPipe[0] = signalPipe[1] = -1;
}

void Session::onSignalPipeReadable()
{
    // Signals that arrived together make one request.
    char buffer[64];
    bool received = false;
    while (::read(signalPipe[0], buffer, sizeof buffer) > 0)
        received = true;
    if (received)
        receive(Request::Terminate);
}

QString Session::reopenServerName(const QString& key)
{
    // The runtime folder is private to the user, so only the user's own
    // programs can ask; the key is hashed because it may hold any character.
    const QByteArray digest =
        QCryptographicHash::hash((key + QStringLiteral("_reopenKey")).toUtf8(), QCryptographicHash::Sha1)
            .toHex();
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty())
        folder = QDir::tempPath();
    return folder + QLatin1Char('/') + QString::fromLatin1(digest) + QStringLiteral(".reopen");
}

bool Session::listenForReopen(const QString& key)
{
    delete reopenServer;
    reopenServer = new QLocalServer(this);
    reopenServer->setSocketOptions(QLocalServer::UserAccessOption);
    const QString name = reopenServerName(key);
    // A socket left by an instance that did not end in order; the caller holds
    // the single-instance marker, so no live instance can own it.
    QLocalServer::removeServer(name);
    if (!reopenServer->listen(name)) {
        delete reopenServer;
        reopenServer = nullptr;
        return false;
    }
    connect(reopenServer, &QLocalServer::newConnection, this, &Session::onReopenConnection);
    return true;
}

void Session::onReopenConnection()
{
    while (QLocalSocket* socket = reopenServer->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        if (!peerIsThisUser(socket)) {
            socket->abort();
            continue;
        }
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { onRequestLine(socket); });
    }
}

void Session::onRequestLine(QLocalSocket* socket)
{
    if (!socket->canReadLine()) {
        if (socket->bytesAvailable() > maximumRequestLine)
            socket->abort();
        return;
    }
    const QByteArray line = socket->readLine(maximumRequestLine + 1);
    socket->disconnect(this);
    if (line == reopenMessage) {
        socket->disconnectFromServer();
        receive(Request::Reopen);
        return;
    }
    const QByteArray request = line.trimmed();
    const int blank = request.indexOf(' ');
    const QByteArray name = blank < 0 ? request : request.left(blank);
    const auto handler = requestHandlers.find(name);
    QByteArray reply = QByteArrayLiteral("error unknown request");
    if (handler != requestHandlers.end())
        reply = handler->second(
            QByteArray::fromPercentEncoding(blank < 0 ? QByteArray() : request.mid(blank + 1)));
    reply.replace('\n', ' ');
    socket->write(reply + '\n');
    socket->disconnectFromServer();
}

void Session::setRequestHandler(const QByteArray& name, RequestHandler handler)
{
    requestHandlers[name] = std::move(handler);
}

bool Session::sendRequest(const QString& key, const QByteArray& name, const QByteArray& argument,
                          QByteArray* reply, int timeoutMs)
{
    QLocalSocket socket;
    socket.connectToServer(reopenServerName(key));
    if (!socket.waitForConnected(timeoutMs))
        return false;
    socket.write(name + ' ' + argument.toPercentEncoding() + '\n');
    if (!socket.waitForBytesWritten(timeoutMs) && socket.bytesToWrite() > 0)
        return false;
    while (!socket.canReadLine() && socket.state() == QLocalSocket::ConnectedState) {
        if (!socket.waitForReadyRead(timeoutMs))
            break;
    }
    if (!socket.canReadLine())
        return false;
    if (reply)
        *reply = socket.readLine().trimmed();
    socket.disconnectFromServer();
    return true;
}

bool Session::requestReopen(const QString& key, int timeoutMs)
{
    QLocalSocket socket;
    socket.connectToServer(reopenServerName(key));
    if (!socket.waitForConnected(timeoutMs))
        return false;
    socket.write(reopenMessage);
    const bool written = socket.waitForBytesWritten(timeoutMs) || socket.bytesToWrite() == 0;
    socket.disconnectFromServer();
    if (socket.state() != QLocalSocket::UnconnectedState)
        socket.waitForDisconnected(timeoutMs);
    return written;
}

} // namespace platform

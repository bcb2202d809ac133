#include "session.h"

#include "locallistener.h"
#include "runtimefolder.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDebug>
#include <QEvent>
#include <QGuiApplication>
#include <QLocalSocket>
#include <QSessionManager>
#include <QSocketNotifier>

#include <atomic>
#include <cerrno>
#include <cmath>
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
// Set in signal context, read anywhere.
std::atomic<bool> terminationSignal{false};
static_assert(std::atomic<bool>::is_always_lock_free, "set from a signal handler");

// Runs in signal context: only async-signal-safe calls. The event loop picks
// the byte up from the other end of the pipe.
void onTerminationSignal(int signalNumber)
{
    const int savedErrno = errno;
    terminationSignal.store(true);
    const char byte = static_cast<char>(signalNumber);
    const ssize_t written = ::write(signalPipe[1], &byte, 1);
    (void)written;
    errno = savedErrno;
}

const QByteArray reopenRequest = QByteArrayLiteral("reopen");
// A reopen with what the launcher handed on: "reopen-activated <token>
// <startup id>", each percent-encoded (so neither holds a blank), either
// may be empty.
const QByteArray activatedReopenRequest = QByteArrayLiteral("reopen-activated");
const QByteArray unknownRequestReply = QByteArrayLiteral("error unknown request");

// The running instance's socket, in the user's private runtime folder; the
// key is hashed because it may hold any character.
QString socketPath(const QString& key, QString* problem)
{
    const QString folder = RuntimeFolder::path(problem);
    if (folder.isEmpty())
        return QString();
    const QByteArray digest =
        QCryptographicHash::hash((key + QStringLiteral("_reopenKey")).toUtf8(), QCryptographicHash::Sha1)
            .toHex();
    return folder + QLatin1Char('/') + QString::fromLatin1(digest) + QStringLiteral(".reopen");
}

void setProblem(QString* problem, const QString& text)
{
    if (problem)
        *problem = text;
}

// Why no connection was made, in words for the person: the toolkit's own
// ("Invalid name", "Unknown error") say nothing of what happened.
QString connectionProblem(const QLocalSocket& socket, qint64 limitMs)
{
    switch (socket.error()) {
    case QLocalSocket::ServerNotFoundError:
        return QStringLiteral("the running Toskal does not listen for requests yet (it may still be "
                              "starting)");
    case QLocalSocket::ConnectionRefusedError:
        return QStringLiteral("the running Toskal does not take requests (it may be starting or ending)");
    case QLocalSocket::SocketAccessError:
        return QStringLiteral("the running Toskal's socket may not be used: ") + socket.errorString();
    case QLocalSocket::SocketTimeoutError:
    case QLocalSocket::UnknownSocketError:
        return QStringLiteral("the running Toskal did not take the connection within %1 s (it may be busy "
                              "with other connections)")
            // In tenths: the deadline has run a millisecond or so by the
            // time the limit is read, and "0.499 s" is noise.
            .arg(std::round(double(limitMs) / 100.0) / 10.0, 0, 'g', 3);
    default:
        return socket.errorString();
    }
}

// Connects to the running instance and makes sure that a process of this
// same user listens there before anything is sent to it.
bool connectToInstance(QLocalSocket& socket, const QString& key, const QDeadlineTimer& deadline,
                       QString* problem)
{
    QString folderProblem;
    const QString path = socketPath(key, &folderProblem);
    if (path.isEmpty()) {
        setProblem(problem, folderProblem);
        return false;
    }
    const qint64 limitMs = deadline.remainingTime();
    socket.connectToServer(path);
    if (!socket.waitForConnected(int(deadline.remainingTime()))) {
        setProblem(problem, connectionProblem(socket, limitMs));
        return false;
    }
    struct ucred credentials = {};
    socklen_t length = sizeof credentials;
    if (::getsockopt(int(socket.socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0 ||
        credentials.uid != ::geteuid()) {
        socket.abort();
        setProblem(problem, QStringLiteral("the socket %1 is not served by this user (user id %2)")
                                .arg(path)
                                .arg(qint64(credentials.uid)));
        qDebug().noquote() << "Refused to talk to" << path << ": it is served by user id"
                           << qint64(credentials.uid);
        return false;
    }
    return true;
}

// Sends line and waits for the one line of the answer.
bool exchange(QLocalSocket& socket, const QByteArray& line, const QDeadlineTimer& deadline, QByteArray* reply)
{
    socket.write(line + '\n');
    while (socket.bytesToWrite() > 0) {
        if (!socket.waitForBytesWritten(int(deadline.remainingTime())))
            return false;
    }
    while (!socket.canReadLine() && socket.state() == QLocalSocket::ConnectedState) {
        if (deadline.hasExpired() || !socket.waitForReadyRead(int(deadline.remainingTime())))
            break;
    }
    if (!socket.canReadLine())
        return false;
    *reply = socket.readLine(LocalListener::maximumLineLength + 2).trimmed();
    socket.disconnectFromServer();
    return true;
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

bool Session::terminationSignalled()
{
    return terminationSignal.load();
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

bool Session::receive(Request request)
{
    bool handled = false;
    if (answering) {
        const Handler& handler = request == Request::Reopen ? reopenHandler : terminateHandler;
        if (handler) {
            handler();
            handled = true;
        }
    }
    if (request == Request::Reopen)
        emit reopenRequested();
    else
        emit terminateRequested();
    return handled;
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

bool Session::listenForReopen(const QString& key)
{
    QString problem;
    const QString path = socketPath(key, &problem);
    delete reopenServer;
    reopenServer = nullptr;
    if (path.isEmpty()) {
        qDebug().noquote() << "Cannot listen for other starts:" << problem;
        return false;
    }
    reopenServer = new LocalListener(
        [this](QLocalSocket* connection, const QByteArray& line) { onRequestLine(connection, line); }, this);
    // The caller holds the single-instance marker, so no live instance of
    // this user listens there: a socket left there is a dead instance's.
    if (!reopenServer->listen(path)) {
        qDebug().noquote() << "Cannot listen for other starts at" << path << ":"
                           << reopenServer->errorString();
        delete reopenServer;
        reopenServer = nullptr;
        return false;
    }
    return true;
}

void Session::onRequestLine(QLocalSocket* connection, const QByteArray& line)
{
    if (line == reopenRequest) {
        const bool taken = receive(Request::Reopen);
        LocalListener::finish(connection,
                              taken ? QByteArrayLiteral("ok")
                                    : QByteArrayLiteral("error the running Toskal does not answer"));
        return;
    }
    const int blank = line.indexOf(' ');
    const QByteArray name = blank < 0 ? line : line.left(blank);
    if (name == activatedReopenRequest) {
        const QList<QByteArray> fields = line.mid(blank + 1).split(' ');
        if (blank < 0 || fields.size() != 2) {
            LocalListener::finish(connection, QByteArrayLiteral("error malformed reopen request"));
            return;
        }
        currentReopenActivation.activationToken =
            QString::fromUtf8(QByteArray::fromPercentEncoding(fields[0]));
        currentReopenActivation.startupId = QString::fromUtf8(QByteArray::fromPercentEncoding(fields[1]));
        const bool taken = receive(Request::Reopen);
        currentReopenActivation = LaunchActivation();
        LocalListener::finish(connection,
                              taken ? QByteArrayLiteral("ok")
                                    : QByteArrayLiteral("error the running Toskal does not answer"));
        return;
    }
    const auto handler = requestHandlers.find(name);
    if (handler == requestHandlers.end()) {
        LocalListener::finish(connection, unknownRequestReply);
        return;
    }
    QPointer<QLocalSocket> guarded(connection);
    handler->second(QByteArray::fromPercentEncoding(blank < 0 ? QByteArray() : line.mid(blank + 1)),
                    [guarded](const QByteArray& reply) {
                        if (guarded)
                            LocalListener::finish(guarded, reply);
                    });
}

void Session::setRequestHandler(const QByteArray& name, RequestHandler handler)
{
    requestHandlers[name] = std::move(handler);
}

bool Session::sendRequest(const QString& key, const QByteArray& name, const QByteArray& argument,
                          QByteArray* reply, int timeoutMs, QString* problem)
{
    const QDeadlineTimer deadline(timeoutMs);
    QLocalSocket socket;
    if (!connectToInstance(socket, key, deadline, problem))
        return false;
    QByteArray answer;
    if (!exchange(socket, name + ' ' + argument.toPercentEncoding(), deadline, &answer)) {
        setProblem(problem, QStringLiteral("the running Toskal did not answer within %1 s")
                                .arg(double(timeoutMs) / 1000.0, 0, 'g', 3));
        return false;
    }
    if (reply)
        *reply = answer;
    return true;
}

bool Session::requestReopen(const QString& key, int timeoutMs, QString* problem,
                            const LaunchActivation& activation)
{
    const QDeadlineTimer deadline(timeoutMs);
    QByteArray line = reopenRequest;
    if (!activation.isEmpty())
        line = activatedReopenRequest + ' ' + activation.activationToken.toUtf8().toPercentEncoding() + ' ' +
               activation.startupId.toUtf8().toPercentEncoding();
    QByteArray answer;
    for (;;) {
        QLocalSocket socket;
        if (!connectToInstance(socket, key, deadline, problem))
            return false;
        if (!exchange(socket, line, deadline, &answer)) {
            setProblem(problem, QStringLiteral("the running Toskal did not answer within %1 s")
                                    .arg(double(timeoutMs) / 1000.0, 0, 'g', 3));
            return false;
        }
        // An instance from before activations were handed on still brings
        // its window up for the plain request.
        if (answer == unknownRequestReply && line != reopenRequest) {
            line = reopenRequest;
            continue;
        }
        break;
    }
    if (answer != "ok") {
        setProblem(problem, QString::fromUtf8(answer));
        return false;
    }
    return true;
}

} // namespace platform

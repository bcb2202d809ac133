#include "sessionend.h"

#include "session.h"

#include <QCoreApplication>
#include <QDBusAbstractInterface>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDebug>
#include <QEventLoop>
#include <QGuiApplication>
#include <QTimer>

namespace platform
{

namespace
{

const QString managerService = QStringLiteral("org.gnome.SessionManager");
const QString managerPath = QStringLiteral("/org/gnome/SessionManager");
const QString managerInterface = QStringLiteral("org.gnome.SessionManager");
const QString clientInterface = QStringLiteral("org.gnome.SessionManager.ClientPrivate");
// The installed desktop entry's name, by which the manager knows the program.
const QString applicationId = QStringLiteral("com.toskal.Toskal");
// The client id a session manager hands to the programs it starts.
const char startupIdVariable[] = "DESKTOP_AUTOSTART_ID";

} // namespace

// The session manager's side of this program's registration. Made with the
// manager's unique name, so that the bus library never has to look its owner
// up with a call that waits.
class SessionManagerClientProxy : public QDBusAbstractInterface
{
    Q_OBJECT
public:
    SessionManagerClientProxy(const QString& manager, const QString& path, const QDBusConnection& bus,
                              QObject* parent)
        : QDBusAbstractInterface(manager, path, clientInterface.toLatin1().constData(), bus, parent)
    {
    }

    void endSessionResponse(bool done, const QString& reason)
    {
        asyncCall(QStringLiteral("EndSessionResponse"), done, reason);
    }

signals:
    // The names are the bus's own: the bus library connects these signals
    // by name.
    void QueryEndSession(uint flags);
    void EndSession(uint flags);
    void CancelEndSession();
    void Stop();
};

bool SessionEnd::wanted()
{
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return false;
    // Only the toolkit's X11 plug-in speaks to an X session manager, and only
    // where the environment names one.
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return true;
    return qEnvironmentVariableIsEmpty("SESSION_MANAGER") && qApp->sessionId().isEmpty();
}

SessionEnd::SessionEnd(QObject* parent)
    : QObject(parent)
    , startupId(qEnvironmentVariable(startupIdVariable))
{
    qunsetenv(startupIdVariable);
}

SessionEnd::~SessionEnd() = default;

void SessionEnd::follow(const QDBusConnection& connection)
{
    drop();
    if (!connection.isConnected())
        return;
    bus = std::make_unique<QDBusConnection>(connection);
    const int asked = generation;
    QDBusMessage call = QDBusMessage::createMethodCall(managerService, managerPath, managerInterface,
                                                       QStringLiteral("RegisterClient"));
    call << applicationId << startupId;
    auto* watcher = new QDBusPendingCallWatcher(bus->asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, asked](QDBusPendingCallWatcher* done) {
        done->deleteLater();
        if (asked == generation)
            onRegistered(done);
    });
}

void SessionEnd::drop()
{
    ++generation;
    delete client;
    client = nullptr;
}

void SessionEnd::onRegistered(QDBusPendingCallWatcher* call)
{
    const QDBusPendingReply<QDBusObjectPath> reply = *call;
    if (reply.isError()) {
        // Most desktops have no such manager; their session's end reaches the
        // program as a termination signal.
        qDebug().noquote() << "No session manager on the bus to register with:" << reply.error().message();
        emit noSessionManager();
        return;
    }
    const QString manager = reply.reply().service();
    const QString path = reply.value().path();
    client = new SessionManagerClientProxy(manager, path, *bus, this);
    connect(client, &SessionManagerClientProxy::QueryEndSession, this, &SessionEnd::onQueryEndSession);
    connect(client, &SessionManagerClientProxy::EndSession, this, &SessionEnd::onEndSession);
    connect(client, &SessionManagerClientProxy::CancelEndSession, this, &SessionEnd::onCancelEndSession);
    connect(client, &SessionManagerClientProxy::Stop, this, &SessionEnd::onStop);
    qInfo().noquote() << "Registered with the session manager on the bus as" << path;
    emit registered();
}

void SessionEnd::onQueryEndSession(uint)
{
    // Nothing of this program holds the session up.
    answer(true, "the session may end");
}

void SessionEnd::onEndSession(uint)
{
    qInfo() << "The session ends";
    // Told at the program's very end (answerAtTheEnd): once told, the
    // manager takes the display down, and the toolkit's Wayland client ends
    // a process that still has its windows with code 1 when the compositor
    // goes.
    owesAnswer = true;
    endProgram();
}

void SessionEnd::answerAtTheEnd()
{
    if (!owesAnswer || !client)
        return;
    owesAnswer = false;
    qDebug() << "Told the session manager: done";
    QEventLoop untilTaken;
    QDBusPendingCallWatcher taken(client->asyncCall(QStringLiteral("EndSessionResponse"), true, QString()));
    connect(&taken, &QDBusPendingCallWatcher::finished, &untilTaken, &QEventLoop::quit);
    // A manager that does not answer does not hold up the end for long.
    QTimer::singleShot(answerWaitMs, &untilTaken, &QEventLoop::quit);
    untilTaken.exec();
}

void SessionEnd::onCancelEndSession()
{
    qDebug() << "The session's end was cancelled";
}

void SessionEnd::onStop()
{
    qInfo() << "The session manager stops Toskal";
    endProgram();
}

void SessionEnd::endProgram()
{
    if (ending)
        return;
    ending = true;
    if (Session* session = Session::instance())
        session->receive(Session::Request::Terminate);
}

void SessionEnd::answer(bool done, const char* what)
{
    if (!client)
        return;
    qDebug() << "Told the session manager:" << what;
    client->endSessionResponse(done, QString());
}

} // namespace platform

#include "sessionend_linux.moc"

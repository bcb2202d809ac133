/*
 * Plays both sides of the session protocol in one process: the program's client, and a manager
 * object that answers it over a private bus. init() starts the bus, opens the client's own
 * connection and installs the exit handler; registerClient() then publishes the manager and waits
 * until the client is registered. The client's answers and the runs of the exit handler go into
 * one shared list, so the tests check their order as well as their number. cleanup() takes it all
 * down, the bus last.
 */
#include "platform/session.h"
#include "platform/sessionend.h"
#include "sessionbus.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVirtualObject>
#include <QGuiApplication>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

namespace
{

// In milliseconds, and an upper bound only: the waits return as soon as their condition holds.
const int waitMs = 20000;
const QString managerName = QStringLiteral("org.gnome.SessionManager");
const QString managerPath = QStringLiteral("/org/gnome/SessionManager");
const QString clientPath = QStringLiteral("/org/gnome/SessionManager/Client7");
const QString clientInterface = QStringLiteral("org.gnome.SessionManager.ClientPrivate");

// GNOME's session manager as far as one client meets it: it registers the
// client, sends the client's signals and notes the client's answers.
class SessionManagerStandIn : public QDBusVirtualObject
{
    Q_OBJECT
public:
    QString introspect(const QString&) const override { return QString(); }

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override
    {
        // The reply must carry an object path, not a plain string. It is the path that later
        // signals are sent from and that answers are accepted at.
        if (message.member() == QLatin1String("RegisterClient")) {
            registration = message.arguments();
            connection.send(message.createReply(QVariant::fromValue(QDBusObjectPath(clientPath))));
            return true;
        }
        // The manager is registered for the whole tree below its path, so calls to other paths
        // arrive here too; only an answer sent to the client's own path counts.
        if (message.member() == QLatin1String("EndSessionResponse") && message.path() == clientPath) {
            const QVariantList arguments = message.arguments();
            // The arguments true and an empty text become "response true ''". value() gives an
            // invalid QVariant for a missing argument, which reads as false or as empty text.
            events << QStringLiteral("response %1 '%2'")
                          .arg(arguments.value(0).toBool() ? QStringLiteral("true") : QStringLiteral("false"),
                               arguments.value(1).toString());
            connection.send(message.createReply());
            return true;
        }
        return false;
    }

    QVariantList registration;
    QStringList events;
};

// The bus marks a message with the unique name of the connection that sent it. The same path,
// interface and name can thus come from the manager or from a foreign program, depending on the
// connection given.
void sendClientSignal(const QDBusConnection& from, const QString& name)
{
    QDBusMessage signal = QDBusMessage::createSignal(clientPath, clientInterface, name);
    // These two signals carry one unsigned number and the others carry nothing. The u suffix
    // matters, since a plain 0 would go out as a signed integer.
    if (name == QLatin1String("QueryEndSession") || name == QLatin1String("EndSession"))
        signal << 0u;
    from.send(signal);
}

} // namespace

// The session's end as GNOME's session manager announces it on the bus,
// with a stand-in manager on a private bus: what the program answers, and
// that the program's exit comes before the manager is told it is done.
class TestSessionEndOnTheBus : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void registersWithTheLaunchersClientId();
    void answersTheManagersSignals_data();
    void answersTheManagersSignals();
    void withoutAManagerNothingHappens();

private:
    bool registerClient();
    // Sends a query from the manager and waits for its answer: whatever the
    // client was sent before it has been taken by then.
    bool settle();

    std::unique_ptr<SessionBus> bus;
    std::unique_ptr<SessionManagerStandIn> manager;
    std::unique_ptr<platform::SessionEnd> sessionEnd;
    // QDBusConnection has no default constructor, so the member starts as an unconnected one until
    // init() replaces it.
    QDBusConnection clientConnection{QString()};
    // Points into the manager's list, so it is valid from init() until cleanup() destroys the
    // manager.
    QStringList* events = nullptr;
};

void TestSessionEndOnTheBus::init()
{
    bus = std::make_unique<SessionBus>();
    QVERIFY2(bus->isRunning(), qPrintable(bus->errorString()));
    manager = std::make_unique<SessionManagerStandIn>();
    events = &manager->events;
    platform::Session* session = platform::Session::instance();
    QVERIFY(session);
    // The handler notes the exit before it lets the client answer, which puts "exit" ahead of the
    // response. sessionEnd is null until a test has created it.
    QVERIFY(session->setHandler(platform::Session::Request::Terminate, [this] {
        events->append(QStringLiteral("exit"));
        // As the program's end does, after the exit.
        if (sessionEnd)
            sessionEnd->answerAtTheEnd();
    }));
    // A second connection to the same bus has its own unique name, so the client and the manager
    // meet as two separate peers.
    clientConnection = QDBusConnection::connectToBus(bus->address(), QStringLiteral("client"));
    QVERIFY(clientConnection.isConnected());
}

void TestSessionEndOnTheBus::cleanup()
{
    // The client goes while its connection is still open. Assigning an unconnected object
    // afterwards drops the handle kept here, as disconnectFromBus() only forgets the name. The
    // manager is unregistered before it is destroyed, so that the connection has no object left to
    // call.
    sessionEnd.reset();
    QDBusConnection::disconnectFromBus(QStringLiteral("client"));
    clientConnection = QDBusConnection(QString());
    if (bus) {
        bus->connection().unregisterObject(managerPath, QDBusConnection::UnregisterTree);
        bus->connection().unregisterService(managerName);
    }
    manager.reset();
    bus.reset();
}

bool TestSessionEndOnTheBus::registerClient()
{
    QDBusConnection managerConnection = bus->connection();
    // The object is in place before the name is claimed, so whoever finds the name can already
    // call it. SubPath makes it serve the client's path too.
    if (!managerConnection.registerVirtualObject(managerPath, manager.get(), QDBusConnection::SubPath) ||
        !managerConnection.registerService(managerName))
        return false;
    sessionEnd = std::make_unique<platform::SessionEnd>();
    // The spy must exist before follow(). Its wait() counts only emissions made after it is
    // entered, so the signal has to arrive through the event loop.
    QSignalSpy registered(sessionEnd.get(), &platform::SessionEnd::registered);
    sessionEnd->follow(clientConnection);
    return registered.wait(waitMs) && sessionEnd->isRegistered();
}

bool TestSessionEndOnTheBus::settle()
{
    // The bus keeps the order of messages from one sender to one receiver, which is why the answer
    // vouches for the manager's earlier signals. After an ignored CancelEndSession the list is
    // empty: before is 0, the answer makes the size 1, and removeLast() empties it again.
    const int before = events->size();
    sendClientSignal(bus->connection(), QStringLiteral("QueryEndSession"));
    if (!QTest::qWaitFor([&] { return events->size() > before; }, waitMs))
        return false;
    events->removeLast();
    return true;
}

void TestSessionEndOnTheBus::registersWithTheLaunchersClientId()
{
    // Set before registerClient() creates the client, and expected back as the second argument of
    // its registration.
    qputenv("DESKTOP_AUTOSTART_ID", "launcher-id-42");
    QVERIFY(registerClient());
    QCOMPARE(manager->registration,
             (QVariantList{QStringLiteral("com.toskal.Toskal"), QStringLiteral("launcher-id-42")}));
    // The programs Toskal starts are no clients of the session.
    QVERIFY(!qEnvironmentVariableIsSet("DESKTOP_AUTOSTART_ID"));
}

void TestSessionEndOnTheBus::answersTheManagersSignals_data()
{
    QTest::addColumn<QString>("signal");
    // Whether another program of the bus sends the signal, not the manager.
    QTest::addColumn<bool>("forged");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("query") << "QueryEndSession" << false << QStringList{"response true ''"};
    QTest::newRow("end: the exit, then the answer")
        << "EndSession" << false << QStringList{"exit", "response true ''"};
    // The exit handler calls answerAtTheEnd() here too, yet no response is expected, since Stop
    // asks for none.
    QTest::newRow("stop") << "Stop" << false << QStringList{"exit"};
    QTest::newRow("cancel") << "CancelEndSession" << false << QStringList{};
    QTest::newRow("end from another program") << "EndSession" << true << QStringList{};
    QTest::newRow("stop from another program") << "Stop" << true << QStringList{};
}

void TestSessionEndOnTheBus::answersTheManagersSignals()
{
    QFETCH(QString, signal);
    QFETCH(bool, forged);
    QFETCH(QStringList, expected);
    QVERIFY(registerClient());

    if (forged) {
        // Messages of different senders have no fixed order between them, so the manager's query
        // in settle() would not prove that this signal has arrived. The ping, sent on the same
        // connection as the signal, does.
        QDBusConnection other = QDBusConnection::connectToBus(bus->address(), QStringLiteral("other"));
        QVERIFY(other.isConnected());
        sendClientSignal(other, signal);
        // Answered once the bus has handed the client the signal before it.
        QDBusMessage ping = QDBusMessage::createMethodCall(
            clientConnection.baseService(), QStringLiteral("/"), QStringLiteral("org.freedesktop.DBus.Peer"),
            QStringLiteral("Ping"));
        QCOMPARE(other.call(ping, QDBus::Block, waitMs).type(), QDBusMessage::ReplyMessage);
        QDBusConnection::disconnectFromBus(QStringLiteral("other"));
    } else {
        sendClientSignal(bus->connection(), signal);
    }
    // With nothing expected there is no event to wait for, so settle() bounds the wait instead.
    if (expected.isEmpty())
        QVERIFY(settle());
    else
        QTRY_COMPARE_WITH_TIMEOUT(events->size(), expected.size(), waitMs);
    QCOMPARE(*events, expected);
    // The exit is run once, whatever the manager sends after it.
    if (expected.contains(QStringLiteral("exit"))) {
        // settle() also needs the client to go on answering queries after its exit.
        sendClientSignal(bus->connection(), QStringLiteral("Stop"));
        QVERIFY(settle());
        QCOMPARE(events->count(QStringLiteral("exit")), 1);
    }
}

void TestSessionEndOnTheBus::withoutAManagerNothingHappens()
{
    // registerClient() is left out, so the manager's name has no owner on this bus.
    sessionEnd = std::make_unique<platform::SessionEnd>();
    QSignalSpy registered(sessionEnd.get(), &platform::SessionEnd::registered);
    QSignalSpy none(sessionEnd.get(), &platform::SessionEnd::noSessionManager);
    sessionEnd->follow(clientConnection);
    QVERIFY(none.wait(waitMs));
    QVERIFY(registered.isEmpty());
    QVERIFY(!sessionEnd->isRegistered());
    QVERIFY(events->isEmpty());
}

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    TestSessionEndOnTheBus test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_sessionendonthebus.moc"

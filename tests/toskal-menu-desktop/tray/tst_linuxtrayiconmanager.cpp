#include "childprocesses.h"
#include "linuxtrayiconmanager.h"
#include "notificationserver.h"
#include "sessionbus.h"

#include <QtTest>

#include <csignal>
#include <memory>

// Whether notifications can be shown follows the notification service as it
// comes and goes on the session bus, told by the bus itself: nothing is asked
// of the bus while a notification is being decided on.
class TestLinuxTrayIconManager : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<SessionBus> bus;

private slots:
    void initTestCase()
    {
        bus = std::make_unique<SessionBus>();
        QVERIFY2(bus->isRunning(), qPrintable(bus->errorString()));
        // Before anything in this process opens its session bus.
        qputenv("DBUS_SESSION_BUS_ADDRESS", bus->address().toUtf8());
    }

    void followsTheService()
    {
        LinuxTrayIconManager manager;
        QTRY_VERIFY_WITH_TIMEOUT(manager.knowsService(), 30000);
        QVERIFY(!manager.canNotify());

        auto server = std::make_unique<NotificationServer>(bus->connection());
        QVERIFY(server->isRegistered());
        QTRY_VERIFY_WITH_TIMEOUT(manager.canNotify(), 30000);

        server.reset();
        QTRY_VERIFY_WITH_TIMEOUT(!manager.canNotify(), 30000);

        server = std::make_unique<NotificationServer>(bus->connection());
        QTRY_VERIFY_WITH_TIMEOUT(manager.canNotify(), 30000);
        char title[] = "Toskal";
        char text[] = "Toskal not calibrated. Please Calibrate!";
        manager.createNotification(title, text);
        QTRY_COMPARE_WITH_TIMEOUT(server->bodies(), QStringList{QString::fromUtf8(text)}, 30000);
        // Filed under the installed application, with its icon: not an
        // anonymous sender with a generic one.
        const NotificationServer::Notification shown = server->received().first();
        QCOMPARE(shown.hints.value(QStringLiteral("desktop-entry")).toString(),
                 QStringLiteral("com.toskal.Toskal"));
        QCOMPARE(shown.appIcon, QStringLiteral("com.toskal.Toskal"));
    }

    // A service already there when the manager is made is found too.
    void findsARunningService()
    {
        NotificationServer server(bus->connection());
        QVERIFY(server.isRegistered());
        LinuxTrayIconManager manager;
        QTRY_VERIFY_WITH_TIMEOUT(manager.canNotify(), 30000);
    }

    // A bus that has stopped answering (its daemon frozen) costs the caller
    // nothing: whether to notify is known without asking, and the
    // notification goes out without waiting for the reply. Asking the bus
    // here would wait for the call's timeout (25 s).
    void stalledBusHoldsNothing()
    {
        NotificationServer server(bus->connection());
        LinuxTrayIconManager manager;
        QTRY_VERIFY_WITH_TIMEOUT(manager.canNotify(), 30000);
        const QList<qint64> daemons = childPids(QStringLiteral("dbus-daemon"));
        QCOMPARE(daemons.size(), 1);
        QCOMPARE(::kill(pid_t(daemons.first()), SIGSTOP), 0);
        QElapsedTimer held;
        held.start();
        const bool can = manager.canNotify();
        char title[] = "Toskal";
        char text[] = "while the bus is stalled";
        manager.createNotification(title, text);
        const qint64 heldMs = held.elapsed();
        QCOMPARE(::kill(pid_t(daemons.first()), SIGCONT), 0);
        QVERIFY(can);
        QVERIFY2(heldMs < 5000, qPrintable(QString::number(heldMs)));
        QTRY_VERIFY_WITH_TIMEOUT(server.bodies().contains(QString::fromUtf8(text)), 30000);
    }

    void clickCarriesTheServicesToken_data()
    {
        QTest::addColumn<QString>("token");
        QTest::addColumn<bool>("forThisNotification");
        QTest::newRow("token for the click") << QStringLiteral("token-1") << true;
        QTest::newRow("service without tokens") << QString() << true;
        // Sent for another program's notification, which this program also
        // hears: not this click's.
        QTest::newRow("token for another notification") << QStringLiteral("token-2") << false;
    }

    // A service that hands over an activation token before the click
    // (ActivationToken, then ActionInvoked) has the window brought up in the
    // token's name; without one, the click shows it as always.
    void clickCarriesTheServicesToken()
    {
        QFETCH(QString, token);
        QFETCH(bool, forThisNotification);
        NotificationServer server(bus->connection());
        QVERIFY(server.isRegistered());
        LinuxTrayIconManager manager;
        QTRY_VERIFY_WITH_TIMEOUT(manager.canNotify(), 30000);
        QSignalSpy plainClicks(&manager, &LinuxTrayIconManager::trayIconClicked);
        QSignalSpy tokenClicks(&manager, &LinuxTrayIconManager::clickedWithActivationToken);
        char title[] = "Toskal";
        char text[] = "Toskal not calibrated. Please Calibrate!";
        manager.createNotification(title, text);
        QTRY_COMPARE_WITH_TIMEOUT(server.received().size(), 1, 30000);
        const uint id = server.received().first().id;
        // The service answered the call before it sends the click's
        // signals, and the bus keeps their order: the manager knows the
        // notification's id by the time the click comes.

        if (token.isEmpty()) {
            server.click(id);
        } else if (forThisNotification) {
            server.click(id, token);
        } else {
            emit server.ActivationToken(id + 1000, token);
            server.click(id);
        }
        QTRY_COMPARE_WITH_TIMEOUT(plainClicks.size() + tokenClicks.size(), 1, 30000);
        if (!token.isEmpty() && forThisNotification) {
            QCOMPARE(tokenClicks.size(), 1);
            QCOMPARE(tokenClicks.first().first().toString(), token);
        } else {
            QCOMPARE(plainClicks.size(), 1);
        }
    }

    void cleanupTestCase() { bus.reset(); }
};

QTEST_GUILESS_MAIN(TestLinuxTrayIconManager)
#include "tst_linuxtrayiconmanager.moc"

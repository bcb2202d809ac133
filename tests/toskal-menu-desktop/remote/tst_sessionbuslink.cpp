#include "sessionbus.h"
#include "sessionbuslink.h"

#include <QDBusConnectionInterface>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

namespace
{

// A lost bus is looked for again after 2 s and more; a busy machine may
// take longer still.
const int waitMs = 60000;

// The timers that fired on this thread while it went through its event loop
// for ticks turns of a 250 ms timer of its own (which is not counted): each
// one woke the user interface thread. Anything that looks every second or
// more often fires at least once.
QStringList timersFiredOver(int ticks)
{
    class Counter : public QObject
    {
    public:
        QObject* own = nullptr;
        QStringList fired;

    protected:
        bool eventFilter(QObject* watched, QEvent* event) override
        {
            if (event->type() == QEvent::Timer && watched != own)
                fired << QString::fromLatin1(watched->metaObject()->className());
            return false;
        }
    };
    QTimer tick;
    tick.setInterval(250);
    Counter counter;
    counter.own = &tick;
    QEventLoop loop;
    int turns = 0;
    QObject::connect(&tick, &QTimer::timeout, &loop, [&] {
        if (++turns == ticks)
            loop.quit();
    });
    QCoreApplication::instance()->installEventFilter(&counter);
    tick.start();
    loop.exec();
    QCoreApplication::instance()->removeEventFilter(&counter);
    return counter.fired;
}

} // namespace

// The application's connection to the session bus, on a bus of the suite's
// own: it is followed without anything looking at it from time to time, and
// a bus that went away is found again.
class TestSessionBusLink : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<SessionBus> bus;
    SessionBusLink* link = nullptr;

    void verifyAnswers()
    {
        QVERIFY(link->isConnected());
        const QDBusReply<QStringList> names = link->connection().interface()->registeredServiceNames();
        QVERIFY2(names.isValid(), qPrintable(names.error().message()));
    }

private slots:
    void initTestCase()
    {
        bus = std::make_unique<SessionBus>();
        QVERIFY2(bus->isRunning(), qPrintable(bus->errorString()));
        // The link takes the address once, when it is made.
        qputenv("DBUS_SESSION_BUS_ADDRESS", bus->address().toUtf8());
        link = SessionBusLink::instance();
        QSignalSpy connected(link, &SessionBusLink::connected);
        link->start();
        QTRY_COMPARE_WITH_TIMEOUT(connected.count(), 1, waitMs);
        verifyAnswers();
    }

    // Nothing of the link wakes while the bus is up: the end of the
    // connection is told by the bus library, not looked for.
    void nothingWakesWhileConnected()
    {
        QVERIFY(link->isConnected());
        const QStringList fired = timersFiredOver(10);
        QVERIFY2(fired.isEmpty(), qPrintable(fired.join(QStringLiteral(", "))));
    }

    // A restarted daemon ends the connection; the link says so, connects to
    // the new one, and is quiet again once it has.
    void busRestartedIsFoundAgain()
    {
        QSignalSpy lost(link, &SessionBusLink::lost);
        QSignalSpy connected(link, &SessionBusLink::connected);
        QVERIFY2(bus->restart(), qPrintable(bus->errorString()));
        QTRY_COMPARE_WITH_TIMEOUT(lost.count(), 1, waitMs);
        QTRY_COMPARE_WITH_TIMEOUT(connected.count(), 1, waitMs);
        verifyAnswers();
        const QStringList fired = timersFiredOver(10);
        QVERIFY2(fired.isEmpty(), qPrintable(fired.join(QStringLiteral(", "))));
        QCOMPARE(lost.count(), 1);
    }
};

QTEST_GUILESS_MAIN(TestSessionBusLink)
#include "tst_sessionbuslink.moc"

#include "logcapture.h"
#include "resolutionchangenotifier.h"
#include "testwaits.h"
#include "threadactivity.h"

#include <QGuiApplication>
#include <QScopeGuard>
#include <QScreen>
#include <QSize>
#include <QtTest>
#include <qpa/qwindowsysteminterface.h>

#include <sys/syscall.h>

// The notifier against a real screen of the toolkit whose size the test
// changes the way the windowing system reports a new resolution.
class TestResolutionChangeNotifier : public QObject
{
    Q_OBJECT

private:
    QList<QSize> received;
    QMetaObject::Connection receiving;

    static void setDesktopSize(int width, int height)
    {
        const QRect geometry(0, 0, width, height);
        QWindowSystemInterface::handleScreenGeometryChange(QGuiApplication::primaryScreen(), geometry,
                                                           geometry);
        QWindowSystemInterface::flushWindowSystemEvents();
        QCOMPARE(QGuiApplication::primaryScreen()->geometry(), geometry);
    }

    // The polling thread of the notifier made last.
    int loopThread = 0;

    // The notifier, made now with its polling thread.
    ResolutionChangeNotifier* makeNotifier()
    {
        const QList<int> threadsBefore = ThreadActivity::threadsNamed("QThread");
        ResolutionChangeNotifier* notifier = ResolutionChangeNotifier::instance();
        loopThread = ThreadActivity::startedThread(threadsBefore);
        return notifier;
    }

    // Signals arrive from the polling thread; they are collected on this one.
    void receiveFrom(ResolutionChangeNotifier* notifier)
    {
        received.clear();
        disconnect(receiving);
        receiving = connect(notifier, &ResolutionChangeNotifier::resolutionChanged, this,
                            [this](int width, int height) { received.append(QSize(width, height)); });
    }

private slots:
    void initTestCase()
    {
        // What the notifier does at its looks is tested here, not their
        // period of 1 s.
        TestWaits::setForTests("resolution-watch", 50);
        setDesktopSize(1920, 1080);
        receiveFrom(makeNotifier());
    }

    void unchangedDesktopIsNotSignalled()
    {
        LogCapture log;
        // The watcher sleeps until a screen reports a change, then waits out
        // its period (the full second here, so both changes fall within it)
        // and compares: a change undone within the period is no change.
        TestWaits::setForTests("resolution-watch", 0);
        auto shortAgain = qScopeGuard([] { TestWaits::setForTests("resolution-watch", 50); });
        QVERIFY(loopThread != 0);
        const qint64 wakeUps = ThreadActivity::wakeUps(loopThread);
        setDesktopSize(1280, 1024);
        setDesktopSize(1920, 1080);
        // Woken by the report, and again at the end of its period: it looked.
        QTRY_VERIFY_WITH_TIMEOUT(ThreadActivity::wakeUps(loopThread) >= wakeUps + 2, 15000);
        QCoreApplication::processEvents();
        QVERIFY(received.isEmpty());
        QCOMPARE(log.count(QStringLiteral("Resolution changed, notify")), 0);
    }

    // Rows run in order on the one notifier, each changing the size left by
    // the row before.
    void eachChangeIsSignalledOnce_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("both") << QSize(1280, 1024);
        QTest::newRow("height only") << QSize(1280, 800);
        QTest::newRow("width only") << QSize(1440, 800);
        QTest::newRow("back to the first") << QSize(1920, 1080);
    }

    void eachChangeIsSignalledOnce()
    {
        QFETCH(QSize, size);
        LogCapture log;
        received.clear();
        setDesktopSize(size.width(), size.height());
        QTRY_COMPARE_WITH_TIMEOUT(received.size(), 1, 10000);
        QCOMPARE(received.first(), size);
        QCOMPARE(log.count(QStringLiteral("Resolution changed, notify")), 1);
    }

    void laterCallsKeepTheFirstInstanceAndParent()
    {
        QObject otherParent;
        ResolutionChangeNotifier* notifier = ResolutionChangeNotifier::instance();
        QCOMPARE(ResolutionChangeNotifier::instance(&otherParent), notifier);
        QCOMPARE(notifier->parent(), nullptr);
    }

    // Destruction waits for the polling loop, which may be asleep; a new
    // notifier then takes over alone.
    void destructionWaitsForTheLoop()
    {
        delete ResolutionChangeNotifier::instance();
        ResolutionChangeNotifier* notifier = makeNotifier();
        receiveFrom(notifier);
        QVERIFY(loopThread != 0);
        QTRY_COMPARE_WITH_TIMEOUT(ThreadActivity::blockedIn(loopThread), long(SYS_futex), 15000);
        delete notifier;

        LogCapture log;
        receiveFrom(ResolutionChangeNotifier::instance());
        setDesktopSize(1024, 768);
        QTRY_COMPARE_WITH_TIMEOUT(received.size(), 1, 10000);
        QCOMPARE(received.first(), QSize(1024, 768));
        QCOMPARE(log.count(QStringLiteral("Resolution changed, notify")), 1);
    }

    void cleanupTestCase() { delete ResolutionChangeNotifier::instance(); }
};

QTEST_MAIN(TestResolutionChangeNotifier)
#include "tst_resolutionchangenotifier.moc"

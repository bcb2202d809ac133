#include "logcapture.h"
#include "resolutionchangenotifier.h"

#include <QGuiApplication>
#include <QScreen>
#include <QSize>
#include <QtTest>
#include <qpa/qwindowsysteminterface.h>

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
        setDesktopSize(1920, 1080);
        receiveFrom(ResolutionChangeNotifier::instance());
    }

    void unchangedDesktopIsNotSignalled()
    {
        LogCapture log;
        setDesktopSize(1920, 1080);
        // Two polling periods without a change.
        QTest::qWait(2200);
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
        ResolutionChangeNotifier* notifier = ResolutionChangeNotifier::instance();
        receiveFrom(notifier);
        QTest::qWait(300);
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

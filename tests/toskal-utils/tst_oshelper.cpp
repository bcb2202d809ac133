/*
 * Checks that OsHelper hands out one shared instance, logs its creation once, and returns false
 * from setAutostart().
 */
#include "logcapture.h"
#include "oshelper.h"

#include <QtTest>

class TestOsHelper : public QObject
{
    Q_OBJECT

private slots:
    void oneInstanceAndNoAutostartAction()
    {
        // Capturing starts before the first instance() call, whose message is counted below.
        LogCapture log;
        OsHelper* helper = OsHelper::instance();
        QVERIFY(helper);
        QCOMPARE(OsHelper::instance(), helper);
        QCOMPARE(log.count(QStringLiteral("Making a new instance of oshelper")), 1);
        QCOMPARE(OsHelper::setAutostart(), false);
    }
};

QTEST_GUILESS_MAIN(TestOsHelper)
#include "tst_oshelper.moc"

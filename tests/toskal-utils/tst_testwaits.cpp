#include "testwaits.h"

#include <QtTest>

// The suites' seam on the programs' waits: it may only shorten a wait, and
// without it every wait keeps the value given where it is made.
class TestTestWaits : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Read once, at the first question: set before any.
        qputenv("TOSKAL_TEST_WAITS", "short=100, long = 50000,zero=0,negative=-5,word=x,=7,novalue,last=20");
    }

    void fromTheEnvironment_data()
    {
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<int>("defaultMs");
        QTest::addColumn<int>("expected");

        QTest::newRow("not named") << QByteArray("command-tool") << 30000 << 30000;
        QTest::newRow("shortened") << QByteArray("short") << 30000 << 100;
        QTest::newRow("spaces around the entry") << QByteArray("long") << 60000 << 50000;
        QTest::newRow("never lengthened") << QByteArray("long") << 300 << 300;
        QTest::newRow("never zero") << QByteArray("zero") << 300 << 300;
        QTest::newRow("never negative") << QByteArray("negative") << 300 << 300;
        QTest::newRow("not a number") << QByteArray("word") << 300 << 300;
        QTest::newRow("without a value") << QByteArray("novalue") << 300 << 300;
        QTest::newRow("last entry") << QByteArray("last") << 300 << 20;
    }

    void fromTheEnvironment()
    {
        QFETCH(QByteArray, name);
        QFETCH(int, defaultMs);
        QFETCH(int, expected);
        QCOMPARE(TestWaits::ms(name.constData(), defaultMs), expected);
    }

    void inProcess()
    {
        QCOMPARE(TestWaits::ms("status-poll", 300), 300);
        TestWaits::setForTests("status-poll", 30);
        QCOMPARE(TestWaits::ms("status-poll", 300), 30);
        TestWaits::setForTests("status-poll", 3000);
        QCOMPARE(TestWaits::ms("status-poll", 300), 300);
        TestWaits::setForTests("status-poll", 0);
        QCOMPARE(TestWaits::ms("status-poll", 300), 300);
        // Over one given by the environment, and back to the default.
        TestWaits::setForTests("short", 50);
        QCOMPARE(TestWaits::ms("short", 30000), 50);
        TestWaits::setForTests("short", 0);
        QCOMPARE(TestWaits::ms("short", 30000), 30000);
    }
};

QTEST_GUILESS_MAIN(TestTestWaits)
#include "tst_testwaits.moc"

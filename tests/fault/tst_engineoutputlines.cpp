#include "sdkhelper.h"

#include <QBuffer>
#include <QProcess>
#include <QtTest>

// What the engine prints, split into the pieces the supervisor logs: every
// byte comes through, in order, also when the engine prints odd bytes.
class TestEngineOutputLines : public QObject
{
    Q_OBJECT

private slots:
    void split_data()
    {
        QTest::addColumn<QByteArray>("output");
        QTest::addColumn<QStringList>("pieces");
        QTest::newRow("lines") << QByteArray("started\nready\n")
                               << QStringList{QStringLiteral("started\n"), QStringLiteral("ready\n")};
        QTest::newRow("unfinished line")
            << QByteArray("ready\ncalib") << QStringList{QStringLiteral("ready\n"), QStringLiteral("calib")};
        QTest::newRow("empty lines") << QByteArray("\n\n")
                                     << QStringList{QStringLiteral("\n"), QStringLiteral("\n")};
        QTest::newRow("zero byte inside a line")
            << QByteArray("a\0b\nnext\n", 9)
            << QStringList{QString::fromUtf8("a\0b\n", 4), QStringLiteral("next\n")};
        QTest::newRow("zero byte first, more behind")
            << QByteArray("\0late\nlast\n", 11)
            << QStringList{QString::fromUtf8("\0late\n", 6), QStringLiteral("last\n")};
        QTest::newRow("invalid UTF-8")
            << QByteArray("\xff\xfe\n")
            << QStringList{QString(2, QChar::ReplacementCharacter) + QLatin1Char('\n')};
        QTest::newRow("nothing") << QByteArray() << QStringList();
    }

    void split()
    {
        QFETCH(QByteArray, output);
        QFETCH(QStringList, pieces);
        QBuffer engine(&output);
        QVERIFY(engine.open(QIODevice::ReadOnly));
        QCOMPARE(SdkHelper::engineOutputLines(&engine), pieces);
        QVERIFY(engine.atEnd());
    }

    // An engine that prints one line without end, far longer than the log
    // window keeps: each notification takes no more than the pipe held, so
    // nothing of the line piles up before it is logged.
    void endlessLineComesInBoundedPieces()
    {
        const qint64 length = qint64(64) << 20;
        QProcess engine;
        qint64 received = 0;
        int largest = 0;
        connect(&engine, &QProcess::readyReadStandardOutput, this, [&] {
            for (const QString& piece : SdkHelper::engineOutputLines(&engine)) {
                received += piece.size();
                largest = qMax(largest, piece.size());
            }
        });
        engine.start(QStringLiteral("sh"),
                     {QStringLiteral("-c"), QStringLiteral("head -c %1 /dev/zero | tr '\\0' 7").arg(length)});
        QVERIFY(engine.waitForStarted(30000));
        QTRY_COMPARE_WITH_TIMEOUT(received, length, 120000);
        // A pipe holds 64 KiB unless it was made larger; 1 MiB is the most
        // the system allows without privileges.
        QVERIFY2(largest <= (1 << 20), qPrintable(QString::number(largest)));
        QTRY_COMPARE_WITH_TIMEOUT(engine.state(), QProcess::NotRunning, 30000);
    }
};

QTEST_GUILESS_MAIN(TestEngineOutputLines)
#include "tst_engineoutputlines.moc"

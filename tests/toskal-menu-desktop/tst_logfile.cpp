/*
 * Writes numbered lines through LogFile into temporary folders and compares what is on disk once
 * flush() has returned. Lines of 100 bytes let the size bound be counted in lines. For the
 * failures, a plain file stands where a folder is needed, or the log is a link to /dev/full, and
 * the captured standard output shows how often the trouble was reported. Each test has a folder of
 * its own, so their order is free.
 */
#include "logfile.h"
#include "stdoutcapture.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <cstdio>
#include <unistd.h>

// The log file on disk: rotation at its size bound, and a disk that is full or
// a folder that cannot be written, neither of which may hold up the program.
class TestLogFile : public QObject
{
    Q_OBJECT

private:
    static QByteArray numberedLine(int number)
    {
        // 100 bytes with its line feed.
        return QStringLiteral("line %1")
                   .arg(number, 6, 10, QLatin1Char('0'))
                   .leftJustified(99, QLatin1Char('.'))
                   .toUtf8() +
               '\n';
    }

    // A file that is missing or cannot be opened reads as empty, which then fails the comparison.
    static QByteArray contents(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

private slots:
    void rotatesAtItsBoundAndRemovesTheOldest()
    {
        QTemporaryDir dir;
        LogFile::Limits limits;
        limits.maximumFileBytes = 1000;
        // The current file counts as one of the three: Toskal.log, .1 and .2 may exist, .3 may
        // not.
        limits.keptFiles = 3;
        const int lines = 57;
        {
            LogFile log(dir.path() + QStringLiteral("/state/Toskal"), limits);
            for (int number = 0; number < lines; ++number)
                log.append(numberedLine(number));
            QVERIFY(log.flush(30000));
            QCOMPARE(log.existingFiles().size(), 3);
        }
        const QString base = dir.path() + QStringLiteral("/state/Toskal/Toskal.log");
        QVERIFY(!QFile::exists(base + QStringLiteral(".3")));
        // Ten lines fill a file; the newest 7 are in the current one, the
        // two before it full, everything older removed.
        QCOMPARE(contents(base + QStringLiteral(".2")).size(), 1000);
        QCOMPARE(contents(base + QStringLiteral(".1")).size(), 1000);
        QByteArray expected;
        // 57 - 27 = 30, the first line of the oldest file kept.
        for (int number = lines - 27; number < lines; ++number)
            expected += numberedLine(number);
        QCOMPARE(contents(base + QStringLiteral(".2")) + contents(base + QStringLiteral(".1")) +
                     contents(base),
                 expected);
    }

    void continuesAfterARestartInTheSameFile()
    {
        QTemporaryDir dir;
        {
            // Nothing flushes this one, so its line must reach the disk by the time it is
            // destroyed.
            LogFile first(dir.path());
            first.append(numberedLine(1));
        }
        LogFile second(dir.path());
        second.append(numberedLine(2));
        QVERIFY(second.flush(30000));
        QCOMPARE(contents(second.currentPath()), numberedLine(1) + numberedLine(2));
    }

    void unwritableLogCostsNothing_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("folder below a file") << QStringLiteral("folder");
        QTest::newRow("disk full") << QStringLiteral("full");
    }

    void unwritableLogCostsNothing()
    {
        QFETCH(QString, kind);
        QTemporaryDir dir;
        QString folder = dir.path() + QStringLiteral("/Toskal");
        if (kind == QLatin1String("folder")) {
            // Nothing, not even root, makes a folder below a plain file.
            QFile blocker(dir.path() + QStringLiteral("/state"));
            QVERIFY(blocker.open(QIODevice::WriteOnly));
            folder = blocker.fileName() + QStringLiteral("/Toskal");
        } else {
            QVERIFY(QDir().mkpath(folder));
            // /dev/full can be opened, but each write to it fails as on a full disk.
            QVERIFY(QFile::link(QStringLiteral("/dev/full"), folder + QStringLiteral("/Toskal.log")));
        }
        // Set up before the log, so that messages from its whole life are caught.
        StdoutCapture output;
        {
            LogFile::Limits limits;
            limits.reopenIntervalMs = 10;
            LogFile log(folder, limits);
            for (int number = 0; number < 20000; ++number)
                log.append(numberedLine(number));
            // flush() has to succeed although no line could be stored; a false result would mean
            // that the log holds up its caller.
            QVERIFY(log.flush(30000));
        }
        const QString said = QString::fromUtf8(output.contents());
        QCOMPARE(said.count(QStringLiteral("cannot be written")), 1);
        QVERIFY2(said.contains(folder + QStringLiteral("/Toskal.log")), qPrintable(said));
    }

    void resumesWhenTheFolderCanBeWrittenAgain()
    {
        QTemporaryDir dir;
        QFile blocker(dir.path() + QStringLiteral("/state"));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        StdoutCapture output;
        LogFile::Limits limits;
        limits.reopenIntervalMs = 10;
        LogFile log(blocker.fileName() + QStringLiteral("/Toskal"), limits);
        log.append(numberedLine(1));
        QVERIFY(log.flush(30000));
        QVERIFY(blocker.remove());
        // Lines go on being offered; once the folder can be made, they land.
        QTRY_VERIFY_WITH_TIMEOUT((log.append(numberedLine(2)), log.flush(30000),
                                  contents(log.currentPath()).contains(numberedLine(2))),
                                 30000);
        const QString said = QString::fromUtf8(output.contents());
        // One outage gives one message at its start and one at its end, however many lines were
        // offered meanwhile.
        QCOMPARE(said.count(QStringLiteral("cannot be written")), 1);
        QCOMPARE(said.count(QStringLiteral("is written again")), 1);
    }
};

QTEST_GUILESS_MAIN(TestLogFile)
#include "tst_logfile.moc"

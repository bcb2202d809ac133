#include "logfile.h"
#include "stdoutcapture.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <cstdio>
#include <sys/resource.h>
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

    // The kinds of line the message handler tells the file about.
    struct LineKinds {
        LogFile::LineKind engine;
        LogFile::LineKind start;
        LogFile::LineKind failure;
        LineKinds()
        {
            engine.engineOutput = true;
            start.engineStart = true;
            failure.failure = true;
        }
    };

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
        // 57 lines are five full files and 7 lines more; 10 + 10 + 7 = 27 are kept, the numbers 30
        // to 56.
        for (int number = lines - 27; number < lines; ++number)
            expected += numberedLine(number);
        // The higher the suffix, the older the file, so .2, .1 and the current file joined in this
        // order give the lines as they were appended.
        QCOMPARE(contents(base + QStringLiteral(".2")) + contents(base + QStringLiteral(".1")) +
                     contents(base),
                 expected);
    }

    void continuesAfterARestartInTheSameFile()
    {
        QTemporaryDir dir;
        {
            LogFile first(dir.path());
            // There is no flush() here: the end of the scope destroys the log, and the line must
            // be on disk by then for the comparison below to hold.
            first.append(numberedLine(1));
        }
        LogFile second(dir.path());
        second.append(numberedLine(2));
        QVERIFY(second.flush(30000));
        QCOMPARE(contents(second.currentPath()), numberedLine(1) + numberedLine(2));
    }

    // The first row fails when the folder is to be made, the second when a line is written:
    // /dev/full can be opened, but a write to it fails for want of space.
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
            QVERIFY(QFile::link(QStringLiteral("/dev/full"), folder + QStringLiteral("/Toskal.log")));
        }
        StdoutCapture output;
        {
            LogFile::Limits limits;
            // With a wait of only 10 ms the log can try again many times during the 20000 lines,
            // and still a single notice is expected.
            limits.reopenIntervalMs = 10;
            LogFile log(folder, limits);
            for (int number = 0; number < 20000; ++number)
                log.append(numberedLine(number));
            // flush() has to report success though nothing can be stored: lines that cannot be
            // written must not keep the caller waiting.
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
        QCOMPARE(said.count(QStringLiteral("cannot be written")), 1);
        QCOMPARE(said.count(QStringLiteral("is written again")), 1);
    }

    // A message repeated back to back is written once, then counted when
    // another comes; the count is told also while it goes on, at the
    // interval.
    void repeatsAreCounted_data()
    {
        QTest::addColumn<int>("intervalMs");
        QTest::addColumn<QStringList>("expected");
        // Of 20 messages the first is written and 19 are counted. "other" ends the run, so the
        // message after it is written in full again.
        QTest::newRow("counted when another comes")
            << 600000 << QStringList{"Could not open", "(repeated 19 times)", "other", "Could not open"};
        // With an interval of 0 a report is due at each repeat, so 4 messages give one line and
        // three reports, the count starting anew after each.
        QTest::newRow("counted at every interval") << 0
                                                   << QStringList{"Could not open", "(repeated 1 times)",
                                                                  "(repeated 1 times)", "(repeated 1 times)"};
    }
    void repeatsAreCounted()
    {
        QFETCH(int, intervalMs);
        QFETCH(QStringList, expected);
        QTemporaryDir dir;
        LogFile::Limits limits;
        limits.repeatReportIntervalMs = intervalMs;
        LogFile log(dir.path(), limits);
        LogFile::LineKind missing;
        missing.repeatKey = "poll";
        const int times = intervalMs == 0 ? 4 : 20;
        // The seconds change from line to line, so these are repeats by their key and not by their
        // text.
        for (int i = 0; i < times; ++i)
            log.append("12.05.2026 10:00:0" + QByteArray::number(i % 10) + ": Could not open\n", missing);
        if (intervalMs > 0) {
            LogFile::LineKind other;
            other.repeatKey = "other";
            log.append("other\n", other);
            log.append("Could not open\n", missing);
        }
        QVERIFY(log.flush(30000));
        QStringList lines = QString::fromUtf8(contents(log.currentPath())).split(QLatin1Char('\n'));
        QCOMPARE(lines.takeLast(), QString());
        QCOMPARE(lines.size(), expected.size());
        for (int i = 0; i < lines.size(); ++i)
            QVERIFY2(lines.at(i).endsWith(expected.at(i)), qPrintable(lines.at(i)));
    }

    // Engine output above the rate, in lines or in bytes, is counted, not
    // written; other lines are written as usual.
    void engineFloodIsSummarised_data()
    {
        QTest::addColumn<int>("linesPerWindow");
        QTest::addColumn<int>("bytesPerWindow");
        QTest::newRow("lines") << 5 << 1000000;
        // Five lines make 500 bytes and a sixth would make 600, one more than 599, so both rows
        // let the same five lines through.
        QTest::newRow("bytes") << 1000 << 599;
    }
    void engineFloodIsSummarised()
    {
        QFETCH(int, linesPerWindow);
        QFETCH(int, bytesPerWindow);
        QTemporaryDir dir;
        LogFile::Limits limits;
        limits.engineLinesPerWindow = linesPerWindow;
        limits.engineBytesPerWindow = bytesPerWindow;
        // Ten minutes, so that no second window begins during the test and lets more lines
        // through.
        limits.engineWindowMs = 600000;
        LogFile log(dir.path(), limits);
        LogFile::LineKind engine;
        engine.engineOutput = true;
        for (int number = 0; number < 1000; ++number)
            log.append(numberedLine(number), engine);
        log.append("not the engine\n");
        QVERIFY(log.flush(30000));
        const QByteArray written = contents(log.currentPath());
        QByteArray expected;
        for (int number = 0; number < 5; ++number)
            expected += numberedLine(number);
        QVERIFY2(written.startsWith(expected + "not the engine\n"), written.constData());
        // 1000 - 5 = 995. The count is in the file once flush() has returned, although the window
        // is still open, and it follows the line that is not the engine's.
        QVERIFY2(written.endsWith(": 995 engine lines not written\n"), written.constData());
        QCOMPARE(written.count('\n'), 7);
    }

    // Whatever the rate, each engine start writes its first lines, and a
    // failure brings the engine's last held-back lines into the file just
    // ahead of it: what the engine said before it crashed.
    void startAndFailureLinesOutliveTheBudget()
    {
        QTemporaryDir dir;
        LogFile::Limits limits;
        limits.engineLinesPerWindow = 5;
        limits.engineWindowMs = 600000;
        limits.engineLinesPerStart = 3;
        limits.engineTailLines = 4;
        LogFile log(dir.path(), limits);
        const LineKinds kinds;
        const LogFile::LineKind& engine = kinds.engine;
        const LogFile::LineKind& start = kinds.start;
        const LogFile::LineKind& failure = kinds.failure;

        log.append("starting\n", start);
        for (int number = 0; number < 100; ++number)
            log.append(numberedLine(number), engine);
        log.append("ended\n", failure);
        log.append("starting\n", start);
        for (int number = 100; number < 110; ++number)
            log.append(numberedLine(number), engine);
        QVERIFY(log.flush(30000));

        const QList<QByteArray> lines = contents(log.currentPath()).split('\n');
        QList<QByteArray> expected{"starting"};
        // The start's three, the window's five.
        for (int number = 0; number < 8; ++number)
            expected.append(numberedLine(number).chopped(1));
        expected.append("88 engine lines not written");
        expected.append("The engine's last 4 lines, held back until this failure:");
        for (int number = 96; number < 100; ++number)
            expected.append(numberedLine(number).chopped(1));
        expected.append("ended");
        expected.append("starting");
        for (int number = 100; number < 103; ++number)
            expected.append(numberedLine(number).chopped(1));
        expected.append("7 engine lines not written");
        expected.append(QByteArray());
        QCOMPARE(lines.size(), expected.size());
        for (int i = 0; i < lines.size(); ++i) {
            // The log file's own lines carry the time in front.
            QVERIFY2(lines.at(i) == expected.at(i) ||
                         (lines.at(i).endsWith(": " + expected.at(i)) && !expected.at(i).startsWith("line")),
                     qPrintable(QStringLiteral("line %1: %2").arg(i).arg(QString::fromUtf8(lines.at(i)))));
        }
    }

    // An engine that floods its output for a day, at a line every half
    // second (its rate is spent in every window, as at 10,000 lines a
    // second), after a crash with its explanation: the kept files still
    // hold the crash, its explanation and the start before it. The clock is
    // the suite's own.
    void failureHistorySurvivesADayOfFlood()
    {
        QTemporaryDir dir;
        std::int64_t nowMs = 0;
        LogFile log(dir.path(), LogFile::Limits(), [&nowMs] { return nowMs; });
        const LineKinds kinds;
        const LogFile::LineKind& engine = kinds.engine;
        const LogFile::LineKind& start = kinds.start;
        const LogFile::LineKind& failure = kinds.failure;
        const auto engineLine = [](const QString& text) {
            return QStringLiteral("04.01.2027 10:00:00: Debug: [toskal] \"%1\\n\" "
                                  "(../toskal-menu-desktop/engine/enginesupervisor.cpp:180, void "
                                  "EngineSupervisor::onReadyRead())\n")
                .arg(text)
                .toUtf8();
        };

        log.append("first start\n", start);
        for (int number = 0; number < 3000; ++number, nowMs += 1)
            log.append(engineLine(QStringLiteral("frame %1").arg(number)), engine);
        log.append(engineLine(QStringLiteral("sensor lost: cable unplugged")), engine);
        log.append("Toskal exited, code = 3\n", failure);
        log.append("second start\n", start);
        const std::int64_t day = 24 * 3600 * 1000;
        for (int number = 0; nowMs < day; ++number, nowMs += 500)
            log.append(engineLine(QStringLiteral("frame %1 of the day").arg(number)), engine);
        QVERIFY(log.flush(60000));

        QByteArray kept;
        for (const QString& path : log.existingFiles())
            kept += contents(path);
        for (const QByteArray& text :
             {QByteArray("first start\n"), QByteArray("sensor lost: cable unplugged"),
              QByteArray("Toskal exited, code = 3\n"), QByteArray("second start\n")})
            QVERIFY2(kept.contains(text), text.constData());
        // The day itself is there too, its flood counted.
        QVERIFY(kept.contains("of the day"));
        QVERIFY2(kept.endsWith(" engine lines not written\n"), kept.right(300).constData());
        QVERIFY(kept.indexOf("sensor lost") < kept.indexOf("Toskal exited"));
    }

    // A write cut short (here by the file size limit) is taken back, so the
    // next line never sticks to its piece; once writing works again one line
    // tells how many were lost.
    void shortWriteIsTakenBack()
    {
        QTemporaryDir dir;
        StdoutCapture output;
        LogFile log(dir.path());
        log.append(numberedLine(1));
        log.append(numberedLine(2));
        QVERIFY(log.flush(30000));

        struct rlimit before = {};
        QCOMPARE(::getrlimit(RLIMIT_FSIZE, &before), 0);
        // A write beyond the limit raises SIGXFSZ, which by default ends the process; with the
        // signal ignored the write fails with an error instead.
        const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit small = before;
        small.rlim_cur = 250;
        QCOMPARE(::setrlimit(RLIMIT_FSIZE, &small), 0);
        log.append(numberedLine(3));
        log.append(numberedLine(4));
        // The result is kept and checked only after the limit and the handler are restored: a
        // failing QVERIFY leaves the test at once, and the limit holds for the whole process.
        const bool flushed = log.flush(30000);
        const QByteArray duringFailure = contents(log.currentPath());
        QCOMPARE(::setrlimit(RLIMIT_FSIZE, &before), 0);
        std::signal(SIGXFSZ, previousHandler);
        QVERIFY(flushed);
        QCOMPARE(duringFailure, numberedLine(1) + numberedLine(2));

        log.append(numberedLine(5));
        QVERIFY(log.flush(30000));
        const QByteArray written = contents(log.currentPath());
        QVERIFY2(written.startsWith(numberedLine(1) + numberedLine(2)), written.constData());
        QVERIFY2(
            written.endsWith(": (2 log lines lost: the log file could not be written)\n" + numberedLine(5)),
            written.constData());
        QCOMPARE(written.count('\n'), 4);
        const QString said = QString::fromUtf8(output.contents());
        QCOMPARE(said.count(QStringLiteral("cannot be written")), 1);
        QCOMPARE(said.count(QStringLiteral("is written again")), 1);
    }
};

QTEST_GUILESS_MAIN(TestLogFile)
#include "tst_logfile.moc"

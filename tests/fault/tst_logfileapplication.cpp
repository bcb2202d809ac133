#include "childprocesses.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QtTest>

#include <csignal>
#include <memory>

namespace
{

const int waitMs = 90000;

} // namespace

// The application's log file as the user finds it after the fact: the same
// lines as standard output, up to a moment before the application was killed
// outright; and a log folder that cannot be written, a full disk, or a
// standard output that nobody reads any more, does not keep the application
// from running.
class TestLogFileApplication : public QObject
{
    Q_OBJECT

private:
    const QString program =
        qEnvironmentVariable("TOSKAL_BUNDLE_DIR") + QStringLiteral("/Contents/MacOS/Toskal");

    struct Running {
        std::unique_ptr<QProcess> process = std::make_unique<QProcess>();
        QByteArray output;
    };

    void start(Running& app, const QString& stateHome)
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("XDG_STATE_HOME"), stateHome);
        app.process->setProcessEnvironment(environment);
        // Standard output alone: it is what the file must match.
        app.process->setProcessChannelMode(QProcess::SeparateChannels);
        QProcess* process = app.process.get();
        QByteArray* output = &app.output;
        connect(process, &QProcess::readyReadStandardOutput, this,
                [process, output] { *output += process->readAllStandardOutput(); });
        process->start(program, QStringList());
        QVERIFY(process->waitForStarted(waitMs));
        // Up and logging: the engine's first status has reached the scene.
        QTRY_VERIFY2_WITH_TIMEOUT(app.output.contains(": status 0 ") || app.output.contains(": status -6 "),
                                  app.output.constData(), waitMs);
    }

    // The log lines among them: a few plain prints of standard output are no
    // log lines and stay out of the file.
    static QStringList completeLines(const QByteArray& bytes)
    {
        QStringList lines = QString::fromUtf8(bytes).split(QLatin1Char('\n'));
        lines.removeLast(); // unfinished, or empty after the last line feed
        static const QRegularExpression logLine(
            QStringLiteral("^\\d\\d\\.\\d\\d\\.\\d{4} \\d\\d:\\d\\d:\\d\\d: "));
        return lines.filter(logLine);
    }

    // A log line without its date and time.
    static QString message(const QString& line)
    {
        return line.mid(QStringLiteral("dd.MM.yyyy hh:mm:ss: ").size());
    }
    static QStringList messages(const QStringList& lines)
    {
        QStringList result;
        for (const QString& line : lines)
            result.append(message(line));
        return result;
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(QFileInfo(program).isExecutable(), qPrintable(program));
        QVERIFY(QDir().mkpath(QDir::homePath() + QStringLiteral("/Documents/Toskal")));
    }

    // The file is written by a thread of its own, a moment after each line
    // is logged: what it has written by the kill stays, whole. Lines logged
    // in the kill's last moment may be missing from the file, and a line the
    // file got may lack on standard output, whose write the kill cut off.
    void fileHoldsStandardOutputUpToTheKill()
    {
        const QString stateHome = QDir::homePath() + QStringLiteral("/.local/state");
        Running app;
        start(app, stateHome);
        QFile file(stateHome + QStringLiteral("/Toskal/Toskal.log"));
        const auto fileMessages = [&file] {
            file.close();
            return file.open(QIODevice::ReadOnly) ? messages(completeLines(file.readAll())) : QStringList();
        };
        // Every message standard output got so far has reached the file.
        QStringList beforeKill;
        QString missing;
        QTRY_VERIFY2_WITH_TIMEOUT(
            [&] {
                beforeKill = messages(completeLines(app.output));
                const QStringList inFile = fileMessages();
                missing.clear();
                for (const QString& message : beforeKill) {
                    if (!inFile.contains(message))
                        missing = message;
                }
                return missing.isEmpty();
            }(),
            qPrintable(missing), waitMs);
        ::kill(static_cast<pid_t>(app.process->processId()), SIGKILL);
        QVERIFY(app.process->waitForFinished(waitMs));

        // All of it is still there after the kill, and nothing else but
        // what standard output got, the counts of repeats (the file writes a
        // message repeated back to back once), and the few lines of the
        // kill's moment, one of each logging thread at most, at the end.
        // Lines of different threads may stand in another order in the two.
        file.close();
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QStringList inFile = completeLines(file.readAll());
        const QStringList messagesInFile = messages(inFile);
        for (const QString& message : beforeKill)
            QVERIFY2(messagesInFile.contains(message), qPrintable(message));
        const QStringList printed = completeLines(app.output);
        static const QRegularExpression repeatCount(QStringLiteral("^\\(repeated \\d+ times\\)$"));
        const int lastMoment = 8;
        int unprinted = 0;
        for (int i = 0; i < inFile.size(); ++i) {
            const QString& line = inFile.at(i);
            if (printed.contains(line) || repeatCount.match(message(line)).hasMatch())
                continue;
            ++unprinted;
            QVERIFY2(i >= inFile.size() - lastMoment, qPrintable(line));
        }
        QVERIFY2(unprinted <= lastMoment / 2, qPrintable(QString::number(unprinted)));
    }

    // An engine that prints far more than the file's rate and then crashes,
    // start after start: whatever was held back, its explanation just
    // before each end is in the file, ahead of the end.
    void chattyEngineExplainsEachCrash()
    {
        const QString stateHome = QDir::homePath() + QStringLiteral("/.local/state-chatty");
        QStringList steps;
        for (int line = 0; line < 400; ++line)
            steps.append(QStringLiteral("print chatter %1").arg(line));
        steps.append(QStringLiteral("print the sensor is gone, ending"));
        steps.append(QStringLiteral("crash"));
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("XDG_STATE_HOME"), stateHome);
        environment.insert(QStringLiteral("TOSKAL_SIM_SCENARIO"), steps.join(QLatin1Char(';')));
        QProcess app;
        app.setProcessEnvironment(environment);
        app.setProcessChannelMode(QProcess::SeparateChannels);
        QByteArray output;
        connect(&app, &QProcess::readyReadStandardOutput, this,
                [&] { output += app.readAllStandardOutput(); });
        app.start(program, QStringList());
        QVERIFY(app.waitForStarted(waitMs));
        // Given up after six restarts: six ends logged, the seventh given up.
        QTRY_VERIFY2_WITH_TIMEOUT(output.contains(": status -12 ("), output.right(2000).constData(), waitMs);
        ::kill(static_cast<pid_t>(app.processId()), SIGTERM);
        QVERIFY(app.waitForFinished(waitMs));

        QFile file(stateHome + QStringLiteral("/Toskal/Toskal.log"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray inFile = file.readAll();
        QCOMPARE(inFile.count("Toskal exited, code = "), 6);
        QVERIFY(inFile.count("the sensor is gone, ending") >= 6);
        int from = 0;
        for (int end = 0; end < 6; ++end) {
            const int explained = inFile.indexOf("the sensor is gone, ending", from);
            const int ended = inFile.indexOf("Toskal exited, code = ", from);
            QVERIFY2(explained >= 0 && explained < ended, qPrintable(QString::number(end)));
            from = ended + 1;
        }
        // The flood itself is counted, not written.
        QVERIFY(inFile.contains(" engine lines not written"));
    }

    void unwritableLogKeepsTheApplicationRunning_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("folder below a file") << QStringLiteral("folder");
        QTest::newRow("disk full") << QStringLiteral("full");
    }

    void unwritableLogKeepsTheApplicationRunning()
    {
        QFETCH(QString, kind);
        const QString base = QDir::tempPath() + QLatin1Char('/') + kind;
        QString stateHome = base + QStringLiteral("/state");
        if (kind == QLatin1String("folder")) {
            QVERIFY(QDir().mkpath(base));
            QFile blocker(stateHome);
            QVERIFY(blocker.open(QIODevice::WriteOnly));
        } else {
            QVERIFY(QDir().mkpath(stateHome + QStringLiteral("/Toskal")));
            QVERIFY(
                QFile::link(QStringLiteral("/dev/full"), stateHome + QStringLiteral("/Toskal/Toskal.log")));
        }
        Running app;
        start(app, stateHome);
        QCOMPARE(app.output.count("cannot be written"), 1);
        QVERIFY(app.output.contains(stateHome.toUtf8() + "/Toskal/Toskal.log"));
        ::kill(static_cast<pid_t>(app.process->processId()), SIGTERM);
        QVERIFY2(app.process->waitForFinished(waitMs), app.output.constData());
        QCOMPARE(app.process->exitStatus(), QProcess::NormalExit);
        QCOMPARE(app.process->exitCode(), 0);
        QCOMPARE(app.output.count("cannot be written"), 1);
    }

    // Started by a launcher that read its output through a pipe and ended
    // (or a log reader that went away) while the application starts up.
    void closedStandardOutputKeepsTheApplicationRunning()
    {
        const QString stateHome = QDir::homePath() + QStringLiteral("/.local/state/closed-output");
        const auto logText = [&stateHome] {
            QFile log(stateHome + QStringLiteral("/Toskal/Toskal.log"));
            return log.open(QIODevice::ReadOnly) ? log.readAll() : QByteArray();
        };
        QProcess launcher;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("XDG_STATE_HOME"), stateHome);
        launcher.setProcessEnvironment(environment);
        // The reader ends at once; the shell's status is the application's.
        launcher.start(QStringLiteral("bash"), {"-o", "pipefail", "-c", "\"$0\" 2>&1 | true", program});
        QVERIFY(launcher.waitForStarted(waitMs));
        QTRY_VERIFY_WITH_TIMEOUT(logText().contains(": status "), waitMs);
        const QList<qint64> app = childPidsOf(launcher.processId(), QStringLiteral("Toskal"));
        QCOMPARE(app.size(), 1);
        ::kill(pid_t(app.first()), SIGTERM);
        QVERIFY(launcher.waitForFinished(waitMs));
        QCOMPARE(launcher.exitCode(), 0);
        QVERIFY(logText().contains("Quit Toskal clicked"));
    }
};

QTEST_GUILESS_MAIN(TestLogFileApplication)
#include "tst_logfileapplication.moc"

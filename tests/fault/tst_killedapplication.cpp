/*
 * Drives the real application as a child process through three rounds of start, SIGKILL, restart
 * and SIGTERM. Each start fills a Running with the process and its merged output, and the checks
 * search that buffer for the application's own messages. Engine process ids are collected before
 * the kill and looked up in /proc after it.
 */
#include "childprocesses.h"

#include <QDir>
#include <QProcess>
#include <QtTest>

#include <csignal>
#include <memory>

// The application killed outright, without any chance to release its
// single-instance marker, and started again: the leftover marker is cleared
// and the new instance runs. The engine of the killed instance goes with it.
class TestKilledApplication : public QObject
{
    Q_OBJECT

private:
    const QString program =
        qEnvironmentVariable("TOSKAL_BUNDLE_DIR") + QStringLiteral("/Contents/MacOS/Toskal");

    struct Running {
        std::unique_ptr<QProcess> process;
        QByteArray output;
    };

    // Starts the application and waits until its event loop is about to run.
    bool start(Running& app)
    {
        app.process = std::make_unique<QProcess>();
        app.process->setProcessChannelMode(QProcess::MergedChannels);
        QProcess* process = app.process.get();
        QByteArray* output = &app.output;
        // The lambda keeps raw pointers into app, so a Running must stay at its address while its
        // process can still deliver output.
        connect(process, &QProcess::readyRead, this, [process, output] { *output += process->readAll(); });
        process->start(program, QStringList());
        if (!process->waitForStarted(30000))
            return false;
        QElapsedTimer timer;
        timer.start();
        // Waiting through qWait keeps events flowing, so readyRead can fill the buffer. An early
        // exit, the other message or 90 seconds also end the loop, but only "Run Toskal" counts as
        // success.
        while (!output->contains("Run Toskal") && !output->contains("already running") &&
               timer.elapsed() < 90000 && process->state() == QProcess::Running)
            QTest::qWait(50);
        return output->contains("Run Toskal");
    }

    // A zombie keeps its /proc entry, so this turns false only once the process has been reaped.
    static bool alive(qint64 pid) { return QFile::exists(QStringLiteral("/proc/%1").arg(pid)); }

private slots:
    void initTestCase()
    {
        QVERIFY2(QFileInfo(program).isExecutable(), qPrintable(program));
        QVERIFY(QDir().mkpath(QDir::homePath() + QStringLiteral("/Documents/Toskal")));
    }

    void killedInstanceIsReplaced()
    {
        for (int round = 0; round < 3; ++round) {
            Running killed;
            QVERIFY2(start(killed), killed.output.constData());
            QVERIFY2(!killed.output.contains("already running"), killed.output.constData());
            const qint64 pid = killed.process->processId();
            QList<qint64> engines;
            // The assignment is repeated on each poll, leaving the first non-empty list in
            // engines.
            QTRY_VERIFY_WITH_TIMEOUT(!(engines = childPidsOf(pid, QStringLiteral("toskal-main"))).isEmpty(),
                                     60000);

            ::kill(static_cast<pid_t>(pid), SIGKILL);
            QVERIFY(killed.process->waitForFinished(30000));
            // QProcess reports death by a signal as CrashExit.
            QCOMPARE(killed.process->exitStatus(), QProcess::CrashExit);
            // The engine does not outlive its application.
            for (qint64 engine : engines)
                QTRY_VERIFY_WITH_TIMEOUT(!alive(engine), 30000);

            Running next;
            QVERIFY2(start(next), next.output.constData());
            QVERIFY2(!next.output.contains("already running"), next.output.constData());
            ::kill(static_cast<pid_t>(next.process->processId()), SIGTERM);
            QVERIFY2(next.process->waitForFinished(60000), next.output.constData());
            // NormalExit shows that SIGTERM was handled, since its default action would give
            // CrashExit.
            QCOMPARE(next.process->exitStatus(), QProcess::NormalExit);
            QCOMPARE(next.process->exitCode(), 0);
        }
        QTRY_VERIFY2_WITH_TIMEOUT(childProcesses().isEmpty(), qPrintable(describeChildProcesses()), 30000);
    }
};

QTEST_GUILESS_MAIN(TestKilledApplication)
#include "tst_killedapplication.moc"

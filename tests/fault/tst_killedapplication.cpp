#include "childprocesses.h"

#include <QDir>
#include <QProcess>
#include <QRandomGenerator>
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

    // Killed in the middle of diagnostics saves, again and again: the new
    // file each save had begun beside its target is removed by the next
    // start, and nothing else there is touched.
    void newFilesOfKilledSavesAreRemovedAtStart()
    {
        // Log files of incompressible bytes: each save takes a while.
        const QString logs = QDir::homePath() + QStringLiteral("/.local/state/Toskal");
        QVERIFY(QDir().mkpath(logs));
        QByteArray noise(8 * 1024 * 1024, Qt::Uninitialized);
        QRandomGenerator(11).fillRange(reinterpret_cast<quint32*>(noise.data()), noise.size() / 4);
        for (const QString& name : {QStringLiteral("Toskal.log.1"), QStringLiteral("Toskal.log.2")}) {
            QFile file(logs + QLatin1Char('/') + name);
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            QCOMPARE(file.write(noise), qint64(noise.size()));
        }
        const QString folder = QDir::tempPath() + QStringLiteral("/killed-saves");
        QVERIFY(QDir().mkpath(folder));
        QFile own(folder + QStringLiteral("/.toskal-save-notours"));
        QVERIFY(own.open(QIODevice::WriteOnly));
        own.close();
        const auto newFiles = [&folder] {
            return QDir(folder).entryList({QStringLiteral(".toskal-save-????????")},
                                          QDir::Files | QDir::Hidden);
        };

        const int rounds = 5;
        QStringList left;
        for (int round = 0; round < rounds; ++round) {
            Running killed;
            QVERIFY2(start(killed), killed.output.constData());
            QTRY_COMPARE_WITH_TIMEOUT(newFiles(), QStringList(), 60000);
            QProcess save;
            save.start(program, {QStringLiteral("--save-diagnostics"),
                                 folder + QStringLiteral("/round-%1.tar.gz").arg(round)});
            QTRY_COMPARE_WITH_TIMEOUT(newFiles().size(), 1, 60000);
            // The command first: without an answer it would write the
            // archive itself.
            save.kill();
            save.waitForFinished(30000);
            const qint64 pid = killed.process->processId();
            const QList<qint64> engines = childPidsOf(pid, QStringLiteral("toskal-main"));
            ::kill(static_cast<pid_t>(pid), SIGKILL);
            QVERIFY(killed.process->waitForFinished(30000));
            left = newFiles();
            // As after any kill, the next start comes once the engine is gone.
            for (qint64 engine : engines)
                QTRY_VERIFY_WITH_TIMEOUT(!alive(engine), 30000);
        }
        Running last;
        QVERIFY2(start(last), last.output.constData());
        QCOMPARE(newFiles(), QStringList());
        QCOMPARE(last.output.count("that a diagnostics save left when it was cut short"), left.size());
        QVERIFY(own.exists());
        ::kill(static_cast<pid_t>(last.process->processId()), SIGTERM);
        QVERIFY2(last.process->waitForFinished(60000), last.output.constData());
    }
};

QTEST_GUILESS_MAIN(TestKilledApplication)
#include "tst_killedapplication.moc"

#include "applicationrun.h"
#include "processtable.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <sys/stat.h>

namespace
{

const int waitMs = 90000;

QString workingDirectory()
{
    return QDir::homePath() + QStringLiteral("/Documents/Toskal");
}

QString statusPath()
{
    return workingDirectory() + QStringLiteral("/pensettings.ini");
}

// The processes of a process group, zombies left out, as "pid name".
QStringList processGroupMembers(qint64 group)
{
    QStringList members;
    for (const ProcessEntry& process : processTable()) {
        if (process.state != 'Z' && process.group == group)
            members.append(QString::number(process.pid) + QLatin1Char(' ') + process.name);
    }
    return members;
}

} // namespace

// The application under faults from outside, as a desktop runs it: a pipe in
// place of the status file, a whole process group told to end, a status file
// that never comes.
class TestApplicationFaults : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir state;

    QProcessEnvironment environment(const QString& scenario) const
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("XDG_STATE_HOME"), state.path());
        environment.insert(QStringLiteral("TOSKAL_SIM_SCENARIO"), scenario);
        // Polls come every 50 ms instead of 300: what counts is how many.
        environment.insert(QStringLiteral("TOSKAL_TEST_WAITS"), QStringLiteral("status-poll=50"));
        return environment;
    }

    QString logFilePath() const { return state.path() + QStringLiteral("/Toskal/Toskal.log"); }

private slots:
    void initTestCase()
    {
        QVERIFY(state.isValid());
        QVERIFY(QDir().mkpath(workingDirectory()));
    }

    void init()
    {
        QFile::remove(statusPath());
        QFile::remove(logFilePath());
    }

    // The polling thread never waits on the pipe, so the reset after the
    // engine's crash does not either, and SIGTERM still ends the application
    // in order.
    void pipeAsStatusFileThenEngineCrash()
    {
        ApplicationRun app(environment(QStringLiteral("no-status; sleep 3000; crash segv")));
        QVERIFY(app.started());
        QVERIFY2(app.waitForOutput("start reading status file", waitMs), qPrintable(app.describe()));
        QCOMPARE(::mkfifo(QFile::encodeName(statusPath()).constData(), 0600), 0);
        QVERIFY2(app.waitForOutput("cannot be read: not a regular file: a pipe", waitMs),
                 qPrintable(app.describe()));
        QVERIFY2(app.waitForOutput("toskal-main crashed, notifying Ui status", waitMs),
                 qPrintable(app.describe()));
        QCOMPARE(app.count("The status file"), 1);

        ::kill(pid_t(app.pid()), SIGTERM);
        QVERIFY2(app.waitForEnd(waitMs), qPrintable(app.describe()));
        QVERIFY2(app.endedNormallyWith(0), qPrintable(app.describe()));
        QVERIFY(app.output().contains("Quit Toskal clicked"));
        QFile::remove(statusPath());
    }

    // Ctrl+C in a terminal, or a logout that signals the whole group: the
    // engine ends with the application, and no new one is started on the way
    // out.
    void signalToTheWholeProcessGroup_data()
    {
        QTest::addColumn<int>("signalNumber");
        QTest::newRow("SIGINT") << int(SIGINT);
        QTest::newRow("SIGTERM") << int(SIGTERM);
    }
    void signalToTheWholeProcessGroup()
    {
        QFETCH(int, signalNumber);
        // A process group of its own, as a terminal gives its foreground job.
        ApplicationRun app(environment(QStringLiteral("startup 200")), {ApplicationRun::program()},
                           QStringLiteral("setsid"));
        QVERIFY(app.started());
        // Up: the engine's first code has reached the scene (not calibrated
        // in this fresh home).
        QTRY_VERIFY2_WITH_TIMEOUT(app.output().contains(": status 0 ") ||
                                      app.output().contains(": status -6 "),
                                  qPrintable(app.describe()), waitMs);
        QCOMPARE(app.count("starting \"./toskal-main\""), 1);

        const qint64 group = app.pid();
        QCOMPARE(::kill(-pid_t(group), signalNumber), 0);
        QVERIFY2(app.waitForEnd(waitMs), qPrintable(app.describe()));
        QVERIFY2(app.endedNormallyWith(0), qPrintable(app.describe()));
        QVERIFY2(app.count("starting \"./toskal-main\"") == 1, qPrintable(app.describe()));
        QVERIFY2(!app.output().contains("toskal-main crashed"), qPrintable(app.describe()));
        QTRY_VERIFY2_WITH_TIMEOUT(processGroupMembers(group).isEmpty(),
                                  qPrintable(processGroupMembers(group).join(QStringLiteral(", "))), 30000);
    }

    // While the status file stays missing, standard output gets the line of
    // every poll; the log file keeps its history: the message once, then how
    // often it was repeated.
    void missingStatusFileKeepsTheLogFileShort()
    {
        ApplicationRun app(environment(QStringLiteral("no-status; hang")));
        QVERIFY(app.started());
        QVERIFY2(app.waitForOutput("start reading status file", waitMs), qPrintable(app.describe()));
        // 60 polls: 18 s of them at the usual three a second.
        QTRY_VERIFY_WITH_TIMEOUT(app.count("Could not open the file!") >= 60, waitMs);
        ::kill(pid_t(app.pid()), SIGTERM);
        QVERIFY2(app.waitForEnd(waitMs), qPrintable(app.describe()));
        QVERIFY2(app.endedNormallyWith(0), qPrintable(app.describe()));

        QFile file(logFilePath());
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray logged = file.readAll();
        const int inFile = logged.count("Could not open the file!");
        QVERIFY2(inFile >= 1 && inFile <= 10, logged.right(4000).constData());
        QVERIFY2(logged.contains(QByteArray(" times)\n")), logged.right(4000).constData());
        QVERIFY(logged.contains("Quit Toskal clicked"));
    }
};

QTEST_GUILESS_MAIN(TestApplicationFaults)
#include "tst_applicationfaults.moc"

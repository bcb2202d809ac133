/*
 * Runs the built application as a child process and checks the archive that its --save-diagnostics
 * command writes, first while an instance is up and then after it has ended. initTestCase starts
 * that instance and the tests share it, so their order counts: Qt Test runs the slots as declared,
 * and the last one ends the instance that the others need. Archives are looked into only through
 * tar, by listing their members or by printing one. The path checks bypass the command and send
 * their request straight to the instance, because the command would resolve a relative path before
 * passing it on.
 */
#include "globalsettings.h"
#include "platform/session.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QtTest>

#include <csignal>
#include <memory>

namespace
{

// The bound in milliseconds for each wait on a process, a reply or the engine's first status; a
// wait that succeeds ends sooner.
const int waitMs = 90000;

} // namespace

// "Toskal --save-diagnostics FILE" with and without a running instance: the
// archive unpacks with the system's tar and holds exactly its members; the
// running instance adds what only it knows and takes requests for nothing but
// a plain absolute path.
class TestDiagnostics : public QObject
{
    Q_OBJECT

private:
    const QString program =
        qEnvironmentVariable("TOSKAL_BUNDLE_DIR") + QStringLiteral("/Contents/MacOS/Toskal");
    std::unique_ptr<QProcess> running;
    // What the instance has printed since its start, both channels merged. It grows only while the
    // event loop runs, as it does inside the QTRY macros.
    QByteArray runningOutput;

    // This folder holds the same engine configuration as the application's.
    static QString instanceKey() { return GS::instance()->runGuardKey; }

    // Runs the application once with these arguments and returns all it printed. A crash comes
    // back as exit code -1, so it cannot pass for the 0 that the tests expect.
    static QByteArray run(const QStringList& arguments, const QString& folder, int* exitCode)
    {
        QProcess process;
        // A relative file name among the arguments is resolved against this folder.
        process.setWorkingDirectory(folder);
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(qEnvironmentVariable("TOSKAL_BUNDLE_DIR") + QStringLiteral("/Contents/MacOS/Toskal"),
                      arguments);
        process.waitForFinished(waitMs);
        *exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        return process.readAll();
    }

    // With -O tar prints the member instead of unpacking it, so nothing is left on disk. Only
    // standard output is returned: a missing member gives an empty string, since tar's complaint
    // goes to standard error.
    static QString memberText(const QString& archive, const QString& member)
    {
        QProcess tar;
        tar.start(QStringLiteral("tar"), {QStringLiteral("-xzOf"), archive, member});
        tar.waitForFinished(waitMs);
        return QString::fromUtf8(tar.readAllStandardOutput());
    }

    // When tar fails, the result is a single entry that matches no expected member, so the
    // comparison in the test fails and shows why.
    static QStringList members(const QString& archive)
    {
        QProcess tar;
        tar.start(QStringLiteral("tar"), {QStringLiteral("-tzf"), archive});
        if (!tar.waitForFinished(waitMs) || tar.exitCode() != 0)
            return {QStringLiteral("(tar failed)")};
        QStringList names =
            QString::fromUtf8(tar.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        // tar lists members in archive order; both lists are sorted, so that order does not
        // matter.
        names.sort();
        return names;
    }

    // The members lie in a folder named after the archive: alone.tar.gz holds alone/user.ini and
    // so on. The comparison is exact, so an additional entry fails the test just as a missing one
    // does, even an entry for the folder itself.
    static QStringList expectedMembers(const QString& folder)
    {
        QStringList names{QStringLiteral("config/toskal.conf"),   QStringLiteral("engine-output.txt"),
                          QStringLiteral("login-item.desktop"),   QStringLiteral("logs/Toskal.log"),
                          QStringLiteral("pensettings.ini"),      QStringLiteral("supervisor.txt"),
                          QStringLiteral("system.txt"),           QStringLiteral("user.ini"),
                          QStringLiteral("working-directory.txt")};
        for (QString& name : names)
            name.prepend(folder + QLatin1Char('/'));
        names.sort();
        return names;
    }

private slots:
    void initTestCase()
    {
        // A wrong or unset TOSKAL_BUNDLE_DIR shows up here, with the path that was tried, rather
        // than as a start that times out.
        QVERIFY2(QFileInfo(program).isExecutable(), qPrintable(program));
        QVERIFY(QDir().mkpath(QDir::homePath() + QStringLiteral("/Documents/Toskal")));
        running = std::make_unique<QProcess>();
        running->setProcessChannelMode(QProcess::MergedChannels);
        connect(running.get(), &QProcess::readyRead, this, [this] { runningOutput += running->readAll(); });
        running->start(program, QStringList());
        QVERIFY(running->waitForStarted(waitMs));
        // Started and ready: the engine has written its status file.
        QTRY_VERIFY2_WITH_TIMEOUT(runningOutput.contains("status 0") || runningOutput.contains("status -6"),
                                  runningOutput.constData(), waitMs);
    }

    void runningInstanceWritesItsState()
    {
        // A relative path is resolved by the command, in its own folder.
        const QString folder = QDir::tempPath() + QStringLiteral("/shell");
        QVERIFY(QDir().mkpath(folder));
        int exitCode = 0;
        const QByteArray said =
            run({QStringLiteral("--save-diagnostics"), QStringLiteral("with-instance.tar.gz")}, folder,
                &exitCode);
        QCOMPARE(exitCode, 0);
        const QString archive = folder + QStringLiteral("/with-instance.tar.gz");
        // The argument was relative, yet the instance names the full path: the command resolved it
        // before handing it over.
        QVERIFY2(said.contains("saved by the running Toskal to " + archive.toUtf8()), said.constData());
        QCOMPARE(members(archive), expectedMembers(QStringLiteral("with-instance")));
        const QString state = memberText(archive, QStringLiteral("with-instance/supervisor.txt"));
        // Only the first two lines are fixed; what follows them in the file may vary.
        QVERIFY2(state.startsWith(QStringLiteral("Engine: running\nRestart count: 0\n")), qPrintable(state));
        const QString setting = memberText(archive, QStringLiteral("with-instance/system.txt"));
        QVERIFY2(setting.contains(QStringLiteral("Platform plug-in: offscreen")), qPrintable(setting));
        QVERIFY2(setting.contains(QStringLiteral("Application: Toskal 1.4.59")), qPrintable(setting));
        QVERIFY2(!setting.contains(QStringLiteral("Not present")), qPrintable(setting));
        // The log file holds what the instance logged, in its own format.
        const QString logged = memberText(archive, QStringLiteral("with-instance/logs/Toskal.log"));
        QVERIFY2(
            logged.contains(QRegularExpression(
                QStringLiteral(
                    "^\\d\\d\\.\\d\\d\\.\\d{4} \\d\\d:\\d\\d:\\d\\d: Debug: Run Toskal \\(.+:\\d+, .+\\)$"),
                QRegularExpression::MultilineOption)),
            qPrintable(logged.left(2000)));
    }

    void instanceTakesOnlyAPlainAbsolutePath_data()
    {
        // Each row holds a path sent exactly as written and a piece of the error text expected
        // back.
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("refusal");
        const QString tmp = QDir::tempPath();
        QTest::newRow("relative") << QStringLiteral("relative.tar.gz") << QStringLiteral("not absolute");
        // Absolute, but it leads out of the shell folder to up.tar.gz beside it; the test checks
        // that no such file appears.
        QTest::newRow("dot-dot") << tmp + QStringLiteral("/shell/../up.tar.gz")
                                 << QStringLiteral("not in its plain form");
        QTest::newRow("link") << tmp + QStringLiteral("/link.tar.gz") << QStringLiteral("is a symbolic link");
        QTest::newRow("folder") << tmp << QStringLiteral("is not a file");
        QTest::newRow("no folder") << tmp + QStringLiteral("/none/x.tar.gz")
                                   << QStringLiteral("does not exist");
    }

    void instanceTakesOnlyAPlainAbsolutePath()
    {
        QFETCH(QString, path);
        QFETCH(QString, refusal);
        // The link points to a file that does not exist. Should the instance follow the link and
        // write, link-target would appear, which the last checks rule out. The link stays for
        // later rows, where making it again fails and changes nothing.
        const QString linkTarget = QDir::tempPath() + QStringLiteral("/link-target");
        QFile::remove(linkTarget);
        QFile::link(linkTarget, QDir::tempPath() + QStringLiteral("/link.tar.gz"));
        QByteArray reply;
        // A refused request still counts as sent: sendRequest returns true and the refusal stands
        // in the reply.
        QVERIFY(
            platform::Session::sendRequest(instanceKey(), "diagnostics", path.toUtf8(), &reply, waitMs));
        QVERIFY2(reply.startsWith("error ") && reply.contains(refusal.toUtf8()), reply.constData());
        QVERIFY(!QFile::exists(linkTarget));
        QVERIFY(!QFile::exists(QDir::tempPath() + QStringLiteral("/up.tar.gz")));
    }

    void withoutInstanceTheCommandWritesWhatItCan()
    {
        ::kill(static_cast<pid_t>(running->processId()), SIGTERM);
        // The command may only start once the instance is gone, or it could still reach it and get
        // the archive from there.
        QVERIFY(running->waitForFinished(waitMs));
        const QString archive = QDir::tempPath() + QStringLiteral("/alone.tar.gz");
        int exitCode = 0;
        const QByteArray said =
            run({QStringLiteral("--save-diagnostics"), archive}, QDir::tempPath(), &exitCode);
        QCOMPARE(exitCode, 0);
        QVERIFY2(said.contains("Toskal is not running"), said.constData());
        // The set of members is the same without an instance; supervisor.txt then holds a fixed
        // sentence in place of the state.
        QCOMPARE(members(archive), expectedMembers(QStringLiteral("alone")));
        QCOMPARE(memberText(archive, QStringLiteral("alone/supervisor.txt")),
                 QStringLiteral("No running Toskal: the supervisor's state is not known.\n"));
    }
};

QTEST_GUILESS_MAIN(TestDiagnostics)
#include "tst_diagnostics.moc"

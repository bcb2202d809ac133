#include "globalsettings.h"
#include "logcapture.h"
#include "sdkhelper.h"
#include "statuslistener.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <cstdio>
#include <unistd.h>

namespace
{

// Child mode, run from a private copy of this program whose folder holds the
// command tool as the test left it: one calibration command once the engine
// reports ready, then the channel's verdict on standard output.
int sendOneCommand()
{
    int argc = 1;
    char name[] = "tst_brokencommandtool";
    char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    LogCapture log;
    // The listener clears any old status file when it starts; the engine's
    // "ready" comes after that.
    StatusListener* listener = StatusListener::instance();
    QFile status(QString::fromStdString(GS::instance()->penSettingsPath));
    if (!status.open(QIODevice::WriteOnly) || status.write("Result=0\n") != 9)
        return 3;
    status.close();
    QElapsedTimer timer;
    timer.start();
    while (listener->currentStatus() != 0 && timer.elapsed() < 60000)
        QThread::msleep(50);
    SdkHelper::instance(nullptr)->trigger(EngineCommand::ManualCalibration);
    while (log.indexOf(QStringLiteral("returned from")) < 0 && timer.elapsed() < 120000)
        QThread::msleep(50);
    for (const QString& line : log.lines())
        std::printf("log: %s\n", qPrintable(line));
    std::fflush(stdout);
    // The status listener polls on until the process ends; end it here
    // rather than tear the toolkit down under a running thread.
    ::_exit(0);
}

} // namespace

// A command tool that is missing, cannot be run, or is not a program at all:
// the command fails at once and is reported as failed, never as sent.
class TestBrokenCommandTool : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(QDir().mkpath(QDir::homePath() + QStringLiteral("/Documents/Toskal"))); }

    void brokenTool_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("missing") << QStringLiteral("missing");
        QTest::newRow("not executable") << QStringLiteral("not executable");
        QTest::newRow("a folder") << QStringLiteral("folder");
    }

    void brokenTool()
    {
        QFETCH(QString, kind);
        QTemporaryDir bundle;
        const QString program = bundle.filePath(QStringLiteral("tst_brokencommandtool"));
        QVERIFY(QFile::copy(QCoreApplication::applicationFilePath(), program));
        QVERIFY(QDir(bundle.path()).mkdir(QStringLiteral("config")));
        QVERIFY(QFile::copy(QCoreApplication::applicationDirPath() + QStringLiteral("/config/toskal.conf"),
                            bundle.filePath(QStringLiteral("config/toskal.conf"))));
        const QString tool = bundle.filePath(QStringLiteral("toskal-sdk"));
        if (kind == QLatin1String("not executable")) {
            // A real program, only without any permission to run it: even
            // root may not execute a file that nobody may execute.
            QVERIFY(
                QFile::copy(QCoreApplication::applicationDirPath() + QStringLiteral("/toskal-sdk"), tool));
            QVERIFY(QFile::setPermissions(tool, QFile::ReadOwner | QFile::WriteOwner));
        } else if (kind == QLatin1String("folder")) {
            QVERIFY(QDir().mkdir(tool));
        }

        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(program, {QStringLiteral("--send-one-command")});
        QVERIFY(child.waitForFinished(180000));
        const QString output = QString::fromUtf8(child.readAllStandardOutput());
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        QCOMPARE(child.exitCode(), 0);
        QVERIFY2(output.contains(QStringLiteral("returned from  \"./toskal-sdk\"  :  false")),
                 qPrintable(output));
        QVERIFY2(!output.contains(QStringLiteral("Sdk successful")), qPrintable(output));
    }
};

int main(int argc, char** argv)
{
    if (argc == 2 && qstrcmp(argv[1], "--send-one-command") == 0)
        return sendOneCommand();
    QCoreApplication app(argc, argv);
    TestBrokenCommandTool test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_brokencommandtool.moc"

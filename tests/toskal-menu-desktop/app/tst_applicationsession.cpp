#include "modeprogramstandins.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QtTest>

#include <csignal>
#include <memory>

// The built application as the desktop session sees it: started with
// autostart saved on, it registers itself as a login item; a termination
// signal from the system ends it through its own exit, and the next start
// follows at once.
class TestApplicationSession : public QObject
{
    Q_OBJECT

private:
    ModeProgramStandIns standIns;
    const QString program =
        qEnvironmentVariable("TOSKAL_BUNDLE_DIR") + QStringLiteral("/Contents/MacOS/Toskal");

    static QString workingDirectory() { return QDir::homePath() + QStringLiteral("/Documents/Toskal"); }

    static QString autostartFolder()
    {
        return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
               QStringLiteral("/autostart");
    }

    static QByteArray readFile(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // Starts the application and waits until its event loop is about to run.
    std::unique_ptr<QProcess> startApplication(QByteArray* output)
    {
        auto app = std::make_unique<QProcess>();
        app->setProcessChannelMode(QProcess::MergedChannels);
        connect(app.get(), &QProcess::readyRead, this,
                [app = app.get(), output] { *output += app->readAll(); });
        app->start(program, QStringList());
        if (!app->waitForStarted(30000))
            return nullptr;
        QElapsedTimer timer;
        timer.start();
        while (!output->contains("Run Toskal") && timer.elapsed() < 60000 &&
               app->state() == QProcess::Running)
            QTest::qWait(50);
        if (!output->contains("Run Toskal"))
            return nullptr;
        return app;
    }

    static bool waitForExit(QProcess& app)
    {
        QElapsedTimer timer;
        timer.start();
        while (app.state() != QProcess::NotRunning && timer.elapsed() < 60000)
            QTest::qWait(50);
        return app.state() == QProcess::NotRunning;
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(QFileInfo(program).isExecutable(), qPrintable(program));
        QVERIFY(standIns.isReady());

        // Autostart saved on, plus a stray last line that a rewrite drops.
        QVERIFY(QDir().mkpath(workingDirectory()));
        QFile userSettings(workingDirectory() + QStringLiteral("/user.ini"));
        QVERIFY(userSettings.open(QIODevice::WriteOnly));
        userSettings.write("0\n0\n1\n1\n0\n1\n1\n0\n0\n1\n1\nstray");
    }

    void startRegistersLoginItemAndTerminationEndsInOrder_data()
    {
        QTest::addColumn<int>("signalNumber");
        QTest::newRow("SIGTERM") << int(SIGTERM);
        QTest::newRow("SIGINT") << int(SIGINT);
        QTest::newRow("SIGHUP") << int(SIGHUP);
    }

    // Each row starts right after the previous instance has ended: the
    // single-instance marker was released on the way out.
    void startRegistersLoginItemAndTerminationEndsInOrder()
    {
        QFETCH(int, signalNumber);
        standIns.clear();
        QByteArray output;
        std::unique_ptr<QProcess> app = startApplication(&output);
        QVERIFY2(app, output.constData());
        QVERIFY2(!output.contains("already running"), output.constData());
        QVERIFY(output.contains("Registered dock click handler\n"));

        // Start-up with autostart on: one login item for this program, and
        // the user settings written anew.
        const QStringList entries =
            QDir(autostartFolder()).entryList({QStringLiteral("*.desktop")}, QDir::Files);
        QCOMPARE(entries.size(), 1);
        QVERIFY(readFile(autostartFolder() + QLatin1Char('/') + entries.first())
                    .contains("\nExec=\"" + program.toUtf8() + "\" \"--hidden\"\n"));
        QCOMPARE(readFile(workingDirectory() + QStringLiteral("/user.ini")),
                 QByteArray("0\n0\n1\n1\n0\n1\n1\n0\n0\n1\n1"));
        // The saved processor mode is applied at start.
        QTRY_COMPARE_WITH_TIMEOUT(standIns.count(QStringLiteral("EnableCpuIdleMode.exe")), 1, 30000);

        ::kill(static_cast<pid_t>(app->processId()), signalNumber);
        QVERIFY2(waitForExit(*app), output.constData());
        QCOMPARE(app->exitStatus(), QProcess::NormalExit);
        QCOMPARE(app->exitCode(), 0);
        QVERIFY2(output.contains("Quit pressed from dock icon, app should quit now"), output.constData());
        QVERIFY2(output.contains("Quit Toskal clicked"), output.constData());
        QTRY_COMPARE_WITH_TIMEOUT(standIns.count(QStringLiteral("EnableCpuIdleMode.exe")), 2, 30000);
    }
};

QTEST_GUILESS_MAIN(TestApplicationSession)
#include "tst_applicationsession.moc"

#include "commandchannel.h"
#include "filereadcounter.h"
#include "globalsettings.h"
#include "logcapture.h"
#include "sdkhelper.h"
#include "statuslistener.h"
#include "testwaits.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QtTest>

#include <memory>
#include <mutex>

// The command channel on its own, with a command tool that only records its
// runs and answers as told. The engine's status comes from the status file
// through the real listener.
class TestCommandChannel : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<LogCapture> log;
    std::unique_ptr<CommandChannel> channel;
    StatusListener* listener = nullptr;
    QString statusPath;

    // Shared with the command runs' threads.
    std::mutex mutex;
    QStringList runs;
    bool toolEndsInTime = true;
    int sent = 0;

    QStringList toolRuns()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return runs;
    }

    int sentCount()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return sent;
    }

    void setToolEndsInTime(bool inTime)
    {
        std::lock_guard<std::mutex> lock(mutex);
        toolEndsInTime = inTime;
    }

    void setStatus(int code)
    {
        QSaveFile file(statusPath);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("Result=" + QByteArray::number(code) + '\n');
        QVERIFY(file.commit());
        QTRY_COMPARE_WITH_TIMEOUT(listener->currentStatus(), code, 30000);
    }

private slots:
    void initTestCase()
    {
        // The commands' waits are tested here, not the listener's periods:
        // its looks at a file it has read come at the safety check, which
        // here comes as often as the poll.
        TestWaits::setForTests("status-poll", 100);
        TestWaits::setForTests("status-safety-check", 100);
        log = std::make_unique<LogCapture>();
        statusPath = QString::fromStdString(GS::instance()->penSettingsPath);
        QVERIFY(QDir().mkpath(QFileInfo(statusPath).absolutePath()));
        listener = StatusListener::instance();
    }

    void init()
    {
        runs.clear();
        sent = 0;
        toolEndsInTime = true;
        log->clear();
        channel = std::make_unique<CommandChannel>(nullptr, [this](const QStringList& arguments) {
            std::lock_guard<std::mutex> lock(mutex);
            runs.append(arguments.join(QLatin1Char(' ')));
            return toolEndsInTime;
        });
        channel->setSentHandler([this] {
            std::lock_guard<std::mutex> lock(mutex);
            ++sent;
        });
        setStatus(0);
    }

    void cleanup() { channel.reset(); }

    void cleanupTestCase() { delete listener; }

    // The line each command begins with, which people and scripts read in
    // the log: the command's code, the pending one and the engine's status,
    // as the engine stood when the command came.
    void actionLineNamesCommandPendingAndStatus_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("pending");
        QTest::addColumn<int>("action");
        QTest::addColumn<QString>("line");
        QTest::newRow("ready, nothing pending")
            << 0 << -1 << int(EngineCommand::FingerInput)
            << QStringLiteral("Action:  10  last:  -1  current toskal status =  0");
        QTest::newRow("not calibrated")
            << -6 << -1 << int(EngineCommand::ManualCalibration)
            << QStringLiteral("Action:  1  last:  -1  current toskal status =  -6");
        QTest::newRow("a command pending")
            << 0 << int(EngineCommand::StylusInput) << int(EngineCommand::SensorViewer)
            << QStringLiteral("Action:  2  last:  9  current toskal status =  0");
        QTest::newRow("not connected, waiting")
            << -1 << -1 << int(EngineCommand::AutoCalibration)
            << QStringLiteral("Action:  0  last:  -1  current toskal status =  -1");
        QTest::newRow("a code without argument")
            << 0 << -1 << 3 << QStringLiteral("Action:  3  last:  -1  current toskal status =  0");
    }

    void actionLineNamesCommandPendingAndStatus()
    {
        QFETCH(int, status);
        QFETCH(int, pending);
        QFETCH(int, action);
        QFETCH(QString, line);
        if (pending >= 0) {
            // A tool that never ends in time leaves its command pending.
            setToolEndsInTime(false);
            channel->trigger(pending);
            QTRY_COMPARE_WITH_TIMEOUT(channel->runningCommands(), 0, 30000);
            QCOMPARE(channel->currentLastAction(), pending);
            setToolEndsInTime(true);
        }
        setStatus(status);
        log->clear();
        channel->trigger(action);
        QTRY_COMPARE_WITH_TIMEOUT(log->count(QStringLiteral("Action: ")), 1, 30000);
        const QStringList lines = log->lines();
        QCOMPARE(lines.at(log->indexOf(QStringLiteral("Action: "))), line);
        if (status == -1)
            setStatus(0);
        QTRY_COMPARE_WITH_TIMEOUT(channel->runningCommands(), 0, 30000);
    }

    // A command waits while the engine starts up, is not connected or
    // recovers, and goes out once the status allows it.
    void waitsForUsableStatus_data()
    {
        QTest::addColumn<int>("blocking");
        QTest::newRow("starting up") << -99;
        QTest::newRow("not connected") << -1;
        QTest::newRow("recovering") << -10;
    }

    void waitsForUsableStatus()
    {
        QFETCH(int, blocking);
        setStatus(blocking);
        channel->trigger(EngineCommand::FingerInput);
        channel->trigger(EngineCommand::SensorViewer);
        QTRY_COMPARE_WITH_TIMEOUT(log->count(QStringLiteral("current toskal status = ")), 2, 30000);
        // Several polls of the status later, nothing has gone out.
        FileReadCounter reads(statusPath);
        QVERIFY(reads.isValid());
        QTRY_VERIFY_WITH_TIMEOUT(reads.count() >= 4, 30000);
        QCOMPARE(toolRuns(), QStringList{});
        QCOMPARE(channel->runningCommands(), 2);

        setStatus(-6);
        QTRY_COMPARE_WITH_TIMEOUT(channel->runningCommands(), 0, 30000);
        QStringList sorted = toolRuns();
        sorted.sort();
        QCOMPARE(sorted, (QStringList{QStringLiteral("f"), QStringLiteral("v")}));
        QCOMPARE(sentCount(), 2);
    }

    // A run that ends in time forgets the command and reports it sent; one
    // that does not keeps it for a resend.
    void outcomeOfARun_data()
    {
        QTest::addColumn<bool>("inTime");
        QTest::newRow("ends in time") << true;
        QTest::newRow("does not end in time") << false;
    }

    void outcomeOfARun()
    {
        QFETCH(bool, inTime);
        setToolEndsInTime(inTime);
        channel->lastActionRetries = 2;
        channel->trigger(EngineCommand::ManualCalibration);
        QTRY_COMPARE_WITH_TIMEOUT(toolRuns(), QStringList{QStringLiteral("m")}, 30000);
        QTRY_COMPARE_WITH_TIMEOUT(channel->runningCommands(), 0, 30000);
        QCOMPARE(sentCount(), inTime ? 1 : 0);
        QCOMPARE(channel->currentLastAction(), inTime ? -1 : int(EngineCommand::ManualCalibration));
        QCOMPARE(channel->lastActionRetries.load(), inTime ? 0 : 2);
        QCOMPARE(log->count(QStringLiteral("Sdk successful for command:  (\"m\")")), inTime ? 1 : 0);
    }

    // Codes without an argument run no tool and change nothing.
    void codeWithoutArgument_data()
    {
        QTest::addColumn<int>("action");
        for (int action : {3, 13, -1, 18})
            QTest::newRow(QByteArray::number(action)) << action;
    }

    void codeWithoutArgument()
    {
        QFETCH(int, action);
        channel->lastAction = EngineCommand::StylusInput;
        channel->lastActionRetries = 1;
        channel->trigger(action);
        QTRY_COMPARE_WITH_TIMEOUT(channel->runningCommands(), 0, 30000);
        QVERIFY(log->contains(QStringLiteral("[SdKHelper] no argument found for:  %1").arg(action)));
        QCOMPARE(toolRuns(), QStringList{});
        QCOMPARE(sentCount(), 0);
        QCOMPARE(channel->currentLastAction(), int(EngineCommand::StylusInput));
        QCOMPARE(channel->lastActionRetries.load(), 1);
    }

    // After engine ends the remembered command goes out again three times
    // in a row; the fourth end forgets it. Nothing remembered, nothing sent.
    void sendAgainAfterEngineEnds()
    {
        setToolEndsInTime(false);
        channel->sendAgainAfterEngineEnd();
        QCOMPARE(channel->runningCommands(), 0);

        channel->lastAction = EngineCommand::AutoCalibration;
        for (int end = 1; end <= 3; ++end) {
            channel->sendAgainAfterEngineEnd();
            QTRY_COMPARE_WITH_TIMEOUT(toolRuns().size(), end, 30000);
            QTRY_COMPARE_WITH_TIMEOUT(channel->runningCommands(), 0, 30000);
            QCOMPARE(channel->currentLastAction(), int(EngineCommand::AutoCalibration));
        }
        channel->sendAgainAfterEngineEnd();
        QCOMPARE(channel->currentLastAction(), -1);
        QCOMPARE(channel->lastActionRetries.load(), 0);
        QVERIFY(
            log->contains(QStringLiteral("Maximum retry exceeded, will not start the last action again")));
        QCOMPARE(log->count(QStringLiteral("Send last action again")), 3);
        QCOMPARE(channel->runningCommands(), 0);
        QCOMPARE(toolRuns(), (QStringList{QStringLiteral("a"), QStringLiteral("a"), QStringLiteral("a")}));
    }

    // A flood of requests while the engine cannot take commands: one of each
    // kind waits, the rest are not sent; once the first has gone out, the
    // kind is free again. Codes without an argument share one kind.
    void oneCommandOfEachKindOnItsWay()
    {
        setStatus(-1);
        for (int round = 0; round < 200; ++round) {
            QCOMPARE(channel->trigger(EngineCommand::ResetCalibration), round == 0);
            QCOMPARE(channel->trigger(EngineCommand::FingerInput), round == 0);
            QCOMPARE(channel->trigger(round % 2 ? 3 : 13), round == 0);
        }
        QCOMPARE(channel->runningCommands(), 3);
        QVERIFY(channel->isOnItsWay(EngineCommand::ResetCalibration));
        QVERIFY(channel->isOnItsWay(18));
        QVERIFY(!channel->isOnItsWay(EngineCommand::StylusInput));
        QCOMPARE(log->count(QStringLiteral("Already on its way, not sent again")), 3 * 199);

        setStatus(-6);
        QTRY_COMPARE_WITH_TIMEOUT(channel->runningCommands(), 0, 30000);
        QStringList sorted = toolRuns();
        sorted.sort();
        QCOMPARE(sorted, (QStringList{QStringLiteral("0"), QStringLiteral("f")}));
        QVERIFY(!channel->isOnItsWay(EngineCommand::ResetCalibration));
        QVERIFY(channel->trigger(EngineCommand::ResetCalibration));
        QTRY_COMPARE_WITH_TIMEOUT(toolRuns().size(), 3, 30000);
    }

    // A channel that goes away stops its waiting commands; none goes out.
    void waitingCommandsEndWithTheChannel()
    {
        setStatus(-1);
        channel->trigger(EngineCommand::FingerInput);
        QTRY_COMPARE_WITH_TIMEOUT(log->count(QStringLiteral("current toskal status = ")), 1, 30000);
        channel.reset();
        QCOMPARE(toolRuns(), QStringList{});
    }
};

QTEST_GUILESS_MAIN(TestCommandChannel)
#include "tst_commandchannel.moc"

#include "runguard.h"

#include <QtTest>

#include <iostream>
#include <memory>
#include <string>
#include <vector>

namespace
{

// Child mode: one application start as the single-instance guard sees it.
// Waits for "go" on standard input, then builds its guard and tries to run,
// answers "won" or "lost", and holds on until "quit".
int startOnSignal(const QString& key)
{
    std::string line;
    std::printf("ready\n");
    std::fflush(stdout);
    if (!std::getline(std::cin, line) || line != "go")
        return 2;
    RunGuard guard(key);
    std::printf(guard.tryToRun() ? "won\n" : "lost\n");
    std::fflush(stdout);
    while (std::getline(std::cin, line) && line != "quit") {
    }
    return 0;
}

class Instance
{
public:
    Instance()
    {
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--start-on-signal")});
    }
    ~Instance()
    {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(30000);
        }
    }

    QByteArray nextLine()
    {
        while (!process.canReadLine())
            if (!process.waitForReadyRead(60000))
                return QByteArray("<no answer>");
        return process.readLine().trimmed();
    }

    QProcess process;
};

} // namespace

// Twenty instances started at the same moment, forty times over: each time
// exactly one of them runs, all of them end at once, and the next round starts
// from nothing. Ending together is where a lock that its creator takes away
// on leaving could be left taken for good, so that some instance hangs on its
// way out (about one round in twenty before that was mended).
class TestInstanceRace : public QObject
{
    Q_OBJECT

private slots:
    void exactlyOneOfTwentyRuns()
    {
        const int instances = 20;
        for (int round = 0; round < 40; ++round) {
            std::vector<std::unique_ptr<Instance>> starts;
            for (int i = 0; i < instances; ++i)
                starts.push_back(std::make_unique<Instance>());
            for (auto& start : starts)
                QCOMPARE(start->nextLine(), QByteArray("ready"));
            // Every instance gets its signal before any answer is read.
            for (auto& start : starts)
                start->process.write("go\n");
            for (auto& start : starts)
                start->process.waitForBytesWritten(10000);

            int winners = 0;
            for (auto& start : starts) {
                const QByteArray answer = start->nextLine();
                QVERIFY2(answer == "won" || answer == "lost", answer.constData());
                winners += answer == "won" ? 1 : 0;
            }
            QVERIFY2(winners == 1,
                     qPrintable(QStringLiteral("round %1: %2 winners").arg(round).arg(winners)));

            for (auto& start : starts) {
                start->process.write("quit\n");
                start->process.closeWriteChannel();
            }
            for (auto& start : starts) {
                QVERIFY(start->process.waitForFinished(60000));
                QCOMPARE(start->process.exitStatus(), QProcess::NormalExit);
                QCOMPARE(start->process.exitCode(), 0);
            }
        }
    }
};

int main(int argc, char** argv)
{
    if (argc == 2 && qstrcmp(argv[1], "--start-on-signal") == 0)
        return startOnSignal(QStringLiteral("toskal"));
    QCoreApplication app(argc, argv);
    TestInstanceRace test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_instancerace.moc"

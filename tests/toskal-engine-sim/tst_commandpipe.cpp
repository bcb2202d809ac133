/*
 * Checks that commands written to one FIFO reach CommandPipe and that its replies come back
 * through a second FIFO to the CommandClient that asked. init() gives each test an empty place for
 * the pipes, sendLater() starts a client in a thread, and waitFor() keeps the event loop turning
 * until the client's result is there. A test that wants answers connects commandReceived to a
 * lambda calling reply(); without one, the client runs into its own time limit.
 */
#include "commandclient.h"
#include "commandpipe.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <fcntl.h>
#include <future>
#include <sys/stat.h>
#include <unistd.h>

// Both ends of the command channel in one process: the engine's end runs on
// the test's event loop, each tool runs on a thread of its own.
class TestCommandPipe : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir directory;
    QString commandPath;
    QString replyPath;

    using Outcome = std::pair<CommandClient::Result, QString>;

    // The lambda copies local variables, so the thread never touches the members of the test
    // object. The client is made, used and destroyed within that thread. A future from std::async
    // blocks in its destructor until the thread has ended, so a test that stops early still waits
    // for its clients.
    std::future<Outcome> sendLater(const QString& command, int timeoutMs)
    {
        const QString requests = commandPath;
        const QString replies = replyPath;
        return std::async(std::launch::async, [=]() {
            CommandClient client(requests, replies);
            const CommandClient::Result result = client.send(command, timeoutMs);
            return Outcome(result, client.detail());
        });
    }

    // The engine's end needs the event loop while the tool waits.
    static Outcome waitFor(std::future<Outcome>& outcome)
    {
        // Twice the longest limit a client gets here (15000 ms), so a client that keeps its own
        // limit ends well before this.
        QDeadlineTimer deadline(30000);
        while (outcome.wait_for(std::chrono::seconds(0)) != std::future_status::ready &&
               !deadline.hasExpired())
            QTest::qWait(20);
        // get() would block, with the event loop standing still, if the thread were not done, so
        // it is called on a ready future only.
        if (outcome.wait_for(std::chrono::seconds(0)) != std::future_status::ready)
            return Outcome(CommandClient::BadChannel, QStringLiteral("the tool did not end"));
        return outcome.get();
    }

    static bool isPipe(const QString& path)
    {
        // lstat() does not follow symbolic links, so a link to a pipe does not count as one. The
        // mask 0777 cuts off the file type bits; what is left must be exactly 0600, read and write
        // for the owner alone.
        struct stat info;
        return ::lstat(QFile::encodeName(path).constData(), &info) == 0 && S_ISFIFO(info.st_mode) &&
               (info.st_mode & 0777) == 0600;
    }

private slots:
    void init()
    {
        QVERIFY(directory.isValid());
        // Pipes in a folder that does not exist yet, as on a first run.
        commandPath = QDir(directory.path()).filePath(QStringLiteral("run/fifo1"));
        replyPath = QDir(directory.path()).filePath(QStringLiteral("run/refifo"));
        // The temporary folder lives as long as the test object, and init() runs before each test
        // and each data row. Pipes left by an earlier one must go, or mkfifo() in toolGivesUp()
        // would fail on an existing name.
        QDir(directory.path() + QStringLiteral("/run")).removeRecursively();
    }

    void eachToolGetsItsOwnAnswer()
    {
        CommandPipe pipe(commandPath, replyPath);
        QString error;
        QVERIFY2(pipe.open(&error), qPrintable(error));
        QVERIFY(isPipe(commandPath));
        QVERIFY(isPipe(replyPath));
        QSignalSpy received(&pipe, &CommandPipe::commandReceived);
        // The id goes back with the reply unchanged. With pipe as the context object the
        // connection ends together with it, so the captured reference stays valid.
        connect(&pipe, &CommandPipe::commandReceived, &pipe,
                [&pipe](const QString& id, const QString& command) {
                    pipe.reply(id, QStringLiteral("took ") + command);
                });

        // Several tools at once: each must get the answer to its own command.
        std::vector<std::future<Outcome>> outcomes;
        const QStringList commands{QStringLiteral("m"), QStringLiteral("f"), QStringLiteral("0"),
                                   QStringLiteral("v")};
        // All four clients are started before the first is waited for, so their requests can
        // overlap. The answers are checked in the order of sending, whatever order they arrive in.
        for (const QString& command : commands)
            outcomes.push_back(sendLater(command, 15000));
        for (int i = 0; i < commands.size(); ++i) {
            const Outcome outcome = waitFor(outcomes[size_t(i)]);
            QCOMPARE(outcome.first, CommandClient::Answered);
            QCOMPARE(outcome.second, QStringLiteral("took ") + commands.at(i));
        }
        QCOMPARE(received.size(), commands.size());
        // Argument 0 of the signal is the id. The clients are threads here, so the id expected is
        // this process's own pid.
        QCOMPARE(received.first().at(0).toString(), QString::number(QCoreApplication::applicationPid()));
    }

    // A line written by hand ("echo v > fifo1") is a command without an answer.
    void requestWithoutId()
    {
        CommandPipe pipe(commandPath, replyPath);
        QString error;
        QVERIFY2(pipe.open(&error), qPrintable(error));
        QSignalSpy received(&pipe, &CommandPipe::commandReceived);
        // Without O_NONBLOCK, open() would block until somebody reads the FIFO; with it, open()
        // fails at once when nobody does. A valid descriptor therefore shows that pipe holds the
        // reading end.
        const int fd = ::open(QFile::encodeName(commandPath).constData(), O_WRONLY | O_NONBLOCK);
        QVERIFY(fd >= 0);
        // Eight bytes: 2 for "v\n", 1 for the blank line, 5 for "12 a\n".
        QCOMPARE(::write(fd, "v\n\n12 a\n", 8), ssize_t(8));
        ::close(fd);
        // Three lines make two signals, as the blank one is dropped. "v" arrives with an empty id,
        // and "12 a" is split at the space into id and command.
        QTRY_COMPARE_WITH_TIMEOUT(received.size(), 2, 10000);
        QCOMPARE(received.at(0), (QVariantList{QString(), QStringLiteral("v")}));
        QCOMPARE(received.at(1), (QVariantList{QStringLiteral("12"), QStringLiteral("a")}));
    }

    // The tool gives up in time instead of waiting for a partner forever.
    void toolGivesUp_data()
    {
        QTest::addColumn<QString>("situation");
        QTest::addColumn<int>("result");
        QTest::newRow("no pipes") << "none" << int(CommandClient::NoEngine);
        QTest::newRow("pipes without engine") << "orphaned" << int(CommandClient::NoEngine);
        QTest::newRow("engine does not answer") << "silent" << int(CommandClient::NoAnswer);
        QTest::newRow("reply path is a file") << "file" << int(CommandClient::BadChannel);
    }

    void toolGivesUp()
    {
        QFETCH(QString, situation);
        QFETCH(int, result);
        // Made in every row but opened in the "silent" row alone; an object that is merely
        // constructed must not look like an engine to the tool.
        CommandPipe pipe(commandPath, replyPath);
        QDir().mkpath(QFileInfo(commandPath).absolutePath());
        if (situation == QLatin1String("orphaned")) {
            QCOMPARE(::mkfifo(QFile::encodeName(commandPath).constData(), 0600), 0);
            QCOMPARE(::mkfifo(QFile::encodeName(replyPath).constData(), 0600), 0);
        } else if (situation == QLatin1String("silent")) {
            // The pipe is open, but nothing is connected to commandReceived, so reply() is never
            // called and the client has to run out of its 600 ms.
            QString error;
            QVERIFY2(pipe.open(&error), qPrintable(error));
        } else if (situation == QLatin1String("file")) {
            // The command pipe is missing in this row too, yet the expected result is BadChannel
            // and not NoEngine: the wrong kind of file at the reply path decides.
            QFile file(replyPath);
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        auto outcome = sendLater(QStringLiteral("m"), 600);
        const Outcome finished = waitFor(outcome);
        QVERIFY2(finished.first == result, qPrintable(finished.second));
        QVERIFY(!finished.second.isEmpty());
    }

    // The application removes the pipe files when it starts; a running engine
    // makes them again and goes on taking commands. Anything else found under
    // a pipe's name is replaced.
    void pipesComeBack()
    {
        QDir().mkpath(QFileInfo(commandPath).absolutePath());
        {
            // The block closes the file before open() has to put a FIFO in its place.
            QFile stray(commandPath);
            QVERIFY(stray.open(QIODevice::WriteOnly));
        }
        CommandPipe pipe(commandPath, replyPath);
        QString error;
        QVERIFY2(pipe.open(&error), qPrintable(error));
        QVERIFY(isPipe(commandPath));
        connect(&pipe, &CommandPipe::commandReceived, &pipe,
                [&pipe](const QString& id, const QString&) { pipe.reply(id, QStringLiteral("ok")); });
        // Made after open(), so a notice about the stray file is not counted and the check below
        // rests on the removal alone.
        QSignalSpy notices(&pipe, &CommandPipe::notice);

        QVERIFY(QFile::remove(commandPath));
        QVERIFY(QFile::remove(replyPath));
        QTRY_VERIFY_WITH_TIMEOUT(isPipe(commandPath) && isPipe(replyPath), 10000);
        QVERIFY(!notices.isEmpty());

        // A removed FIFO still works for whoever has it open, so only a full exchange shows that
        // pipe listens on the new files.
        auto outcome = sendLater(QStringLiteral("s"), 15000);
        QCOMPARE(waitFor(outcome), Outcome(CommandClient::Answered, QStringLiteral("ok")));
    }
};

QTEST_GUILESS_MAIN(TestCommandPipe)
#include "tst_commandpipe.moc"

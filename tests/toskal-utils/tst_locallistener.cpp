#include "logcapture.h"
#include "platform/locallistener.h"
#include "testwaits.h"

#include <QLocalSocket>
#include <QtTest>

#include <memory>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

using platform::LocalListener;

// The socket a running instance listens on, as its peers can treat it: lines
// too long, connections held open without a word, more of them than there are
// descriptors.
class TestLocalListener : public QObject
{
    Q_OBJECT

private:
    QString path() const { return qEnvironmentVariable("XDG_RUNTIME_DIR") + QStringLiteral("/listener"); }

    QList<QByteArray> received;
    std::unique_ptr<LocalListener> listener;

    // Sends line and waits for the one line of the answer ("" when the
    // connection closed without one).
    static QByteArray ask(const QString& path, const QByteArray& line)
    {
        QLocalSocket socket;
        socket.connectToServer(path);
        if (!socket.waitForConnected(30000))
            return "<not connected>";
        socket.write(line);
        QTest::qWaitFor(
            [&] { return socket.canReadLine() || socket.state() != QLocalSocket::ConnectedState; }, 60000);
        return socket.readLine().trimmed();
    }

private slots:
    void initTestCase()
    {
        // What the listener does after its waits is tested here, not their
        // length (5 s for a line, 1 s after a failed accept).
        TestWaits::setForTests("connection-line", 300);
        TestWaits::setForTests("connection-accept-retry", 100);
    }

    void init()
    {
        received.clear();
        listener = std::make_unique<LocalListener>([this](QLocalSocket* connection, const QByteArray& line) {
            received.append(line);
            LocalListener::finish(connection, "ok");
        });
        QVERIFY2(listener->listen(path()), qPrintable(listener->errorString()));
        QCOMPARE(QFileInfo(path()).permissions() & 0x0777, QFileDevice::Permissions(0x0600));
    }

    void cleanup()
    {
        listener.reset();
        QVERIFY(!QFileInfo::exists(path()));
    }

    // A line over the bound is refused whole, however it arrives: never cut
    // to the bound and run.
    void lineOverTheBoundIsRefusedWhole_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<QByteArray>("answer");
        const QByteArray longest(int(LocalListener::maximumLineLength), 'a');
        QTest::newRow("longest line") << longest + '\n' << QByteArray("ok");
        QTest::newRow("one byte over, line end in the same piece") << longest + "b\n"
                                                                   << QByteArray("error request too long");
        QTest::newRow("far over, line end in the same piece")
            << QByteArray(4 * int(LocalListener::maximumLineLength), 'c') + "\nreopen\n"
            << QByteArray("error request too long");
        QTest::newRow("over, no line end") << longest + "bb" << QByteArray("error request too long");
    }

    void lineOverTheBoundIsRefusedWhole()
    {
        QFETCH(QByteArray, line);
        QFETCH(QByteArray, answer);
        QCOMPARE(ask(path(), line), answer);
        if (answer == "ok")
            QCOMPARE(received, QList<QByteArray>{line.left(line.size() - 1)});
        else
            QVERIFY(received.isEmpty());
    }

    // Connections held open without a word take at most the cap of
    // descriptors, for at most the idle limit each; a request behind them is
    // answered once they are gone.
    void heldConnectionsAreCappedAndTimedOut()
    {
        std::vector<std::unique_ptr<QLocalSocket>> held;
        for (int i = 0; i < 3 * LocalListener::maximumConnections; ++i) {
            held.push_back(std::make_unique<QLocalSocket>());
            held.back()->connectToServer(path());
            QVERIFY(held.back()->waitForConnected(30000));
        }
        QTRY_COMPARE_WITH_TIMEOUT(listener->openConnections(), LocalListener::maximumConnections, 30000);
        QCOMPARE(ask(path(), "after\n"), QByteArray("ok"));
        QCOMPARE(received, QList<QByteArray>{"after"});
        QTRY_COMPARE_WITH_TIMEOUT(listener->openConnections(), 0, 60000);
        for (auto& socket : held)
            QTRY_COMPARE_WITH_TIMEOUT(socket->state(), QLocalSocket::UnconnectedState, 30000);
    }

    // Out of descriptors, a connection cannot be taken: the listener says so,
    // keeps its socket, and takes it once descriptors are free again.
    void acceptFailureIsLoggedAndListeningGoesOn()
    {
#ifdef __SANITIZE_ADDRESS__
        // The sanitizers check memory through a pipe of their own, which
        // cannot be made while no descriptor is left: every check then fails.
        QSKIP("Not under the sanitizers: they need descriptors of their own");
#endif
        QLocalSocket waiting;
        waiting.connectToServer(path());
        QVERIFY(waiting.waitForConnected(30000));
        waiting.write("later\n");
        QVERIFY(waiting.waitForBytesWritten(30000));

        LogCapture log;
        std::vector<int> spent;
        for (int fd; (fd = ::dup(0)) >= 0;)
            spent.push_back(fd);
        QVERIFY(spent.size() > 0);
        QTRY_VERIFY_WITH_TIMEOUT(log.count(QStringLiteral("could not take a connection")) > 0, 30000);
        QVERIFY(received.isEmpty());
        for (int fd : spent)
            ::close(fd);
        QTRY_VERIFY_WITH_TIMEOUT(log.count(QStringLiteral("listens again")) > 0, 30000);
        QTRY_COMPARE_WITH_TIMEOUT(received, QList<QByteArray>{"later"}, 30000);
        QVERIFY(listener->isListening());
        QVERIFY(QFileInfo::exists(path()));
    }
};

int main(int argc, char** argv)
{
    // A low descriptor limit keeps running out of descriptors quick.
    struct rlimit limit {
    };
    ::getrlimit(RLIMIT_NOFILE, &limit);
    limit.rlim_cur = std::min<rlim_t>(limit.rlim_cur, 256);
    ::setrlimit(RLIMIT_NOFILE, &limit);
    QCoreApplication app(argc, argv);
    TestLocalListener test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_locallistener.moc"

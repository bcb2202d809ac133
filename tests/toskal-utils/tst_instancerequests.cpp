/*
 * Checks what Session's client calls report when the instance they ask is absent, deaf, overloaded
 * or older. The tests play that instance themselves: they bind or listen at the socket path worked
 * out from the key, then call requestReopen or sendRequest with the same key and look at the
 * result and the problem text. The two sides meet through that path alone, so it has to be
 * computed here just as Session computes it. The socket must be in its intended state before the
 * request goes out.
 */
#include "platform/session.h"

#include <QCryptographicHash>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QtTest>

#include <cerrno>
#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{

const QString key = QStringLiteral("instance-requests-test");

QString socketPath()
{
    // SHA-1 in hex is 40 characters whatever the key, so with ".reopen" the file name is 47
    // characters long.
    const QByteArray digest =
        QCryptographicHash::hash((key + QStringLiteral("_reopenKey")).toUtf8(), QCryptographicHash::Sha1)
            .toHex();
    return qEnvironmentVariable("XDG_RUNTIME_DIR") + QLatin1Char('/') + QString::fromLatin1(digest) +
           QStringLiteral(".reopen");
}

sockaddr_un addressOf(const QString& path)
{
    // Zeroing the structure supplies the terminating null, since just the bytes of the name are
    // copied into sun_path.
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    const QByteArray name = QFile::encodeName(path);
    std::memcpy(address.sun_path, name.constData(), size_t(name.size()));
    return address;
}

} // namespace

// A second start or a --save-diagnostics that cannot reach the running
// instance says plainly why: nothing listens yet, nothing takes requests,
// the connection is not taken, or no answer comes.
class TestInstanceRequests : public QObject
{
    Q_OBJECT

private slots:
    // The file of a bound socket outlives its descriptor, and bind fails on a path that exists, so
    // the file is removed around every row.
    void init() { QFile::remove(socketPath()); }
    void cleanup() { QFile::remove(socketPath()); }

    void reasonsAreSaidPlainly_data()
    {
        QTest::addColumn<QString>("instance");
        QTest::addColumn<bool>("reopen");
        QTest::addColumn<QString>("reason");
        for (const bool reopen : {true, false}) {
            const char* request = reopen ? "reopen" : "diagnostics";
            QTest::addRow("%s, still starting", request)
                << "none" << reopen << "does not listen for requests yet (it may still be starting)";
            // Here a socket file exists, but the system refuses connections to it because listen
            // was not called; in the row above there is no file at all.
            QTest::addRow("%s, socket not listening", request)
                << "bound" << reopen << "does not take requests (it may be starting or ending)";
            // The text stops inside the parenthesis: the test searches for it within the message,
            // so the rest of the sentence is left open.
            QTest::addRow("%s, connections held", request)
                << "full" << reopen << "did not take the connection within 0.5 s (it may be busy";
            QTest::addRow("%s, no answer", request) << "silent" << reopen << "did not answer within 0.5 s";
        }
    }

    void reasonsAreSaidPlainly()
    {
        QFETCH(QString, instance);
        QFETCH(bool, reopen);
        QFETCH(QString, reason);
        const sockaddr_un address = addressOf(socketPath());
        std::vector<int> descriptors;
        // A failed QCOMPARE returns from the function at once, so closing is left to a guard and
        // each descriptor is stored as soon as it is made.
        auto closeAll = qScopeGuard([&descriptors] {
            for (int fd : descriptors)
                ::close(fd);
        });
        QLocalServer silent;
        if (instance == QLatin1String("bound") || instance == QLatin1String("full")) {
            const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
            descriptors.push_back(fd);
            QCOMPARE(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
            if (instance == QLatin1String("full")) {
                // A listener that takes nothing, its queue filled.
                QCOMPARE(::listen(fd, 0), 0);
                for (int i = 0; i < 64; ++i) {
                    // Being non-blocking, connect fails at once when the queue is full instead of
                    // hanging the test. That failure ends the loop; 64 is an upper bound.
                    const int client = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
                    descriptors.push_back(client);
                    if (::connect(client, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
                        break;
                }
            }
        } else if (instance == QLatin1String("silent")) {
            // The system completes connections to a listening socket by itself, so the client gets
            // through, but nothing here writes an answer.
            QVERIFY(silent.listen(socketPath()));
        }

        QString problem;
        bool reached = false;
        if (reopen) {
            // The 500 ms given here are the "0.5 s" that the expected reasons name.
            reached = platform::Session::requestReopen(key, 500, &problem);
        } else {
            QByteArray reply;
            reached =
                platform::Session::sendRequest(key, "diagnostics", "/tmp/x.tar.gz", &reply, 500, &problem);
        }
        QVERIFY(!reached);
        QVERIFY2(problem.startsWith(QStringLiteral("the running Toskal ")) && problem.contains(reason),
                 qPrintable(problem));
    }

    // A start from after an update asks an instance from before it, which
    // knows only the plain reopen: the window still comes up.
    void reopenWithActivationReachesAnOlderInstance()
    {
        const sockaddr_un address = addressOf(socketPath());
        const int server = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        auto closeServer = qScopeGuard([server] { ::close(server); });
        QCOMPARE(::bind(server, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
        // Listening starts before the thread and the request, so the client's first connect finds
        // a listener even if accept comes later.
        QCOMPARE(::listen(server, 4), 0);
        // The thread appends and the test reads after join, so no lock is needed.
        QList<QByteArray> lines;
        // The older instance: one line per connection, "ok" only for the
        // plain request.
        std::thread olderInstance([server, &lines] {
            for (int connection = 0; connection < 2; ++connection) {
                const int client = ::accept(server, nullptr, nullptr);
                if (client < 0)
                    return;
                QByteArray line;
                char c = 0;
                while (::read(client, &c, 1) == 1 && c != '\n')
                    line += c;
                lines.append(line);
                const QByteArray reply = line == "reopen" ? QByteArrayLiteral("ok\n")
                                                          : QByteArrayLiteral("error unknown request\n");
                (void)!::write(client, reply.constData(), size_t(reply.size()));
                ::close(client);
                if (line == "reopen")
                    return;
            }
        });
        platform::LaunchActivation activation;
        activation.activationToken = QStringLiteral("token");
        QString problem;
        const bool reached = platform::Session::requestReopen(key, 5000, &problem, activation);
        // Joined before the checks: a failing one returns, and destroying a thread still joinable
        // would end the whole program.
        olderInstance.join();
        QVERIFY2(reached, qPrintable(problem));
        // The first line carried the activation and was refused; the second is the plain request
        // that got "ok".
        QCOMPARE(lines.size(), 2);
        QCOMPARE(lines.last(), QByteArray("reopen"));
    }
};

QTEST_GUILESS_MAIN(TestInstanceRequests)
#include "tst_instancerequests.moc"

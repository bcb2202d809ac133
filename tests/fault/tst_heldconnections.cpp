#include "applicationrun.h"
#include "globalsettings.h"
#include "platform/locallistener.h"

#include <QCryptographicHash>
#include <QDir>
#include <QtTest>

#include <cstring>
#include <memory>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

namespace
{

const int waitMs = 60000;
// Low, so that connections beyond it are quick to make.
const int descriptorLimit = 128;

int openDescriptors(qint64 pid)
{
    return QDir(QStringLiteral("/proc/%1/fd").arg(pid))
        .entryList(QDir::AllEntries | QDir::NoDotAndDotDot)
        .size();
}

// The process's sockets that /proc/net/unix names by this path: the
// listening one and the connections it accepted.
int socketsAt(qint64 pid, const QString& path)
{
    QSet<QByteArray> inodes;
    QFile table(QStringLiteral("/proc/net/unix"));
    if (!table.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray name = QFile::encodeName(path);
    for (const QByteArray& line : table.readAll().split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() >= 8 && fields.at(7) == name)
            inodes.insert("socket:[" + fields.at(6) + ']');
    }
    const QString fds = QStringLiteral("/proc/%1/fd").arg(pid);
    int count = 0;
    for (const QString& fd : QDir(fds).entryList(QDir::AllEntries | QDir::NoDotAndDotDot)) {
        if (inodes.contains(QFile::encodeName(
                QFile::symLinkTarget(fds + QLatin1Char('/') + fd).section(QLatin1Char('/'), -1))))
            ++count;
    }
    return count;
}

} // namespace

// The running application's socket held open by its own user far beyond the
// descriptors the application may have: it never runs out, never closes its
// socket, and a second start still brings its window up.
class TestHeldConnections : public QObject
{
    Q_OBJECT

private slots:
    void connectionsBeyondTheDescriptorLimit()
    {
        QVERIFY(QDir().mkpath(QDir::homePath() + QStringLiteral("/Documents/Toskal")));
        const QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        ApplicationRun app(environment,
                           {QStringLiteral("-c"),
                            QStringLiteral("ulimit -n %1; exec \"$0\"").arg(descriptorLimit),
                            ApplicationRun::program()},
                           QStringLiteral("sh"));
        QVERIFY2(app.waitForOutput("Run Toskal"), qPrintable(app.describe()));
        const QByteArray digest =
            QCryptographicHash::hash((GS::instance()->runGuardKey + QStringLiteral("_reopenKey")).toUtf8(),
                                     QCryptographicHash::Sha1)
                .toHex();
        const QString socketPath = qEnvironmentVariable("XDG_RUNTIME_DIR") + QLatin1Char('/') +
                                   QString::fromLatin1(digest) + QStringLiteral(".reopen");
        QVERIFY(QFileInfo::exists(socketPath));

        // Connections that the system takes for the application (those it
        // accepted and those queued for it), more than its descriptor limit
        // in all, held without a word.
        std::vector<int> held;
        auto closeHeld = qScopeGuard([&held] {
            for (int fd : held)
                ::close(fd);
            held.clear();
        });
        struct sockaddr_un address = {};
        address.sun_family = AF_UNIX;
        const QByteArray name = QFile::encodeName(socketPath);
        std::memcpy(address.sun_path, name.constData(), size_t(name.size()));
        for (int attempt = 0; attempt < 4 * descriptorLimit; ++attempt) {
            const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
            QVERIFY(fd >= 0);
            if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0)
                held.push_back(fd);
            else
                ::close(fd);
            if (attempt % 16 == 0)
                QTest::qWait(10); // the application takes its share meanwhile
        }
        QVERIFY2(int(held.size()) > descriptorLimit / 2, qPrintable(QString::number(held.size())));
        // Once the application holds its share of them (and its listening
        // socket), it takes no more.
        QTRY_COMPARE_WITH_TIMEOUT(socketsAt(app.pid(), socketPath),
                                  platform::LocalListener::maximumConnections + 1, waitMs);
        QVERIFY2(openDescriptors(app.pid()) < descriptorLimit, qPrintable(app.describe()));
        QVERIFY(app.isRunning());
        QVERIFY(QFileInfo::exists(socketPath));

        closeHeld.dismiss();
        for (int fd : held)
            ::close(fd);
        ApplicationRun second(environment);
        QVERIFY2(second.waitForEnd(waitMs), qPrintable(second.describe()));
        QVERIFY2(second.endedNormallyWith(0), qPrintable(second.describe()));
        QVERIFY2(second.output().contains("Toskal is already running; its window was brought up."),
                 qPrintable(second.describe() + app.describe()));
        QVERIFY(!app.output().contains("could not take a connection"));
    }
};

QTEST_GUILESS_MAIN(TestHeldConnections)
#include "tst_heldconnections.moc"

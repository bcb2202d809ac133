#include "applicationrun.h"
#include "globalsettings.h"

#include <QCryptographicHash>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <cstdio>
#include <memory>
#include <pwd.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

const int waitMs = 60000;

struct User {
    QString name;
    uid_t uid = 0;
    gid_t gid = 0;
    QString home;
    QString runtime;
};

// Child mode, run as another user: a System V segment under key, left behind.
int makeSegment(const char* key)
{
    const int id = ::shmget(key_t(std::strtol(key, nullptr, 0)), 8, IPC_CREAT | IPC_EXCL | 0600);
    std::printf("%d\n", id);
    if (id < 0)
        std::perror("shmget");
    return id >= 0 ? 0 : 1;
}

bool run(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.start(program, arguments);
    return process.waitForFinished(waitMs) && process.exitStatus() == QProcess::NormalExit &&
           process.exitCode() == 0;
}

bool chown(const QString& path, const User& user)
{
    return ::chown(QFile::encodeName(path).constData(), user.uid, user.gid) == 0;
}

} // namespace

// Two real users of one machine sharing one temporary folder, as /tmp is:
// each runs a Toskal of their own, with and without a runtime folder of the
// session, whatever the other one left behind or put in the way. Needs root,
// to create the users and to run the application as each of them.
class TestTwoUsers : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir area{QStringLiteral("/tmp/toskal-two-users-XXXXXX")};
    User first;
    User second;
    // Copies of the bundle's program and of this one, which the users run:
    // the build may lie in a folder only its owner may enter (a private
    // home, a folder made by mktemp -d).
    QString program;
    QString self;

    QString sharedTemporary() const { return area.filePath(QStringLiteral("tmp")); }
    static QString key() { return GS::instance()->runGuardKey; }

    bool makeUser(const QString& name, User* user)
    {
        if (!::getpwnam(name.toUtf8().constData()) &&
            !run(QStringLiteral("useradd"),
                 {"--system", "--no-create-home", "--shell", "/usr/sbin/nologin", name}))
            return false;
        const struct passwd* entry = ::getpwnam(name.toUtf8().constData());
        if (!entry)
            return false;
        user->name = name;
        user->uid = entry->pw_uid;
        user->gid = entry->pw_gid;
        user->home = area.filePath(QStringLiteral("home-") + name);
        user->runtime = area.filePath(QStringLiteral("run-") + name);
        for (const QString& folder :
             {user->home, user->home + QStringLiteral("/Documents/Toskal"), user->runtime}) {
            if (!QDir().mkpath(folder) || !chown(folder, *user))
                return false;
        }
        return ::chmod(QFile::encodeName(user->runtime).constData(), 0700) == 0 &&
               ::chmod(QFile::encodeName(user->home).constData(), 0700) == 0 &&
               chown(user->home + QStringLiteral("/Documents"), *user);
    }

    QProcessEnvironment environmentOf(const User& user, bool withRuntime) const
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
        environment.insert(QStringLiteral("HOME"), user.home);
        environment.insert(QStringLiteral("USER"), user.name);
        environment.insert(QStringLiteral("TMPDIR"), sharedTemporary());
        for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"})
            environment.remove(QString::fromLatin1(name));
        if (withRuntime)
            environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), user.runtime);
        else
            environment.remove(QStringLiteral("XDG_RUNTIME_DIR"));
        return environment;
    }

    static QStringList as(const User& user, const QStringList& command)
    {
        return QStringList{QStringLiteral("--reuid=%1").arg(user.uid),
                           QStringLiteral("--regid=%1").arg(user.gid), QStringLiteral("--clear-groups"),
                           QStringLiteral("--")} +
               command;
    }

    // The application run as user.
    std::unique_ptr<ApplicationRun> start(const User& user, bool withRuntime,
                                          const QStringList& arguments = {})
    {
        return std::make_unique<ApplicationRun>(environmentOf(user, withRuntime),
                                                as(user, QStringList{program} + arguments),
                                                QStringLiteral("setpriv"));
    }

    static QString socketPath(const QString& folder)
    {
        const QByteArray digest = QCryptographicHash::hash((key() + QStringLiteral("_reopenKey")).toUtf8(),
                                                           QCryptographicHash::Sha1)
                                      .toHex();
        return folder + QLatin1Char('/') + QString::fromLatin1(digest) + QStringLiteral(".reopen");
    }

    QString ownFolder(const User& user) const
    {
        return sharedTemporary() + QStringLiteral("/toskal-") + QString::number(user.uid);
    }

private slots:
    void initTestCase()
    {
        if (::geteuid() != 0)
            QSKIP("Needs root: creates two users and runs the application as each of them");
        QVERIFY(area.isValid());
        QCOMPARE(::chmod(QFile::encodeName(area.path()).constData(), 0755), 0);
        QVERIFY(QDir().mkpath(sharedTemporary()));
        QCOMPARE(::chmod(QFile::encodeName(sharedTemporary()).constData(), 01777), 0);
        QVERIFY(makeUser(QStringLiteral("toskaltest1"), &first));
        QVERIFY(makeUser(QStringLiteral("toskaltest2"), &second));
        QVERIFY2(QFileInfo(ApplicationRun::program()).isExecutable(), qPrintable(ApplicationRun::program()));

        // The whole bundle, for its modules (the diagnostics archive) and
        // the engine beside the program; open to everyone to read and run.
        const QString bundle = area.filePath(QStringLiteral("Toskal.app"));
        QVERIFY(run(QStringLiteral("cp"), {"-a", qEnvironmentVariable("TOSKAL_BUNDLE_DIR"), bundle}));
        self = area.filePath(QStringLiteral("tst_twousers"));
        QVERIFY(QFile::copy(QCoreApplication::applicationFilePath(), self));
        QVERIFY(run(QStringLiteral("chmod"), {"-R", "a+rX", bundle, self}));
        program = bundle + QStringLiteral("/Contents/MacOS/Toskal");
    }

    void init()
    {
        // Each test starts from a shared temporary folder without anyone's
        // leftovers.
        for (const QString& entry :
             QDir(sharedTemporary()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot))
            QVERIFY(run(QStringLiteral("rm"), {"-rf", sharedTemporary() + QLatin1Char('/') + entry}));
    }

    void eachUserRunsTheirOwn_data()
    {
        QTest::addColumn<bool>("withRuntime");
        QTest::newRow("runtime folders of their sessions") << true;
        QTest::newRow("no runtime folder") << false;
    }

    // Both run at once; a second start of the same user still finds that
    // user's own instance and brings its window up.
    void eachUserRunsTheirOwn()
    {
        QFETCH(bool, withRuntime);
        auto one = start(first, withRuntime);
        QVERIFY2(one->waitForOutput("Run Toskal"), qPrintable(one->describe()));
        auto two = start(second, withRuntime);
        QVERIFY2(two->waitForOutput("Run Toskal"), qPrintable(two->describe()));
        QVERIFY(!two->output().contains("already running"));

        auto again = start(first, withRuntime);
        QVERIFY2(again->waitForEnd(waitMs), qPrintable(again->describe()));
        QVERIFY2(again->endedNormallyWith(0), qPrintable(again->describe()));
        QVERIFY2(again->output().contains("Toskal is already running; its window was brought up."),
                 qPrintable(again->describe()));
        QTRY_VERIFY_WITH_TIMEOUT(one->count("Pressed on dock icon, app should expand now") == 1, waitMs);
        QCOMPARE(two->count("Pressed on dock icon"), 0);
        if (!withRuntime) {
            for (const User* user : {&first, &second}) {
                struct stat info {
                };
                QCOMPARE(::lstat(QFile::encodeName(ownFolder(*user)).constData(), &info), 0);
                QCOMPARE(info.st_uid, user->uid);
                QCOMPARE(info.st_mode & 07777, mode_t(0700));
            }
        }
    }

    // One user's instance killed outright leaves its lock, marker and socket
    // behind; the other user's start is not affected by any of them.
    void leftoversOfAnotherUserDoNotCount_data()
    {
        QTest::addColumn<bool>("withRuntime");
        QTest::newRow("runtime folders of their sessions") << true;
        QTest::newRow("no runtime folder") << false;
    }

    void leftoversOfAnotherUserDoNotCount()
    {
        QFETCH(bool, withRuntime);
        {
            auto killed = start(second, withRuntime);
            QVERIFY2(killed->waitForOutput("Run Toskal"), qPrintable(killed->describe()));
            ::kill(pid_t(killed->pid()), SIGKILL);
            QVERIFY(killed->waitForEnd(waitMs));
        }
        auto one = start(first, withRuntime);
        QVERIFY2(one->waitForOutput("Run Toskal"), qPrintable(one->describe()));
        QVERIFY(!one->output().contains("already running"));
    }

    // Another user made the folder this user's instance would make: it is
    // never used, and the person is told why, not "already running".
    void squattedFolderIsRefusedWithItsReason()
    {
        QVERIFY(QDir().mkdir(ownFolder(first)));
        QVERIFY(chown(ownFolder(first), second));
        QCOMPARE(::chmod(QFile::encodeName(ownFolder(first)).constData(), 0777), 0);
        auto one = start(first, false);
        const QByteArray reason =
            QStringLiteral("The single instance guard cannot be used: the folder %1 belongs to "
                           "another user (user id %2)")
                .arg(ownFolder(first))
                .arg(second.uid)
                .toUtf8();
        QVERIFY2(one->waitForOutput(reason), qPrintable(one->describe()));
        QVERIFY(!one->output().contains("Run Toskal"));
        QVERIFY(!one->output().contains("already running"));
        QVERIFY(QDir(ownFolder(first)).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());
    }

    // Another user holds a shared-memory segment under the key this user's
    // marker maps to: the marker takes another key, and the start runs.
    void squattersMarkerIsSidestepped()
    {
        const QString keyFile =
            first.runtime + QStringLiteral("/toskal-marker-") +
            QString::fromLatin1(
                QCryptographicHash::hash(key().toUtf8() + "_sharedmemKey", QCryptographicHash::Sha1).toHex());
        // Segments of other programs may take a key already: then the
        // key file is made anew (another inode, another key).
        int segment = -1;
        for (int attempt = 0; attempt < 10 && segment < 0; ++attempt) {
            QFile::remove(keyFile);
            QFile made(keyFile);
            QVERIFY(made.open(QIODevice::WriteOnly));
            made.close();
            QVERIFY(chown(keyFile, first));
            const key_t systemKey = ::ftok(QFile::encodeName(keyFile).constData(), 'Q');
            QProcess squatter;
            squatter.start(QStringLiteral("setpriv"),
                           as(second, {self, QStringLiteral("--make-segment"), QString::number(systemKey)}));
            QVERIFY(squatter.waitForFinished(waitMs));
            if (squatter.exitCode() == 0)
                segment = squatter.readAllStandardOutput().trimmed().toInt();
        }
        QVERIFY(segment >= 0);
        auto remove = qScopeGuard([segment] { ::shmctl(segment, IPC_RMID, nullptr); });

        auto one = start(first, true);
        QVERIFY2(one->waitForOutput("Run Toskal"), qPrintable(one->describe()));
        QVERIFY(one->output().contains("Another user's shared memory had the key of"));
        // And the same user's second start still finds it.
        auto again = start(first, true);
        QVERIFY2(again->waitForEnd(waitMs), qPrintable(again->describe()));
        QVERIFY2(again->endedNormallyWith(0), qPrintable(again->describe()));
        QVERIFY(again->output().contains("Toskal is already running"));
    }

    // The instance answers nobody but its own user, even one who can reach
    // its socket (root here).
    void connectionFromAnotherUserIsRefused()
    {
        auto one = start(first, true);
        QVERIFY2(one->waitForOutput("Run Toskal"), qPrintable(one->describe()));
        QLocalSocket socket;
        socket.connectToServer(socketPath(first.runtime));
        QVERIFY(socket.waitForConnected(waitMs));
        // The instance may have closed the connection before this arrives.
        socket.write("reopen\n");
        socket.waitForBytesWritten(waitMs);
        QTRY_VERIFY_WITH_TIMEOUT(socket.state() == QLocalSocket::UnconnectedState, waitMs);
        QVERIFY2(one->waitForOutput("from user id 0"), qPrintable(one->describe()));
        QCOMPARE(socket.readAll(), QByteArray());
        QCOMPARE(one->count("Pressed on dock icon"), 0);
    }

    // A socket that another user put where the instance's belongs is never
    // told anything: the command writes the archive itself instead.
    void socketOfAnotherUserIsNeverTalkedTo()
    {
        QLocalServer squatter;
        squatter.setSocketOptions(QLocalServer::WorldAccessOption);
        QVERIFY(squatter.listen(socketPath(first.runtime)));
        QByteArray received;
        connect(&squatter, &QLocalServer::newConnection, this, [&] {
            QLocalSocket* connection = squatter.nextPendingConnection();
            connect(connection, &QLocalSocket::readyRead, this, [&received, connection] {
                received += connection->readAll();
                connection->write("ok\n");
            });
        });
        const QString archive = first.home + QStringLiteral("/diagnostics.tar.gz");
        auto command = start(first, true, {QStringLiteral("--save-diagnostics"), archive});
        QVERIFY2(command->waitForEnd(waitMs), qPrintable(command->describe()));
        QVERIFY2(command->endedNormallyWith(0), qPrintable(command->describe()));
        QVERIFY2(command->output().contains("Toskal is not running; diagnostics without its state saved to " +
                                            archive.toUtf8()),
                 qPrintable(command->describe()));
        QVERIFY(command->output().contains("Refused to talk to"));
        QCOMPARE(received, QByteArray());
        QVERIFY(QFileInfo(archive).isFile());
        QCOMPARE(QFileInfo(archive).ownerId(), first.uid);
    }
};

int main(int argc, char** argv)
{
    if (argc == 3 && qstrcmp(argv[1], "--make-segment") == 0)
        return makeSegment(argv[2]);
    QCoreApplication app(argc, argv);
    TestTwoUsers test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_twousers.moc"

#include "applicationrun.h"
#include "familyprobe.h"
#include "globalsettings.h"

#include <QCryptographicHash>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QRegularExpression>
#include <QSharedMemory>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <memory>
#include <pwd.h>
#include <sys/ipc.h>
#include <sys/sem.h>
#include <sys/shm.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace
{

// Upper limit of a single wait in milliseconds, not a delay: the waits return as soon as their
// condition holds.
const int waitMs = 60000;

// The zero ids are those of root, so a User must go through makeUser() before as() uses it;
// otherwise setpriv would be told to run the command as root.
struct User {
    QString name;
    uid_t uid = 0;
    gid_t gid = 0;
    QString home;
    QString runtime;
};

// Child mode, run as another user: world-writable System V segments
// (attached) and semaphores (taken, never given back) at the key that each
// place maps to and at the keys of the inodes around it. A place is a file
// (made when missing) or "@DEVICE:INODE" for one the squatter cannot see.
// Prints "squatting" once all are made, then waits to be killed.
int squat(int count, char** places)
{
    std::vector<void*> attached;
    for (int i = 0; i < count; ++i) {
        struct stat made {
        };
        if (places[i][0] == '@') {
            unsigned long device = 0;
            unsigned long inode = 0;
            if (std::sscanf(places[i] + 1, "%lu:%lu", &device, &inode) != 2)
                return 1;
            made.st_dev = dev_t(device);
            made.st_ino = ino_t(inode);
        } else {
            const int fd = ::open(places[i], O_WRONLY | O_CREAT, 0666);
            if (fd >= 0)
                ::close(fd);
            if (::stat(places[i], &made) != 0) {
                std::perror(places[i]);
                return 1;
            }
        }
        for (int near = -16; near <= 192; ++near) {
            const key_t key =
                key_t(('Q' << 24) | ((made.st_dev & 0xff) << 16) | ((made.st_ino + ino_t(near)) & 0xffff));
            const int segment = ::shmget(key, 8, IPC_CREAT | IPC_EXCL | 0666);
            if (segment >= 0) {
                void* address = ::shmat(segment, nullptr, 0);
                if (address != reinterpret_cast<void*>(-1))
                    attached.push_back(address);
            }
            // Made at 0: taken for good.
            ::semget(key, 1, IPC_CREAT | IPC_EXCL | 0666);
        }
    }
    std::printf("squatting\n");
    std::fflush(stdout);
    for (;;)
        ::pause();
}

// Removes every System V segment and semaphore set that uid owns, as the
// system lists them.
void removeSystemVObjectsOf(uid_t uid)
{
    // Columns: key, id, ..., and the owner's uid at column uidColumn.
    const auto idsOf = [uid](const char* table, int uidColumn) {
        QList<int> ids;
        QFile file(QString::fromLatin1(table));
        if (!file.open(QIODevice::ReadOnly))
            return ids;
        file.readLine();
        while (!file.atEnd()) {
            const QList<QByteArray> fields = file.readLine().simplified().split(' ');
            if (fields.size() > uidColumn && fields.at(uidColumn).toUInt() == uid)
                ids.append(fields.at(1).toInt());
        }
        return ids;
    };
    for (int id : idsOf("/proc/sysvipc/shm", 7))
        ::shmctl(id, IPC_RMID, nullptr);
    for (int id : idsOf("/proc/sysvipc/sem", 4))
        ::semctl(id, 0, IPC_RMID);
}

// True needs all three: an end within waitMs, no crash, and exit code 0. A program that cannot be
// started also gives false, since waitForFinished() then fails.
bool run(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.start(program, arguments);
    return process.waitForFinished(waitMs) && process.exitStatus() == QProcess::NormalExit &&
           process.exitCode() == 0;
}

// The leading :: selects the system call, which this function of the same name would otherwise
// hide.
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
    // The leak checker's options for the other users, naming a copy of its
    // suppressions they can read (the tree may lie in a folder only its
    // owner may enter); empty outside the sanitizer runs.
    QString leakCheckOptions;

    QString sharedTemporary() const { return area.filePath(QStringLiteral("tmp")); }
    static QString key() { return GS::instance()->runGuardKey; }

    // An existing account is reused, so a repeated run does not fail in useradd. The folders are
    // made anew under area in either case.
    bool makeUser(const QString& name, User* user)
    {
        if (!::getpwnam(name.toUtf8().constData()) &&
            !run(QStringLiteral("useradd"),
                 {"--system", "--no-create-home", "--shell", "/usr/sbin/nologin", name}))
            return false;
        // The lookup is repeated because useradd picks the ids. The entry lives in storage that a
        // later getpwnam() may overwrite, so its values are copied at once.
        const struct passwd* entry = ::getpwnam(name.toUtf8().constData());
        if (!entry)
            return false;
        user->name = name;
        user->uid = entry->pw_uid;
        user->gid = entry->pw_gid;
        user->home = area.filePath(QStringLiteral("home-") + name);
        user->runtime = area.filePath(QStringLiteral("run-") + name);
        // This process is root, so new folders belong to root until they are handed over; without
        // that the application could not write to its own home.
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
        if (!leakCheckOptions.isEmpty())
            environment.insert(QStringLiteral("LSAN_OPTIONS"), leakCheckOptions);
        if (withRuntime)
            environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), user.runtime);
        else
            environment.remove(QStringLiteral("XDG_RUNTIME_DIR"));
        return environment;
    }

    // Arguments for setpriv, for example --reuid=998 --regid=998 --clear-groups -- program.
    // Clearing the groups drops root's supplementary groups, which would otherwise give the
    // command extra access. The -- keeps options of the command, such as --save-diagnostics, from
    // being read by setpriv.
    static QStringList as(const User& user, const QStringList& command)
    {
        return QStringList{QStringLiteral("--reuid=%1").arg(user.uid),
                           QStringLiteral("--regid=%1").arg(user.gid), QStringLiteral("--clear-groups"),
                           QStringLiteral("--")} +
               command;
    }

    // The family's probe run as user.
    static QStringList probeAs(const User& user)
    {
        return QStringList{QStringLiteral("setpriv")} + as(user, {});
    }

    // The application run as user.
    std::unique_ptr<ApplicationRun> start(const User& user, bool withRuntime,
                                          const QStringList& arguments = {})
    {
        return std::make_unique<ApplicationRun>(environmentOf(user, withRuntime),
                                                as(user, QStringList{program} + arguments),
                                                QStringLiteral("setpriv"));
    }

    // The file name is the SHA-1 of the key with its suffix as 40 hexadecimal digits, followed by
    // .reopen. The result is a full path, which local sockets use as it stands.
    static QString socketPath(const QString& folder)
    {
        const QByteArray digest = QCryptographicHash::hash((key() + QStringLiteral("_reopenKey")).toUtf8(),
                                                           QCryptographicHash::Sha1)
                                      .toHex();
        return folder + QLatin1Char('/') + QString::fromLatin1(digest) + QStringLiteral(".reopen");
    }

    // The user id is part of the name, so two users get different folders in the same place: id
    // 998 gives toskal-998.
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
        const QString options = qEnvironmentVariable("LSAN_OPTIONS");
        const QRegularExpressionMatch suppressions =
            QRegularExpression(QStringLiteral("suppressions=([^:]+)")).match(options);
        if (suppressions.hasMatch()) {
            const QString copy = area.filePath(QStringLiteral("lsan.supp"));
            QVERIFY(QFile::copy(suppressions.captured(1), copy));
            QVERIFY(QFile::setPermissions(copy, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup |
                                                    QFile::ReadOther));
            leakCheckOptions =
                QString(options).replace(suppressions.capturedStart(1), suppressions.capturedLength(1), copy);
        }
    }

    void init()
    {
        // Each test starts from a shared temporary folder without anyone's
        // leftovers, System V objects of a killed instance included: their
        // key files go, and a new file that reuses an inode would meet them.
        removeSystemVObjectsOf(first.uid);
        removeSystemVObjectsOf(second.uid);
        for (const QString& entry :
             QDir(sharedTemporary()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot))
            QVERIFY(run(QStringLiteral("rm"), {"-rf", sharedTemporary() + QLatin1Char('/') + entry}));
    }

    void cleanupTestCase()
    {
        // Nothing of the test users outlives the run.
        if (first.uid != 0)
            removeSystemVObjectsOf(first.uid);
        if (second.uid != 0)
            removeSystemVObjectsOf(second.uid);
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
        // The first run stays alive until the end of the test function, so the second user starts
        // while the first user's instance is still there.
        auto one = start(first, withRuntime);
        QVERIFY2(one->waitForOutput("Run Toskal"), qPrintable(one->describe()));
        auto two = start(second, withRuntime);
        QVERIFY2(two->waitForOutput("Run Toskal"), qPrintable(two->describe()));
        QVERIFY(!two->output().contains("already running"));

        // This start is expected to hand over to the running instance and end by itself with code
        // 0, hence the wait for its end instead of for a log line.
        auto again = start(first, withRuntime);
        QVERIFY2(again->waitForEnd(waitMs), qPrintable(again->describe()));
        QVERIFY2(again->endedNormallyWith(0), qPrintable(again->describe()));
        QVERIFY2(again->output().contains("Toskal is already running; its window was brought up."),
                 qPrintable(again->describe()));
        // The first instance logs in its own process, and its output may arrive after the second
        // start has ended, so the check is retried. Comparing with 1 instead of testing for
        // presence means that a single start must not be reported twice.
        QTRY_VERIFY_WITH_TIMEOUT(one->count("Pressed on dock icon, app should expand now") == 1, waitMs);
        // Shows that the request did not go to the other user's instance; the shorter text matches
        // any variant of the log line.
        QCOMPARE(two->count("Pressed on dock icon"), 0);
        if (!withRuntime) {
            for (const User* user : {&first, &second}) {
                struct stat info {
                };
                // lstat() looks at the entry itself, so a symbolic link placed under this name
                // would not pass for the folder it points to.
                QCOMPARE(::lstat(QFile::encodeName(ownFolder(*user)).constData(), &info), 0);
                QCOMPARE(info.st_uid, user->uid);
                // The mask drops the file type and keeps the permission and special bits: a folder
                // with mode 040700 gives 0700, while one with the sticky bit would give 01700 and
                // fail.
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
            // SIGKILL cannot be caught, so the application gets no chance to clean up. The inner
            // block destroys this run, already ended, before the other user starts.
            auto killed = start(second, withRuntime);
            QVERIFY2(killed->waitForOutput("Run Toskal"), qPrintable(killed->describe()));
            ::kill(pid_t(killed->pid()), SIGKILL);
            QVERIFY(killed->waitForEnd(waitMs));
        }
        auto one = start(first, withRuntime);
        QVERIFY2(one->waitForOutput("Run Toskal"), qPrintable(one->describe()));
        QVERIFY(!one->output().contains("already running"));
    }

    // The person's working folder is a link into a folder another user may
    // write, and that user put a link "user.ini" there to the person's
    // .bashrc: the start's save of the settings (autostart on) leaves the
    // .bashrc alone and says why in the log.
    void settingsSaveDoesNotFollowAnotherUsersLink_data()
    {
        QTest::addColumn<int>("sharedMode");
        QTest::newRow("folder open to all") << 0777;
        QTest::newRow("sticky folder open to all") << 01777;
    }

    void settingsSaveDoesNotFollowAnotherUsersLink()
    {
        QFETCH(int, sharedMode);
        const QString shared = area.filePath(QStringLiteral("shared"));
        QVERIFY(QDir().mkpath(shared));
        QCOMPARE(::chmod(QFile::encodeName(shared).constData(), mode_t(sharedMode)), 0);
        const QString working = first.home + QStringLiteral("/Documents/Toskal");
        QVERIFY(QDir(working).removeRecursively());
        auto restore = qScopeGuard([=] {
            QFile::remove(working);
            QDir().mkpath(working);
            chown(working, first);
            QDir(shared).removeRecursively();
        });
        QVERIFY(QFile::link(shared, working));
        QCOMPARE(::lchown(QFile::encodeName(working).constData(), first.uid, first.gid), 0);

        // Read as settings with autostart on, so the start saves them.
        const QByteArray shellSettings = "0\n0\n1\n# the person's shell settings\nexport EDITOR=vi\n";
        const QString bashrc = first.home + QStringLiteral("/.bashrc");
        QFile file(bashrc);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QCOMPARE(file.write(shellSettings), qint64(shellSettings.size()));
        file.close();
        QVERIFY(chown(bashrc, first));
        const QString attackersLink = shared + QStringLiteral("/user.ini");
        QVERIFY(QFile::link(bashrc, attackersLink));
        QCOMPARE(::lchown(QFile::encodeName(attackersLink).constData(), second.uid, second.gid), 0);

        auto one = start(first, true);
        const QByteArray refusal =
            QStringLiteral("Could not save the user settings to %1/user.ini - the link %1/user.ini belongs "
                           "to another user (user id %2); it is not followed")
                .arg(working)
                .arg(second.uid)
                .toUtf8();
        QVERIFY2(one->waitForOutput(refusal), qPrintable(one->describe()));
        QVERIFY(one->waitForOutput("Run Toskal"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), shellSettings);
        QVERIFY(QFileInfo(attackersLink).isSymLink());
        for (const QString& folder : {shared, first.home})
            QCOMPARE(QDir(folder).entryList({QStringLiteral(".*toskal-save-*")}, QDir::Files | QDir::Hidden),
                     QStringList());
    }

    // A save into a folder of another user that is closed to this one says
    // whose the folder is, not just "Permission denied".
    void saveIntoAnotherUsersFolderSaysWhose()
    {
        const QString archive = second.home + QStringLiteral("/diagnostics.tar.gz");
        auto command = start(first, true, {QStringLiteral("--save-diagnostics"), archive});
        QVERIFY2(command->waitForEnd(waitMs), qPrintable(command->describe()));
        QVERIFY2(command->endedNormallyWith(1), qPrintable(command->describe()));
        const QByteArray reason =
            QStringLiteral("the folder %1 belongs to another user (user id %2), who has not "
                           "let you write in it")
                .arg(second.home)
                .arg(second.uid)
                .toUtf8();
        QVERIFY2(command->output().contains("Diagnostics not saved: ") && command->output().contains(reason),
                 qPrintable(command->describe()));
        QVERIFY(!QFileInfo::exists(archive));
    }

    // Another user made the folder this user's instance would make: it is
    // never used, and the person is told why, not "already running".
    void squattedFolderIsRefusedWithItsReason()
    {
        QVERIFY(QDir().mkdir(ownFolder(first)));
        QVERIFY(chown(ownFolder(first), second));
        // With access open to everyone, the first user could use the folder. The refusal therefore
        // has to come from the check of its owner and not from a failed write.
        QCOMPARE(::chmod(QFile::encodeName(ownFolder(first)).constData(), 0777), 0);
        // Started without a runtime folder, because that is the case in which the folder in the
        // shared place is used.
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

    // The family's programs of the same user, built on the toolkit's own
    // classes, see the instance run while it runs and see it gone once it
    // has quit or was killed; another user's see nothing of it.
    void familySeesTheInstanceOfItsUser_data()
    {
        QTest::addColumn<bool>("killed");
        QTest::newRow("quit") << false;
        QTest::newRow("killed") << true;
    }

    void familySeesTheInstanceOfItsUser()
    {
        QFETCH(bool, killed);
        auto one = start(first, true);
        QVERIFY2(one->waitForOutput("Run Toskal"), qPrintable(one->describe()));
        QTRY_VERIFY2_WITH_TIMEOUT(askFamilyProbe(environmentOf(first, true), probeAs(first)) == "running",
                                  qPrintable(one->describe()), waitMs);
        QCOMPARE(askFamilyProbe(environmentOf(second, true), probeAs(second)), QByteArray("not running"));
        // The second user's instance cannot put up the marker the first one
        // holds under the same names, and runs all the same.
        auto two = start(second, true);
        QVERIFY2(two->waitForOutput("Run Toskal"), qPrintable(two->describe()));
        QVERIFY2(two->waitForOutput("The instance marker for the family's programs cannot be made"),
                 qPrintable(two->describe()));
        QCOMPARE(askFamilyProbe(environmentOf(first, true), probeAs(first)), QByteArray("running"));

        ::kill(pid_t(one->pid()), killed ? SIGKILL : SIGTERM);
        QVERIFY(one->waitForEnd(waitMs));
        if (!killed)
            QVERIFY2(one->endedNormallyWith(0), qPrintable(one->describe()));
        QCOMPARE(askFamilyProbe(environmentOf(first, true), probeAs(first)), QByteArray("not running"));
    }

    // Another user occupies every name near the instance's: world-writable
    // segments and taken semaphores at the keys of the toolkit's files in
    // the shared temporary folder (made by the squatter) and of the inodes
    // around the next files of the runtime folders. The start runs, says
    // once that the family's marker cannot be made, a second start still
    // finds the first, and the quit ends in time.
    void squattedKeysDoNotStopAStart_data()
    {
        QTest::addColumn<bool>("withRuntime");
        QTest::newRow("runtime folders of their sessions") << true;
        QTest::newRow("no runtime folder") << false;
    }

    void squattedKeysDoNotStopAStart()
    {
        QFETCH(bool, withRuntime);
        QStringList places;
        // The toolkit's own names for the family's keys: its files in the
        // temporary folder. The segment's name is asked of the toolkit; the
        // semaphore's follows the same rule, with its own prefix.
        const QString markerKey = QString::fromLatin1(
            QCryptographicHash::hash(key().toUtf8() + "_sharedmemKey", QCryptographicHash::Sha1).toHex());
        const QString lockKey = QString::fromLatin1(
            QCryptographicHash::hash(key().toUtf8() + "_memLockKey", QCryptographicHash::Sha1).toHex());
        const auto toolkitName = [this](const QString& prefix, const QString& key) {
            QString letters = key;
            letters.remove(QRegularExpression(QStringLiteral("[^a-zA-Z]")));
            return sharedTemporary() + QLatin1Char('/') + prefix + letters +
                   QString::fromLatin1(
                       QCryptographicHash::hash(key.toUtf8(), QCryptographicHash::Sha1).toHex());
        };
        {
            const QByteArray temporary = qgetenv("TMPDIR");
            qputenv("TMPDIR", QFile::encodeName(sharedTemporary()));
            QSharedMemory named;
            named.setKey(markerKey);
            qputenv("TMPDIR", temporary);
            QCOMPARE(named.nativeKey(), toolkitName(QStringLiteral("qipc_sharedmemory_"), markerKey));
        }
        places << toolkitName(QStringLiteral("qipc_sharedmemory_"), markerKey)
               << toolkitName(QStringLiteral("qipc_systemsem_"), markerKey)
               << toolkitName(QStringLiteral("qipc_systemsem_"), lockKey);
        // Where the next files of the first user's private folder come.
        const QString probePath =
            (withRuntime ? first.runtime : sharedTemporary()) + QStringLiteral("/inode-probe");
        {
            QFile probe(probePath);
            QVERIFY(probe.open(QIODevice::WriteOnly));
        }
        struct stat probed {
        };
        QCOMPARE(::stat(QFile::encodeName(probePath).constData(), &probed), 0);
        QVERIFY(QFile::remove(probePath));
        places << QStringLiteral("@%1:%2").arg(quint64(probed.st_dev)).arg(quint64(probed.st_ino));

        QProcess squatter;
        squatter.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        squatter.start(
            QStringLiteral("setpriv"),
            as(second,
               QStringList{QCoreApplication::applicationFilePath(), QStringLiteral("--squat")} + places));
        auto end = qScopeGuard([this, &squatter] {
            squatter.kill();
            squatter.waitForFinished(waitMs);
            // Whatever the squatter made goes with it.
            removeSystemVObjectsOf(second.uid);
        });
        QVERIFY(squatter.waitForReadyRead(waitMs));
        QCOMPARE(squatter.readLine().trimmed(), QByteArray("squatting"));

        auto one = start(first, withRuntime);
        QVERIFY2(one->waitForOutput("Run Toskal"), qPrintable(one->describe()));
        QVERIFY(!one->output().contains("cannot start"));
        auto again = start(first, withRuntime);
        QVERIFY2(again->waitForEnd(waitMs), qPrintable(again->describe()));
        QVERIFY2(again->endedNormallyWith(0), qPrintable(again->describe()));
        QVERIFY(again->output().contains("Toskal is already running"));

        // The family's semaphore is never to be had: the marker is left to
        // the system at the end.
        ::kill(pid_t(one->pid()), SIGTERM);
        QVERIFY2(one->waitForEnd(waitMs), qPrintable(one->describe()));
        QVERIFY2(one->endedNormallyWith(0), qPrintable(one->describe()));
        QVERIFY2(
            one->output().contains("The instance marker for the family's programs is left to the system"),
            qPrintable(one->describe()));
    }

    // The instance answers nobody but its own user, even one who can reach
    // its socket (root here).
    void connectionFromAnotherUserIsRefused()
    {
        auto one = start(first, true);
        QVERIFY2(one->waitForOutput("Run Toskal"), qPrintable(one->describe()));
        // This process is root and can enter the first user's private runtime folder, so file
        // permissions do not stop the connection and the instance itself has to refuse it.
        QLocalSocket socket;
        socket.connectToServer(socketPath(first.runtime));
        QVERIFY(socket.waitForConnected(waitMs));
        // The instance may have closed the connection before this arrives.
        socket.write("reopen\n");
        // The result is ignored on purpose, as a connection that is already closed is an
        // acceptable outcome. What counts is the disconnection checked next.
        socket.waitForBytesWritten(waitMs);
        QTRY_VERIFY_WITH_TIMEOUT(socket.state() == QLocalSocket::UnconnectedState, waitMs);
        QVERIFY2(one->waitForOutput("from user id 0"), qPrintable(one->describe()));
        // The connection must close without a reply, and the window must not have been asked to
        // come up either.
        QCOMPARE(socket.readAll(), QByteArray());
        QCOMPARE(one->count("Pressed on dock icon"), 0);
    }

    // A socket that another user put where the instance's belongs is never
    // told anything: the command writes the archive itself instead.
    void socketOfAnotherUserIsNeverTalkedTo()
    {
        QLocalServer squatter;
        // Lets the first user connect; otherwise file permissions alone could keep the command
        // away and the test would prove nothing about its own check.
        squatter.setSocketOptions(QLocalServer::WorldAccessOption);
        QVERIFY(squatter.listen(socketPath(first.runtime)));
        QByteArray received;
        // These handlers run while waitForEnd() processes events. The ok reply plays a willing
        // instance, so a command that trusted this socket would send its request, leave it in
        // received and could take the reply for success.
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
        // A connection by itself is allowed; what must not happen is that a single byte arrives.
        QCOMPARE(received, QByteArray());
        QVERIFY(QFileInfo(archive).isFile());
        // The owner shows that the command wrote the archive as the first user, not this process
        // as root.
        QCOMPARE(QFileInfo(archive).ownerId(), first.uid);
    }
};

int main(int argc, char** argv)
{
    if (argc >= 3 && qstrcmp(argv[1], "--squat") == 0)
        return squat(argc - 2, argv + 2);
    QCoreApplication app(argc, argv);
    TestTwoUsers test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_twousers.moc"

/*
 * Tests RunGuard across real processes and within one. The executable is its own helper: main
 * turns into a command-driven guard or a semaphore holder when started with the matching option,
 * and GuardProcess or QProcess talks to that child over pipes, one line per answer. The other
 * tests build guards directly and inspect their files, their problem text and the log. The marker
 * meant for the family's other programs is checked apart from the guard's own answers, since it
 * may fail or come late without stopping a start. Tests that change XDG_RUNTIME_DIR put it back,
 * because later ones build their paths from it.
 */
#include "familymarker.h"
#include "familyprobe.h"
#include "logcapture.h"
#include "runguard.h"

#include <QSystemSemaphore>
#include <QtTest>

#include <sys/ipc.h>
#include <sys/shm.h>
#include <sys/stat.h>

#include <cstdio>
#include <iostream>
#include <memory>
#include <string>
#include <unistd.h>

namespace
{

// Child mode: one guard per process, driven by commands on standard input,
// each answered by one line on standard output.
int serveGuard(const QString& key)
{
    // The guard exists before "ready" is printed but has not tried to run yet, so the parent
    // decides when the attempt happens.
    RunGuard guard(key);
    std::printf("ready\n");
    // Standard output is a pipe here and therefore buffered; without the flush the parent would
    // wait for a line that is still in this process.
    std::fflush(stdout);
    std::string command;
    // End of input stops the loop as "quit" does, so a child whose parent is gone does not linger.
    while (std::getline(std::cin, command)) {
        if (command == "try")
            std::printf("try %s\n", guard.tryToRun() ? "true" : "false");
        else if (command == "another")
            std::printf("another %s\n", guard.isAnotherRunning() ? "true" : "false");
        else if (command == "release") {
            // The guard object stays alive after the release, so later "try" and "another"
            // commands go to the same guard.
            guard.release();
            std::printf("released\n");
        } else if (command == "quit")
            break;
        std::fflush(stdout);
    }
    // Returning destroys the guard in the normal way, which is the difference from a killed child.
    return 0;
}

// Child mode: takes the family's semaphore for the key and keeps it until
// killed, as a program that hangs (or another user's squatter) would.
int holdFamilyLock(const QString& key)
{
    const QByteArray digest =
        QCryptographicHash::hash(key.toUtf8() + "_memLockKey", QCryptographicHash::Sha1).toHex();
    // In Open mode the count of 1 is used when the semaphore does not exist yet; one that exists
    // keeps its count, and acquire may then wait.
    QSystemSemaphore lock(QString::fromLatin1(digest), 1, QSystemSemaphore::Open);
    if (!lock.acquire())
        return 2;
    std::printf("held\n");
    std::fflush(stdout);
    std::string line;
    // Blocks with the semaphore taken; the test ends this process by killing it, so nothing here
    // gives the semaphore back.
    std::getline(std::cin, line);
    return 0;
}

// A guard living in a process of its own.
class GuardProcess
{
public:
    // Starting does not wait for the child. The caller has to read "ready" with waitReady first,
    // or every later answer is taken for the one before it.
    explicit GuardProcess(const QString& key)
    {
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--guard"), key});
    }

    // Asks the child to quit so that its guard is destroyed properly, and kills it after 10 s so
    // that a hanging child cannot hold up the test run.
    ~GuardProcess()
    {
        if (process.state() != QProcess::NotRunning) {
            process.write("quit\n");
            process.closeWriteChannel();
            if (!process.waitForFinished(10000)) {
                process.kill();
                process.waitForFinished(10000);
            }
        }
    }

    // When 20 s pass without output, or the child has ended, the result is a text that equals no
    // expected answer, so the comparison fails and shows why.
    QByteArray nextLine()
    {
        while (!process.canReadLine()) {
            if (!process.waitForReadyRead(20000))
                return QByteArray("<no answer>");
        }
        return process.readLine().trimmed();
    }

    bool waitReady() { return nextLine() == "ready"; }
    // Does not wait for the answer, so several children can be set to work at once; each command
    // sent this way needs its own nextLine.
    void send(const QByteArray& command) { process.write(command + '\n'); }
    QByteArray ask(const QByteArray& command)
    {
        send(command);
        return nextLine();
    }

    // The child gets no chance to run destructors. Waiting for its end means the system has
    // already dropped its locks when this returns, and the destructor then finds nothing to stop.
    void killHard()
    {
        process.kill();
        process.waitForFinished(10000);
    }

    QProcess process;
};

// Rebuilds the hashed names that the guard uses, so that tests can find its files or occupy its
// keys. The suffix keeps the lock's name apart from the marker's for the same key.
QString hashedKey(const QString& key, const char* suffix)
{
    const QByteArray digest =
        QCryptographicHash::hash(key.toUtf8() + QByteArray(suffix), QCryptographicHash::Sha1);
    return QString::fromLatin1(digest.toHex());
}

} // namespace

// Several tests share the key "toskal", so the processes of one must be gone before the next
// begins; the GuardProcess destructors see to that.
class TestRunGuard : public QObject
{
    Q_OBJECT

private slots:
    void exactlyOneOfSimultaneousStartsWins()
    {
        // The children live until the end of the test, so the winner still holds when the slowest
        // one tries; otherwise a second could win rightly.
        std::vector<std::unique_ptr<GuardProcess>> guards;
        for (int i = 0; i < 6; ++i)
            guards.push_back(std::make_unique<GuardProcess>(QStringLiteral("toskal")));
        // All are waited for before the first command, so differences in start-up time do not
        // spread the attempts out.
        for (auto& guard : guards)
            QVERIFY(guard->waitReady());
        for (auto& guard : guards)
            guard->send("try");
        int winners = 0;
        for (auto& guard : guards) {
            const QByteArray answer = guard->nextLine();
            // A child that gave no answer must not pass for a loser, so the text is checked before
            // counting. One "try true" and five "try false" give 1.
            QVERIFY2(answer == "try true" || answer == "try false", answer.constData());
            winners += answer == "try true" ? 1 : 0;
        }
        QCOMPARE(winners, 1);
    }

    void secondGuardSeesTheHolder()
    {
        GuardProcess first(QStringLiteral("toskal"));
        GuardProcess second(QStringLiteral("toskal"));
        QVERIFY(first.waitReady());
        QVERIFY(second.waitReady());

        // Both guards exist already, but neither has tried: constructing a guard does not count as
        // running.
        QCOMPARE(second.ask("another"), QByteArray("another false"));
        QCOMPARE(first.ask("try"), QByteArray("try true"));
        QCOMPARE(first.ask("another"), QByteArray("another false")); // the holder itself
        QCOMPARE(second.ask("another"), QByteArray("another true"));
        QCOMPARE(second.ask("try"), QByteArray("try false"));
        QCOMPARE(second.ask("another"), QByteArray("another true"));

        // A program of the family built on the toolkit's classes alone sees
        // the holder as well, and the guard that gave way changed nothing.
        const QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // Retried because the family's marker may be made some time after tryToRun has answered.
        QTRY_COMPARE_WITH_TIMEOUT(askFamilyProbe(environment), QByteArray("running"), 30000);

        QCOMPARE(first.ask("release"), QByteArray("released"));
        // Compared without retrying: the family's marker has to be gone by the time the release is
        // answered.
        QCOMPARE(askFamilyProbe(environment), QByteArray("not running"));
        QCOMPARE(second.ask("another"), QByteArray("another false"));
        QCOMPARE(second.ask("try"), QByteArray("try true"));
        // The roles are now swapped: the guard that released sees the other one as the holder.
        QCOMPARE(first.ask("another"), QByteArray("another true"));
    }

    void nextInstanceStartsAfterHolderEnds_data()
    {
        QTest::addColumn<bool>("killed");
        QTest::newRow("holder quits") << false;
        QTest::newRow("holder killed") << true;
    }
    void nextInstanceStartsAfterHolderEnds()
    {
        QFETCH(bool, killed);
        {
            GuardProcess holder(QStringLiteral("toskal"));
            QVERIFY(holder.waitReady());
            QCOMPARE(holder.ask("try"), QByteArray("try true"));
            // Waits until the marker is really there. Without this, "not running" further down
            // could merely mean that it had not been made yet.
            QTRY_COMPARE_WITH_TIMEOUT(askFamilyProbe(QProcessEnvironment::systemEnvironment()),
                                      QByteArray("running"), 30000);
            // In the other row the holder quits at the end of this block, when its destructor
            // runs.
            if (killed)
                holder.killHard();
        }
        // The family sees it gone; a killed holder's marker is removed by the
        // first look at it.
        QCOMPARE(askFamilyProbe(QProcessEnvironment::systemEnvironment()), QByteArray("not running"));
        GuardProcess next(QStringLiteral("toskal"));
        QVERIFY(next.waitReady());
        QCOMPARE(next.ask("another"), QByteArray("another false"));
        QCOMPARE(next.ask("try"), QByteArray("try true"));
    }

    void keysDifferingInCaseAreDifferentMarkers()
    {
        GuardProcess lower(QStringLiteral("toskal"));
        GuardProcess upper(QStringLiteral("Toskal"));
        QVERIFY(lower.waitReady());
        QVERIFY(upper.waitReady());
        QCOMPARE(lower.ask("try"), QByteArray("try true"));
        // Asked while the lower-case guard holds its key: the hash differs for any change in the
        // key, so neither sees the other.
        QCOMPARE(upper.ask("another"), QByteArray("another false"));
        QCOMPARE(upper.ask("try"), QByteArray("try true"));
    }

    void guardInThisProcess()
    {
        RunGuard holder(QStringLiteral("in-process"));
        QVERIFY(holder.tryToRun());
        QVERIFY(!holder.isAnotherRunning());
        {
            // Guards are told apart as objects, not by process: this one sees the holder although
            // both live in the same process.
            RunGuard watcher(QStringLiteral("in-process"));
            QVERIFY(watcher.isAnotherRunning());
            QVERIFY(!watcher.tryToRun());
        }
        // The watcher's construction and end left the holder's marker alone.
        QVERIFY(!holder.isAnotherRunning());
        RunGuard later(QStringLiteral("in-process"));
        QVERIFY(later.isAnotherRunning());
        // Releasing is enough to let the next guard in; the holder object need not be destroyed
        // first.
        holder.release();
        QVERIFY(!later.isAnotherRunning());
        QVERIFY(later.tryToRun());
    }

    // Lock and marker lie in the user's own runtime folder where there is
    // one, else in a folder of the user's own in the temporary folder; never
    // in the shared temporary folder itself.
    void lockFileLocation_data()
    {
        QTest::addColumn<QString>("runtimeFolder");
        QTest::addColumn<bool>("inRuntimeFolder");
        const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
        QTest::newRow("runtime folder") << runtime << true;
        // An empty string makes the test unset the variable instead of setting it to nothing.
        QTest::newRow("none") << QString() << false;
        QTest::newRow("runtime folder missing") << runtime + QStringLiteral("/missing") << false;
        QTest::newRow("relative") << QStringLiteral("run") << false;
        // Becomes a folder open to others because the test opens up the temporary folder before it
        // makes the guard.
        QTest::newRow("runtime folder open to others") << QDir::tempPath() << false;
    }

    void lockFileLocation()
    {
        QFETCH(QString, runtimeFolder);
        QFETCH(bool, inRuntimeFolder);
        const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
        // Without a runtime folder the first row would have nothing to expect and the guard above
        // would restore an empty value.
        QVERIFY(!runtime.isEmpty());
        auto restore = qScopeGuard([runtime] { qputenv("XDG_RUNTIME_DIR", runtime); });
        if (runtimeFolder.isEmpty())
            qunsetenv("XDG_RUNTIME_DIR");
        else
            qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtimeFolder));
        // Each hex digit is one set of rwx bits (owner, user, group, others), so 0x7777 stands for
        // mode 0777 on disk.
        QVERIFY(QFile::setPermissions(QDir::tempPath(), QFileDevice::Permissions(0x7777)));

        // The row's name is part of the key, as in "located-none", so no row meets a lock or
        // marker left by another.
        const QString key = QStringLiteral("located-") + QString::fromLatin1(QTest::currentDataTag());
        const QString lockName = QStringLiteral("/toskal-lock-") + hashedKey(key, "_memLockKey");
        const QString instanceName = QStringLiteral("/toskal-instance-") + hashedKey(key, "_sharedmemKey");
        // For the user id 1000 this is the folder "toskal-1000" within the temporary folder.
        const QString own = QDir::tempPath() + QStringLiteral("/toskal-") + QString::number(::geteuid());
        const QString expected = inRuntimeFolder ? QString::fromLocal8Bit(runtime) : own;
        RunGuard guard(key);
        QVERIFY(guard.tryToRun());
        QCOMPARE(guard.lockFilePath(), expected + lockName);
        QCOMPARE(guard.instanceFilePath(), expected + instanceName);
        QVERIFY(QFileInfo(expected + lockName).isFile());
        QVERIFY(QFileInfo(expected + instanceName).isFile());
        QVERIFY(!QFileInfo::exists(QDir::tempPath() + lockName));
        if (!inRuntimeFolder) {
            struct stat info {
            };
            // lstat looks at the entry itself, so a link to a folder would fail the next check
            // instead of passing for a folder.
            QCOMPARE(::lstat(QFile::encodeName(own).constData(), &info), 0);
            QVERIFY(S_ISDIR(info.st_mode));
            QCOMPARE(info.st_mode & 0777, mode_t(0700));
            QCOMPARE(info.st_uid, ::geteuid());
        }
    }

    // A folder of the private folder's name that is not the user's own and
    // closed is never used: the guard says why, and answers as if another
    // instance ran.
    void squattedPrivateFolderIsRefusedWithItsReason_data()
    {
        QTest::addColumn<QString>("squat");
        QTest::addColumn<QString>("reason");
        QTest::newRow("a link to a folder of the user's")
            << QStringLiteral("link") << QStringLiteral("is a symbolic link");
        QTest::newRow("open to others") << QStringLiteral("open") << QStringLiteral("is open to other users");
        QTest::newRow("a file") << QStringLiteral("file") << QStringLiteral("is not a folder");
    }

    void squattedPrivateFolderIsRefusedWithItsReason()
    {
        QFETCH(QString, squat);
        QFETCH(QString, reason);
        const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
        auto restore = qScopeGuard([runtime] { qputenv("XDG_RUNTIME_DIR", runtime); });
        qunsetenv("XDG_RUNTIME_DIR");
        const QString own = QDir::tempPath() + QStringLiteral("/toskal-") + QString::number(::geteuid());
        // An earlier test may have left the private folder behind, and the row needs the name free
        // to put its own entry there.
        QDir(own).removeRecursively();
        QFile::remove(own);
        auto clean = qScopeGuard([own] {
            // Removed as a file first: that takes away a link itself, whereas a recursive removal
            // would go through it and empty the runtime folder. On a real folder this fails
            // harmlessly and the next line does the work.
            QFile::remove(own);
            QDir(own).removeRecursively();
        });
        if (squat == QLatin1String("link")) {
            // The target is the user's own runtime folder, so nothing but the link itself can be
            // the cause of the refusal.
            QVERIFY(QFile::link(QString::fromLocal8Bit(runtime), own));
        } else if (squat == QLatin1String("open")) {
            QVERIFY(QDir().mkdir(own));
            // 0x7755 is mode 0755: others may read and enter but not write, and that alone must be
            // enough for a refusal.
            QVERIFY(QFile::setPermissions(own, QFileDevice::Permissions(0x7755)));
        } else {
            QFile file(own);
            QVERIFY(file.open(QIODevice::WriteOnly));
        }

        // Capturing starts before the guard is made, so the message counts whether construction or
        // the first attempt logs it.
        LogCapture log;
        RunGuard guard(QStringLiteral("squatted"));
        QVERIFY(!guard.tryToRun());
        QVERIFY(guard.isAnotherRunning());
        QVERIFY2(guard.problem().contains(own) && guard.problem().contains(reason),
                 qPrintable(guard.problem()));
        // Expects a single entry although the guard was asked twice.
        QCOMPARE(log.count(QStringLiteral("The single instance guard cannot be used: ") + guard.problem()),
                 1);
        // Nothing was made through the link.
        QVERIFY(QDir(QString::fromLocal8Bit(runtime)).entryList({QStringLiteral("*squatted*")}).isEmpty());
    }

    // A lock that cannot be taken orders nothing: the guard answers as if
    // another instance ran, and the log says why.
    void unusableLockIsNeverTakenForAlone_data()
    {
        QTest::addColumn<QString>("inPlace");
        QTest::newRow("a link") << QStringLiteral("link");
        QTest::newRow("a folder") << QStringLiteral("folder");
    }

    void unusableLockIsNeverTakenForAlone()
    {
        QFETCH(QString, inPlace);
        const QString key = QStringLiteral("unusable-lock-") + inPlace;
        const QString lockPath = qEnvironmentVariable("XDG_RUNTIME_DIR") + QStringLiteral("/toskal-lock-") +
                                 hashedKey(key, "_memLockKey");
        // The link's target does not exist. Opening the lock through it would create the target,
        // which the last check of this test looks for.
        if (inPlace == QLatin1String("link"))
            QVERIFY(QFile::link(QDir::temp().filePath(QStringLiteral("elsewhere")), lockPath));
        else
            QVERIFY(QDir().mkdir(lockPath));

        LogCapture log;
        RunGuard guard(key);
        QVERIFY(!guard.tryToRun());
        QVERIFY(guard.isAnotherRunning());
        // A third question to the same guard, so that the count below shows the failure is logged
        // once and not per call.
        QVERIFY(!guard.tryToRun());
        QCOMPARE(log.count(QStringLiteral("Could not take the single instance lock")), 1);
        QVERIFY2(guard.problem().contains(lockPath), qPrintable(guard.problem()));
        QVERIFY2(log.lines().first().startsWith(QStringLiteral("Could not take the single instance lock \"") +
                                                lockPath + QStringLiteral("\" : \"")),
                 qPrintable(log.lines().first()));
        QVERIFY(!QFile::exists(QDir::temp().filePath(QStringLiteral("elsewhere"))));
    }

    // System V segments at the keys that files of the runtime folder and of
    // the temporary folder map to (the next inodes of each), world-writable,
    // and one held at the family marker's own key: none of them decides
    // anything. The guard runs; the marker it cannot make is logged once.
    void segmentsAtNearbyKeysDoNotStopAStart()
    {
        std::vector<int> segments;
        // System V segments outlive the process that made them, so they have to be removed
        // explicitly, also when a check fails.
        auto remove = qScopeGuard([&segments] {
            for (int id : segments)
                ::shmctl(id, IPC_RMID, nullptr);
        });
        for (const QString& folder : {qEnvironmentVariable("XDG_RUNTIME_DIR"), QDir::tempPath()}) {
            // Making a file and reading its inode shows roughly which inodes the folder's next
            // files will get, and so which keys they would map to.
            const QString probePath = QDir(folder).filePath(QStringLiteral("inode-probe"));
            QFile probe(probePath);
            QVERIFY(probe.open(QIODevice::WriteOnly));
            probe.close();
            struct stat probed {
            };
            QCOMPARE(::stat(QFile::encodeName(probePath).constData(), &probed), 0);
            QFile::remove(probePath);
            // From 4 below to 64 above the probed inode, that is 69 keys per folder.
            for (int i = -4; i <= 64; ++i) {
                // The layout of ftok: 8 bits of project id, 8 of the device, 16 of the inode. With
                // 'Q' (0x51), device 0x2b and inode 0x12345, i = 0 gives 0x512b2345.
                const key_t near = key_t(('Q' << 24) | ((probed.st_dev & 0xff) << 16) |
                                         ((probed.st_ino + ino_t(i)) & 0xffff));
                // IPC_EXCL makes this fail for a key already in use, so the list holds just
                // segments made here and the cleanup removes nobody else's.
                const int id = ::shmget(near, 8, IPC_CREAT | IPC_EXCL | 0666);
                if (id >= 0)
                    segments.push_back(id);
            }
        }
        // The family marker's key, held by a process of its own (this one).
        QSharedMemory squatter;
        squatter.setKey(hashedKey(QStringLiteral("squatted-keys"), "_sharedmemKey"));
        // Attaching serves as well when the segment exists already: either way the family's key is
        // occupied while this object lives.
        QVERIFY(squatter.create(8) || squatter.attach());

        LogCapture log;
        RunGuard guard(QStringLiteral("squatted-keys"));
        QVERIFY(guard.tryToRun());
        QVERIFY(guard.problem().isEmpty());
        QVERIFY(guard.familyMarker());
        // False means that the marker was not made; the guard above is running all the same.
        QVERIFY(!guard.familyMarker()->waitUntilSettled(30000));
        const QString cannot = QStringLiteral("The instance marker for the family's programs cannot be made");
        QTRY_COMPARE_WITH_TIMEOUT(log.count(cannot), 1, 30000);
        {
            // The second guard still finds the first one, so the answer does not depend on the
            // family's marker.
            RunGuard second(QStringLiteral("squatted-keys"));
            QVERIFY(second.isAnotherRunning());
            QVERIFY(!second.tryToRun());
        }
        guard.release();
        RunGuard next(QStringLiteral("squatted-keys"));
        QVERIFY(!next.isAnotherRunning());
        QVERIFY(next.tryToRun());
        // One entry from the first guard and one from this one; the refused second guard adds
        // none.
        QTRY_COMPARE_WITH_TIMEOUT(log.count(cannot), 2, 30000); // once per start
    }

    // The family's semaphore kept taken by another program (hung, or put
    // there by someone else): the start does not wait for it, the marker
    // is not made, and the end waits only a bounded time.
    void familyLockHeldElsewhereNeitherBlocksNorHangs()
    {
        const QString key = QStringLiteral("family-lock-held");
        QProcess holder;
        holder.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        holder.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--hold-family-lock"), key});
        // The child prints its line after taking the semaphore, so from here on it is certain that
        // the guard below meets a taken one.
        QVERIFY(holder.waitForReadyRead(30000));
        QCOMPARE(holder.readLine().trimmed(), QByteArray("held"));
        auto end = qScopeGuard([&holder] {
            holder.kill();
            holder.waitForFinished(30000);
        });

        LogCapture log;
        {
            RunGuard guard(key);
            QVERIFY(guard.tryToRun());
            // The attempt has already succeeded, while the marker is still not there after 300 ms.
            QVERIFY(!guard.familyMarker()->waitUntilSettled(300));
            RunGuard second(key);
            QVERIFY(second.isAnotherRunning());
        }
        // Checked after the block, as the guard's end is part of the case: its destructor has to
        // return although the semaphore is still held.
        QCOMPARE(log.count(QStringLiteral("The instance marker for the family's programs is left to the "
                                          "system: its lock is held elsewhere")),
                 1);
        // Once the holder is gone, the next start makes the marker.
        holder.kill();
        // Waiting for the end matters: the next guard can make its marker only when the killed
        // process no longer keeps the semaphore.
        holder.waitForFinished(30000);
        RunGuard next(key);
        QVERIFY(next.tryToRun());
        QVERIFY(next.familyMarker()->waitUntilSettled(30000));
    }
};

int main(int argc, char** argv)
{
    // The helper modes are recognised before any test is set up, and by an exact count of three
    // arguments; other command lines go on to the test framework.
    if (argc == 3 && qstrcmp(argv[1], "--hold-family-lock") == 0) {
        QCoreApplication app(argc, argv);
        return holdFamilyLock(QString::fromUtf8(argv[2]));
    }
    if (argc == 3 && qstrcmp(argv[1], "--guard") == 0) {
        QCoreApplication app(argc, argv);
        return serveGuard(QString::fromUtf8(argv[2]));
    }
    QCoreApplication app(argc, argv);
    TestRunGuard test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_runguard.moc"

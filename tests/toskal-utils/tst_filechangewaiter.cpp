#include "filechangewaiter.h"
#include "pollingloopcontrol.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// The kernel queues a folder's events within the call that causes them, so a
// wait of 0 ms right after an action tells whether the action counts.
const int noTime = 0;
// Far longer than any test lasts: only a change or a stop ends it.
const int aDay = 24 * 3600 * 1000;

namespace
{

// Rewrites the file under its own name, with no temporary file and no rename. The local QFile
// flushes and closes on return, so both the write and the close are over before the caller waits.
// QVERIFY leaves only the function it stands in, by a plain return, so a helper that uses it has
// to return void.
void writeAndClose(const QString& path, const QByteArray& content)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(content);
}

// QSaveFile writes to a temporary file, and commit() renames it onto the path, so the path gets
// its new content in one step. Without the commit the new content would be dropped and the old
// file kept.
void replace(const QString& path, const QByteArray& content)
{
    QSaveFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
    QVERIFY(file.commit());
}

} // namespace

// A loop that waits once, as the status listener's does.
class WaitingLoop : public QObject
{
    Q_OBJECT
public:
    WaitingLoop(PollingLoopControl& control, FileChangeWaiter& waiter, QString path, int pollMs = aDay,
                int quietMs = aDay)
        : control(control)
        , waiter(waiter)
        , path(std::move(path))
        , pollMs(pollMs)
        , quietMs(quietMs)
    {
    }

    // Written by the loop's thread and read by the test's thread, hence atomic. It is stored only
    // after the first wait has returned, so once it is true, a change made by the test cannot come
    // before the watch.
    std::atomic<bool> watching{false};
    std::atomic<int> result{-1}; // -1 while waiting

public slots:
    void run()
    {
        PollingLoopScope scope(control);
        waiter.wait(control, path, noTime); // sets the watch up
        watching = waiter.isWatching();
        result = waiter.wait(control, path, pollMs, quietMs) ? 1 : 0;
    }

private:
    PollingLoopControl& control;
    FileChangeWaiter& waiter;
    QString path;
    int pollMs;
    int quietMs;
};

class TestFileChangeWaiter : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir folder;
    QString statusPath;
    PollingLoopControl control;

    QString inFolder(const QString& name) const { return folder.filePath(name); }

private slots:
    // Qt Test calls this before each test function and again before each data row.
    void init()
    {
        QVERIFY(folder.isValid());
        statusPath = inFolder(QStringLiteral("pensettings.ini"));
        // Takes the folder itself away with its content, so it has to be made again under the same
        // path. This also brings the folder back after a test that removed it.
        QDir(folder.path()).removeRecursively();
        QVERIFY(QDir().mkpath(folder.path()));
    }

    // What happens in the watched folder, and whether it ends the wait.
    void endsForTheFileOnly_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<bool>("ends");

        QTest::newRow("file rewritten in place") << "rewrite" << true;
        QTest::newRow("file replaced by a rename") << "replace" << true;
        QTest::newRow("file made anew by a replacement") << "replace anew" << true;
        QTest::newRow("file created, not yet written") << "create" << true;
        QTest::newRow("another file rewritten") << "rewrite other" << false;
        QTest::newRow("another file replaced") << "replace other" << false;
        QTest::newRow("file read") << "read" << false;
        QTest::newRow("file removed") << "remove" << true;
        QTest::newRow("pipe held open, written and read") << "pipe traffic" << false;
        QTest::newRow("file renamed away") << "rename away" << true;
    }

    void endsForTheFileOnly()
    {
        QFETCH(QString, action);
        QFETCH(bool, ends);
        const QString other = inFolder(QStringLiteral("user.ini"));
        writeAndClose(statusPath, "Result=0\n");
        const QByteArray pipe = QFile::encodeName(inFolder(QStringLiteral("fifo1")));
        QCOMPARE(::mkfifo(pipe.constData(), 0600), 0);
        // Opened before the watch, as the engine keeps its pipes open.
        const int pipeFd = ::open(pipe.constData(), O_RDWR | O_NONBLOCK);
        QVERIFY(pipeFd >= 0);

        FileChangeWaiter waiter;
        QVERIFY(!waiter.wait(control, statusPath, noTime));
        QVERIFY(waiter.isWatching());

        int openFd = -1;
        if (action == QLatin1String("rewrite")) {
            writeAndClose(statusPath, "Result=1\n");
        } else if (action == QLatin1String("replace")) {
            replace(statusPath, "Result=1\n");
        } else if (action == QLatin1String("replace anew")) {
            QVERIFY(QFile::remove(statusPath));
            QVERIFY(waiter.wait(control, statusPath, noTime)); // gone: told as well
            replace(statusPath, "Result=1\n");
        } else if (action == QLatin1String("rewrite other")) {
            writeAndClose(other, "x\n");
        } else if (action == QLatin1String("replace other")) {
            replace(other, "x\n");
        } else if (action == QLatin1String("read")) {
            QFile file(statusPath);
            QVERIFY(file.open(QIODevice::ReadOnly));
            QCOMPARE(file.readLine(), QByteArray("Result=0\n"));
        } else if (action == QLatin1String("remove")) {
            QVERIFY(QFile::remove(statusPath));
        } else if (action == QLatin1String("create")) {
            QVERIFY(QFile::remove(statusPath));
            openFd = ::open(QFile::encodeName(statusPath).constData(), O_WRONLY | O_CREAT, 0600);
            QVERIFY(openFd >= 0);
        } else if (action == QLatin1String("pipe traffic")) {
            char buffer[16];
            for (int i = 0; i < 100; ++i) {
                QCOMPARE(::write(pipeFd, "1 m\n", 4), ssize_t(4));
                QCOMPARE(::read(pipeFd, buffer, sizeof buffer), ssize_t(4));
            }
        } else if (action == QLatin1String("rename away")) {
            QVERIFY(QFile::rename(statusPath, other));
        } else {
            QFAIL("unknown action");
        }

        QCOMPARE(waiter.wait(control, statusPath, noTime), ends);
        // Each change is told once.
        QVERIFY(!waiter.wait(control, statusPath, noTime));
        if (openFd >= 0)
            ::close(openFd);
        ::close(pipeFd);
    }

    // Without forget() the first write would end the next wait, as the "rewrite" row above shows.
    // The test holds whether forget() empties a queue or drops the watch, because a wait stands
    // between it and the second write.
    void forgetDropsEarlierChanges()
    {
        FileChangeWaiter waiter;
        waiter.wait(control, statusPath, noTime);
        writeAndClose(statusPath, "Result=0\n");
        waiter.forget();
        QVERIFY(!waiter.wait(control, statusPath, noTime));
        writeAndClose(statusPath, "Result=1\n");
        QVERIFY(waiter.wait(control, statusPath, noTime));
    }

    // A long wait on another thread ends for a change of the file, or for a
    // stop, which also ends the loop.
    void longWaitEnds_data()
    {
        QTest::addColumn<bool>("byChange");
        QTest::newRow("by a change") << true;
        QTest::newRow("by a stop") << false;
    }

    void longWaitEnds()
    {
        QFETCH(bool, byChange);
        FileChangeWaiter waiter;
        WaitingLoop loop(control, waiter, statusPath);
        control.start(&loop, [&loop]() { loop.run(); });
        QTRY_VERIFY_WITH_TIMEOUT(loop.watching, 30000);
        QCOMPARE(loop.result.load(), -1);

        if (byChange) {
            replace(statusPath, "Result=0\n");
            QTRY_COMPARE_WITH_TIMEOUT(loop.result.load(), 1, 30000);
        }
        control.stopAndWait();
        QCOMPARE(loop.result.load(), byChange ? 1 : 0);
    }

    // A wait lasts the quiet length only where the kernel tells every change
    // of the folder; elsewhere (a network or FUSE file system, here one the
    // test says does not tell) it ends after the poll, so a change made
    // where this kernel cannot see it is still read within a poll.
    void quietOnlyWhereChangesAreTold_data()
    {
        QTest::addColumn<bool>("told");
        QTest::newRow("changes told") << true;
        QTest::newRow("changes not told") << false;
    }

    void quietOnlyWhereChangesAreTold()
    {
        QFETCH(bool, told);
        writeAndClose(statusPath, "Result=0\n");
        FileChangeWaiter waiter(true, [told](const QByteArray&) { return told; });
        const int pollMs = 50;
        WaitingLoop loop(control, waiter, statusPath, pollMs, aDay);
        control.start(&loop, [&loop]() { loop.run(); });
        QTRY_VERIFY_WITH_TIMEOUT(loop.watching, 30000);
        QCOMPARE(waiter.isTold(), told);
        if (told) {
            QCOMPARE(loop.result.load(), -1);
        } else {
            // Ended by the poll's time, not by a change.
            QTRY_COMPARE_WITH_TIMEOUT(loop.result.load(), 0, 30000);
        }
        control.stopAndWait();
    }

    // The local file systems this suite runs on tell every change.
    void theTestFolderIsTold()
    {
        QVERIFY(FileChangeWaiter::kernelTellsEveryChange(QFile::encodeName(folder.path())));
        QVERIFY(!FileChangeWaiter::kernelTellsEveryChange("/proc"));
        QVERIFY(!FileChangeWaiter::kernelTellsEveryChange("/no/such/folder"));
    }

    // Where nothing can be watched every wait just sleeps, and the watch
    // comes once the folder exists.
    void withoutAWatch_data()
    {
        QTest::addColumn<bool>("switchedOff");
        QTest::newRow("folder missing") << false;
        QTest::newRow("switched off") << true;
    }

    void withoutAWatch()
    {
        QFETCH(bool, switchedOff);
        QVERIFY(QDir(folder.path()).removeRecursively());
        FileChangeWaiter waiter(!switchedOff);
        QVERIFY(!waiter.wait(control, statusPath, noTime));
        QVERIFY(!waiter.isWatching());

        QVERIFY(QDir().mkpath(folder.path()));
        replace(statusPath, "Result=0\n");
        // The replacement just before came while no watch existed, so it does not count in either
        // row. With watching allowed, this wait sets the watch up, and only the next replacement
        // is told.
        QVERIFY(!waiter.wait(control, statusPath, noTime));
        QCOMPARE(waiter.isWatching(), !switchedOff);
        replace(statusPath, "Result=1\n");
        QCOMPARE(waiter.wait(control, statusPath, noTime), !switchedOff);
    }

    // The folder is taken from the path on every wait.
    void followsThePath()
    {
        const QString elsewhere = inFolder(QStringLiteral("elsewhere/status.ini"));
        QVERIFY(QDir().mkpath(inFolder(QStringLiteral("elsewhere"))));
        FileChangeWaiter waiter;
        waiter.wait(control, statusPath, noTime);

        writeAndClose(statusPath, "Result=0\n");
        // A change of the old file is still pending when the path switches, and it must not be
        // taken for a change of the new one.
        QVERIFY(!waiter.wait(control, elsewhere, noTime)); // the old folder no longer counts
        QVERIFY(waiter.isWatching());
        replace(elsewhere, "Result=0\n");
        QVERIFY(waiter.wait(control, elsewhere, noTime));
        replace(statusPath, "Result=1\n");
        // Has the watched file's name but lies one folder up, so a match by name alone would
        // wrongly end the next wait.
        replace(inFolder(QStringLiteral("status.ini")), "Result=1\n");
        QVERIFY(!waiter.wait(control, elsewhere, noTime));
        // "Result=1" was written here while the waiter looked elsewhere, so coming back starts
        // afresh and reports nothing.
        QVERIFY(!waiter.wait(control, statusPath, noTime)); // back
        replace(statusPath, "Result=2\n");
        QVERIFY(waiter.wait(control, statusPath, noTime));
    }

    // A folder removed or moved away and made again is watched again; so is
    // one removed while a file in it is still open (as the engine keeps its
    // pipes open), whose watch the kernel ends only when that file closes.
    void folderMadeAgain_data()
    {
        QTest::addColumn<bool>("moved");
        QTest::addColumn<bool>("fileKeptOpen");
        QTest::newRow("removed") << false << false;
        QTest::newRow("moved away") << true << false;
        QTest::newRow("removed while a file in it is open") << false << true;
    }

    void folderMadeAgain()
    {
        QFETCH(bool, moved);
        QFETCH(bool, fileKeptOpen);
        const QString sub = inFolder(QStringLiteral("Toskal"));
        const QString path = sub + QStringLiteral("/pensettings.ini");
        QVERIFY(QDir().mkpath(sub));
        const QByteArray pipe = QFile::encodeName(sub + QStringLiteral("/fifo1"));
        int keptFd = -1;
        if (fileKeptOpen) {
            QCOMPARE(::mkfifo(pipe.constData(), 0600), 0);
            keptFd = ::open(pipe.constData(), O_RDWR | O_NONBLOCK);
            QVERIFY(keptFd >= 0);
        }
        FileChangeWaiter waiter;
        waiter.wait(control, path, noTime);
        QVERIFY(waiter.isWatching());

        if (moved)
            QVERIFY(QDir().rename(sub, inFolder(QStringLiteral("Old"))));
        else
            QVERIFY(QDir(sub).removeRecursively());
        QVERIFY(!waiter.wait(control, path, noTime));
        QVERIFY(!waiter.isWatching());
        if (moved) // the moved folder no longer counts
            replace(inFolder(QStringLiteral("Old/pensettings.ini")), "Result=0\n");

        QVERIFY(QDir().mkpath(sub));
        QVERIFY(!waiter.wait(control, path, noTime));
        QVERIFY(waiter.isWatching());
        replace(path, "Result=1\n");
        QVERIFY(waiter.wait(control, path, noTime));
        if (keptFd >= 0)
            ::close(keptFd);
    }

    // The folder replaced while the loop waits: the wait ends, as the new
    // folder may hold the file already, and the next wait watches it.
    void folderReplacedDuringAWait()
    {
        const QString sub = inFolder(QStringLiteral("Toskal"));
        const QString path = sub + QStringLiteral("/pensettings.ini");
        QVERIFY(QDir().mkpath(sub));
        const QByteArray pipe = QFile::encodeName(sub + QStringLiteral("/fifo1"));
        QCOMPARE(::mkfifo(pipe.constData(), 0600), 0);
        const int keptFd = ::open(pipe.constData(), O_RDWR | O_NONBLOCK);
        QVERIFY(keptFd >= 0);
        FileChangeWaiter waiter;
        WaitingLoop loop(control, waiter, path);
        control.start(&loop, [&loop]() { loop.run(); });
        QTRY_VERIFY_WITH_TIMEOUT(loop.watching, 30000);

        QVERIFY(QDir(sub).removeRecursively());
        QVERIFY(QDir().mkpath(sub));
        QTRY_COMPARE_WITH_TIMEOUT(loop.result.load(), 1, 30000);
        control.stopAndWait();
        QVERIFY(!waiter.wait(control, path, noTime));
        QVERIFY(waiter.isWatching());
        replace(path, "Result=1\n");
        QVERIFY(waiter.wait(control, path, noTime));
        ::close(keptFd);
    }
};

// Provides a main() with a QCoreApplication, so no display is needed. The moc include after it is
// required because the Q_OBJECT classes are defined in a .cpp file.
QTEST_GUILESS_MAIN(TestFileChangeWaiter)
#include "tst_filechangewaiter.moc"

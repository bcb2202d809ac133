#include "interprocesslock.h"
#include "threadactivity.h"

#include <QtTest>

#include <csignal>
#include <cstdio>
#include <iostream>
#include <string>
#include <sys/syscall.h>

namespace
{

// Child mode: takes the lock, says so and keeps it until told or killed.
int holdLock(const QString& path)
{
    InterProcessLock lock(path);
    if (!lock.acquire())
        return 2;
    std::printf("held\n");
    std::fflush(stdout);
    std::string line;
    std::getline(std::cin, line);
    return lock.release() ? 0 : 3;
}

} // namespace

class TestInterProcessLock : public QObject
{
    Q_OBJECT

    QTemporaryDir dir;

    QString lockPath() const { return dir.filePath(QStringLiteral("toskal-lock-test")); }

    // Whether a process of its own could take the lock, tried from a thread
    // so that a blocked attempt does not stop the test.
    struct Attempt {
        InterProcessLock lock;
        QThread* thread = nullptr;
        std::atomic<bool> acquired{false};
        std::atomic<int> threadId{0};
        explicit Attempt(const QString& path)
            : lock(path)
        {
            thread = QThread::create([this] {
                threadId = ThreadActivity::currentThreadId();
                acquired = lock.acquire();
            });
            thread->start();
        }
        // Waiting in the system for the lock: it got as far as it could.
        bool isBlocked() const { return threadId != 0 && ThreadActivity::blockedIn(threadId) == SYS_flock; }
        ~Attempt()
        {
            thread->wait();
            delete thread;
        }
    };

    static void startHolder(QProcess& holder, const QString& path)
    {
        holder.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        holder.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--hold"), path});
        QVERIFY(holder.waitForReadyRead(30000));
        QCOMPARE(holder.readLine().trimmed(), QByteArray("held"));
    }

private slots:
    // Another process's lock keeps this one waiting until the holder lets go,
    // or until it dies without letting go: the system drops a dead holder's
    // lock, and the file stays for the next user.
    void holderReleasesOrDies_data()
    {
        QTest::addColumn<bool>("killed");
        QTest::newRow("released") << false;
        QTest::newRow("killed") << true;
    }

    void holderReleasesOrDies()
    {
        QFETCH(bool, killed);
        QProcess holder;
        startHolder(holder, lockPath());

        Attempt attempt(lockPath());
        QTRY_VERIFY_WITH_TIMEOUT(attempt.isBlocked() || attempt.acquired, 30000);
        QVERIFY(!attempt.acquired);

        if (killed)
            holder.kill();
        else
            holder.write("release\n");
        QTRY_VERIFY_WITH_TIMEOUT(attempt.acquired, 30000);
        QTRY_COMPARE_WITH_TIMEOUT(holder.state(), QProcess::NotRunning, 30000);
        if (!killed)
            QCOMPARE(holder.exitCode(), 0);
        QVERIFY(attempt.lock.release());
        QVERIFY(QFileInfo(lockPath()).isFile());
        QCOMPARE(QFileInfo(lockPath()).permissions() & (QFile::ReadGroup | QFile::ReadOther), 0);
    }

    // Trying does not wait: held by another process (alive), the lock is
    // refused at once; once that process is gone, it is taken.
    void tryingNeverWaits_data()
    {
        QTest::addColumn<bool>("killed");
        QTest::newRow("holder lets go") << false;
        QTest::newRow("holder killed") << true;
    }

    void tryingNeverWaits()
    {
        QFETCH(bool, killed);
        QProcess holder;
        startHolder(holder, lockPath());
        InterProcessLock lock(lockPath());
        QCOMPARE(lock.tryAcquire(), InterProcessLock::Attempt::HeldElsewhere);
        QCOMPARE(lock.tryAcquire(), InterProcessLock::Attempt::HeldElsewhere);
        if (killed)
            holder.kill();
        else
            holder.write("release\n");
        QTRY_COMPARE_WITH_TIMEOUT(lock.tryAcquire(), InterProcessLock::Attempt::Taken, 30000);
        // Another object of this process is refused as well: the lock
        // belongs to the open file, not to the process.
        InterProcessLock other(lockPath());
        QCOMPARE(other.tryAcquire(), InterProcessLock::Attempt::HeldElsewhere);
        QVERIFY(lock.release());
        QCOMPARE(other.tryAcquire(), InterProcessLock::Attempt::Taken);
        QVERIFY(other.release());
        holder.waitForFinished(30000);
    }

    // A link put where the lock file belongs is not followed: no file is
    // created or locked through it.
    void linkInPlaceOfTheFileIsRefused()
    {
        const QString target = dir.filePath(QStringLiteral("elsewhere"));
        const QString link = dir.filePath(QStringLiteral("linked-lock"));
        QVERIFY(QFile::link(target, link));
        InterProcessLock lock(link);
        QVERIFY(!lock.acquire());
        QCOMPARE(lock.tryAcquire(), InterProcessLock::Attempt::Failed);
        QVERIFY(!QFile::exists(target));
        QVERIFY(!lock.release());
    }
};

int main(int argc, char** argv)
{
    if (argc == 3 && qstrcmp(argv[1], "--hold") == 0)
        return holdLock(QString::fromLocal8Bit(argv[2]));
    QCoreApplication app(argc, argv);
    TestInterProcessLock test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_interprocesslock.moc"

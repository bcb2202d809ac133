#include "filereadcounter.h"
#include "globalsettings.h"
#include "logcapture.h"
#include "statuslistener.h"
#include "testwaits.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QtTest>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <mutex>

// The codes a listener notified, recorded on the polling thread that emits
// them and read by the test's thread.
class NotificationRecorder
{
public:
    explicit NotificationRecorder(StatusListener* listener)
    {
        connection = QObject::connect(
            listener, &StatusListener::statusChanged, listener,
            [this](int code) {
                std::lock_guard<std::mutex> lock(mutex);
                codes.append(code);
            },
            Qt::DirectConnection);
    }
    ~NotificationRecorder() { QObject::disconnect(connection); }

    QList<int> all() const
    {
        std::lock_guard<std::mutex> lock(mutex);
        return codes;
    }
    int size() const { return all().size(); }
    bool isEmpty() const { return all().isEmpty(); }

private:
    QMetaObject::Connection connection;
    mutable std::mutex mutex;
    QList<int> codes;
};

class TestStatusListener : public QObject
{
    Q_OBJECT

private:
    QString statusPath;
    std::unique_ptr<LogCapture> log;
    std::unique_ptr<FileReadCounter> reads;
    StatusListener* listener = nullptr;
    std::unique_ptr<NotificationRecorder> notified;

    void writeStatusFile(const QByteArray& content)
    {
        if (!reads) { // the folder is made now
            QVERIFY(QDir().mkpath(QFileInfo(statusPath).absolutePath()));
            reads = std::make_unique<FileReadCounter>(statusPath);
            QVERIFY(reads->isValid());
        }
        readsBeforeWrite = reads->count();
        QSaveFile file(statusPath);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
        QVERIFY(file.commit());
    }

    // The file as last written has been read whole. Polling, that takes two
    // reads since the write (the first may have begun before it); told by
    // the kernel, the listener reads once, at once, after the change (so the
    // count is taken before the write), and its next read is the slow safety
    // check.
    int readsBeforeWrite = 0;
    void waitForTwoReads()
    {
        QFETCH_GLOBAL(bool, pollOnly);
        // Looked at every 10 ms, where QTRY_* looks every 50 ms: as often as
        // the suite's polls come.
        QVERIFY(
            QTest::qWaitFor([&] { return reads->count() >= readsBeforeWrite + (pollOnly ? 2 : 1); }, 30000));
    }

    QList<int> codesNotified() const { return notified->all(); }

    // What was logged since the listener was made, but for the missing file,
    // which depends on how soon the file came.
    QStringList linesLogged() const
    {
        QStringList lines = log->lines();
        lines.erase(std::remove_if(lines.begin(), lines.end(),
                                   [](const QString& line) {
                                       return line.startsWith(QLatin1String("Could not open the file! "));
                                   }),
                    lines.end());
        return lines;
    }

    // Threads of jobs started through the worker thread dispatch carry the
    // name "QThread"; in this suite only polling loops are such jobs, besides
    // the test framework's own watchdog, counted before any listener exists.
    int otherThreads = 0;
    int pollingThreads() const
    {
        int count = 0;
        const QDir tasks(QStringLiteral("/proc/self/task"));
        for (const QString& task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            QFile name(tasks.filePath(task + QStringLiteral("/comm")));
            if (name.open(QIODevice::ReadOnly) && name.readAll().trimmed() == "QThread")
                ++count;
        }
        return count - otherThreads;
    }

private slots:
    void initTestCase()
    {
        otherThreads = pollingThreads();
        // What is tested here is what a poll finds, not the 300 ms between
        // two: the suite polls ten times as often.
        TestWaits::setForTests("status-poll", 30);
        statusPath = QString::fromStdString(GS::instance()->penSettingsPath);
        log = std::make_unique<LogCapture>();
    }

    // Every test runs with each way the listener may learn of a change: told
    // by the folder and polling, polling alone, and polling alone until the
    // folder exists.
    void initTestCase_data()
    {
        QTest::addColumn<bool>("pollOnly");
        QTest::addColumn<bool>("folderLater");

        QTest::newRow("change notification") << false << false;
        QTest::newRow("polling only") << true << false;
        QTest::newRow("folder made after the start") << false << true;
    }

    void init()
    {
        QFETCH_GLOBAL(bool, pollOnly);
        QFETCH_GLOBAL(bool, folderLater);
        const QString folder = QFileInfo(statusPath).absolutePath();
        reads.reset();
        if (folderLater) {
            QVERIFY(QDir(folder).removeRecursively());
        } else {
            writeStatusFile("Result=5\n"); // left behind by an earlier engine
        }
        log->clear();
        if (pollOnly)
            qputenv("TOSKAL_STATUS_POLL_ONLY", "1");
        listener = StatusListener::instance();
        qunsetenv("TOSKAL_STATUS_POLL_ONLY");
        notified = std::make_unique<NotificationRecorder>(listener);
        QVERIFY(!QFile::exists(statusPath));
        QCOMPARE(listener->currentStatus(), -99);
    }

    void cleanup()
    {
        notified.reset();
        delete listener;
        listener = nullptr;
    }

    // Each content is written in turn and read by at least one poll.
    void notifications_data()
    {
        QTest::addColumn<QByteArrayList>("contents");
        QTest::addColumn<QList<int>>("expected");

        QTest::newRow("one code") << QByteArrayList{"Result=0\n"} << QList<int>{0};
        QTest::newRow("unchanged code")
            << QByteArrayList{"Result=0\n", "Result=0\n", "Result=0\nmore\n"} << QList<int>{0};
        QTest::newRow("every change")
            << QByteArrayList{"Result=1\n", "Result=0\n", "Result=-1\n", "Result=0\n"}
            << QList<int>{1, 0, -1, 0};
        QTest::newRow("nothing known yet") << QByteArrayList{"Result=-99\n"} << QList<int>{};
        QTest::newRow("bare number, no line end") << QByteArrayList{"-14"} << QList<int>{-14};
        QTest::newRow("carriage return, more lines")
            << QByteArrayList{"Result=-6\r\nResult=3\r\n"} << QList<int>{-6};
        QTest::newRow("unreadable first lines are passed over")
            << QByteArrayList{"Result=12abc\n", "",
                              "\nResult=4\n",   "Result=\n",
                              "Result= 7x\n",   "Result=99999999999\n",
                              "Result=-2\n",    "garbage\n"}
            << QList<int>{-2};
        QTest::newRow("every Result= is removed") << QByteArrayList{"Result=Result=8\n"} << QList<int>{8};
        // A first line holds up to 4 KiB; a longer one does not convert.
        QTest::newRow("first line longer than 4 KiB is passed over")
            << QByteArrayList{"Result=" + QByteArray(4096 - 8, '0') + "66\n",
                              "Result=" + QByteArray(4096 - 8, '0') + "5\nResult=3\n"}
            << QList<int>{5};
    }

    void notifications()
    {
        QFETCH(QByteArrayList, contents);
        QFETCH(QList<int>, expected);
        for (const QByteArray& content : contents) {
            writeStatusFile(content);
            waitForTwoReads();
        }
        QTRY_COMPARE_WITH_TIMEOUT(codesNotified(), expected, 30000);
        QCOMPARE(listener->currentStatus(), expected.isEmpty() ? -99 : expected.last());
        // The worker thread's lines, the loop's, one for each notification,
        // which quotes the line as read (leading zeros included).
        const QStringList lines{QStringLiteral("Do work"), QStringLiteral("Thread run"),
                                QStringLiteral("start reading status file")};
        const QStringList logged = linesLogged();
        QCOMPARE(logged.mid(0, lines.size()), lines);
        QCOMPARE(logged.size(), lines.size() + expected.size());
        for (int i = 0; i < expected.size(); ++i) {
            const QString line = logged.at(lines.size() + i);
            const QString prefix = QStringLiteral("statuslistener \"");
            QVERIFY2(line.startsWith(prefix) && line.endsWith(QLatin1Char('"')), qPrintable(line));
            QCOMPARE(line.mid(prefix.size(), line.size() - prefix.size() - 1).toInt(), expected.at(i));
        }
    }

    void missingFile()
    {
        QTRY_VERIFY_WITH_TIMEOUT(log->count(QStringLiteral("Could not open the file!")) >= 2, 30000);
        const int at = log->indexOf(QStringLiteral("Could not open the file!"));
        QVERIFY(log->lines().at(at).contains(statusPath));
        QCOMPARE(log->count(QStringLiteral("start reading status file")), 1);
        QVERIFY(notified->isEmpty());
        QCOMPARE(listener->currentStatus(), -99);
    }

    // What the supervisor does after the engine has ended: -10 at once unless
    // the engine was not connected, the old file gone, and the new engine's
    // first code compared with that.
    void resetWithProblem_data()
    {
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<QByteArray>("after");
        QTest::addColumn<QList<int>>("expected");

        QTest::newRow("ready, ready again")
            << QByteArray("Result=0\n") << QByteArray("Result=0\n") << QList<int>{0, -10, 0};
        QTest::newRow("not calibrated")
            << QByteArray("Result=-6\n") << QByteArray("Result=-6\n") << QList<int>{-6, -10, -6};
        QTest::newRow("not connected, still not")
            << QByteArray("Result=-1\n") << QByteArray("Result=-1\n") << QList<int>{-1};
        QTest::newRow("not connected, then ready")
            << QByteArray("Result=-1\n") << QByteArray("Result=0\n") << QList<int>{-1, 0};
        QTest::newRow("nothing known yet") << QByteArray() << QByteArray("Result=1\n") << QList<int>{-10, 1};
    }

    void resetWithProblem()
    {
        QFETCH(QByteArray, before);
        QFETCH(QByteArray, after);
        QFETCH(QList<int>, expected);
        if (!before.isEmpty()) {
            writeStatusFile(before);
            waitForTwoReads();
            QTRY_COMPARE_WITH_TIMEOUT(notified->size(), 1, 30000);
        }
        const int notifiedBefore = notified->size();
        const int status = listener->currentStatus();

        listener->resetWithProblem();
        // -10 is handed out before the call returns, on the caller's thread.
        QCOMPARE(notified->size(), notifiedBefore + (status == -1 ? 0 : 1));
        QCOMPARE(listener->currentStatus(), status == -1 ? -1 : -10);
        QVERIFY(!QFile::exists(statusPath));
        QVERIFY(log->contains(QStringLiteral("toskal-main crashed, notifying Ui status: ")));

        writeStatusFile(after);
        waitForTwoReads();
        QTRY_COMPARE_WITH_TIMEOUT(codesNotified(), expected, 30000);
    }

    // Each reset waits for the loop the previous one started; in the end one
    // loop polls, on one thread.
    void resetsInARowLeaveOneLoop()
    {
        QTRY_COMPARE_WITH_TIMEOUT(log->count(QStringLiteral("start reading status file")), 1, 30000);
        QTRY_COMPARE_WITH_TIMEOUT(pollingThreads(), 1, 30000);

        listener->resetWithProblem();
        listener->resetWithProblem();
        QCOMPARE(codesNotified(), (QList<int>{-10, -10}));
        QTRY_COMPARE_WITH_TIMEOUT(log->count(QStringLiteral("start reading status file")), 3, 30000);
        QTRY_COMPARE_WITH_TIMEOUT(pollingThreads(), 1, 30000);

        writeStatusFile("Result=0\n");
        waitForTwoReads();
        QTRY_COMPARE_WITH_TIMEOUT(codesNotified(), (QList<int>{-10, -10, 0}), 30000);
        QCOMPARE(pollingThreads(), 1);
    }

    // Restart Engine: the dead engine's file and code are forgotten without a
    // notification, so the new engine's first code is notified even when it
    // equals the last one.
    void resetForNewEngine_data()
    {
        QTest::addColumn<QByteArray>("code");
        QTest::newRow("not connected again") << QByteArray("Result=-1\n");
        QTest::newRow("ready again") << QByteArray("Result=0\n");
    }
    void resetForNewEngine()
    {
        QFETCH(QByteArray, code);
        writeStatusFile(code);
        waitForTwoReads();
        QTRY_COMPARE_WITH_TIMEOUT(notified->size(), 1, 30000);
        const int value = listener->currentStatus();

        listener->resetForNewEngine();
        QCOMPARE(notified->size(), 1);
        QCOMPARE(listener->currentStatus(), -99);
        QVERIFY(!QFile::exists(statusPath));

        writeStatusFile(code);
        waitForTwoReads();
        QTRY_COMPARE_WITH_TIMEOUT(codesNotified(), (QList<int>{value, value}), 30000);
        QTRY_COMPARE_WITH_TIMEOUT(pollingThreads(), 1, 30000);
    }

    // A write the kernel never tells (through a memory mapping whose file
    // was closed before) is still read: by the poll, or where the listener
    // waits for the kernel's word, by its slow safety check.
    void untoldWriteIsRead()
    {
        writeStatusFile("Result=0\n");
        QTRY_COMPARE_WITH_TIMEOUT(codesNotified(), QList<int>{0}, 30000);
        waitForTwoReads();
        const int fd = ::open(QFile::encodeName(statusPath).constData(), O_RDWR);
        QVERIFY(fd >= 0);
        void* mapped = ::mmap(nullptr, 9, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
        ::close(fd);
        QVERIFY(mapped != MAP_FAILED);
        static_cast<char*>(mapped)[7] = '3';
        QTRY_COMPARE_WITH_TIMEOUT(codesNotified(), (QList<int>{0, 3}), 30000);
        ::munmap(mapped, 9);
    }

    // The working folder removed and made again while the engine keeps a
    // file in it open: the new folder's status is read, and so are later ones.
    void folderReplacedWhileAFileInItIsOpen()
    {
        writeStatusFile("Result=0\n");
        QTRY_COMPARE_WITH_TIMEOUT(codesNotified(), QList<int>{0}, 30000);
        const QString folder = QFileInfo(statusPath).absolutePath();
        const QByteArray pipe = QFile::encodeName(folder + QStringLiteral("/fifo1"));
        QCOMPARE(::mkfifo(pipe.constData(), 0600), 0);
        const int keptFd = ::open(pipe.constData(), O_RDWR | O_NONBLOCK);
        QVERIFY(keptFd >= 0);
        reads.reset();
        QVERIFY(QDir(folder).removeRecursively());

        writeStatusFile("Result=-6\n");
        QTRY_COMPARE_WITH_TIMEOUT(codesNotified(), (QList<int>{0, -6}), 30000);
        waitForTwoReads();
        writeStatusFile("Result=0\n");
        QTRY_COMPARE_WITH_TIMEOUT(codesNotified(), (QList<int>{0, -6, 0}), 30000);
        ::close(keptFd);
    }

    // A pipe or a folder in the file's place is never opened for reading:
    // the poll goes on as for a missing file, and why is said once per
    // change.
    void notAFileCountsAsMissing()
    {
        QVERIFY(QDir().mkpath(QFileInfo(statusPath).absolutePath()));
        QCOMPARE(::mkfifo(QFile::encodeName(statusPath).constData(), 0600), 0);
        QTRY_VERIFY_WITH_TIMEOUT(log->count(QStringLiteral("Could not open the file!")) >= 3, 30000);
        QCOMPARE(log->count(QStringLiteral("cannot be read: not a regular file: a pipe")), 1);
        QVERIFY(QFile::remove(statusPath));
        QVERIFY(QDir().mkdir(statusPath));
        QTRY_COMPARE_WITH_TIMEOUT(log->count(QStringLiteral("cannot be read: not a regular file: a folder")),
                                  1, 30000);
        const int said = log->count(QStringLiteral("Could not open the file!"));
        QTRY_VERIFY_WITH_TIMEOUT(log->count(QStringLiteral("Could not open the file!")) >= said + 2, 30000);
        QCOMPARE(log->count(QStringLiteral("cannot be read:")), 2);
        QVERIFY(QDir().rmdir(statusPath));

        writeStatusFile("Result=0\n");
        QTRY_COMPARE_WITH_TIMEOUT(codesNotified(), QList<int>{0}, 30000);
    }
};

QTEST_GUILESS_MAIN(TestStatusListener)
#include "tst_statuslistener.moc"

/*
 * Runs the listener's polling thread against a real shared-memory segment holding one 32-bit
 * state, and judges it by its log lines, its signals and the end of its thread. A test calls
 * listen() to make the listener and find its thread, and publishes states before or after that.
 * The signal counter and the thread id are overwritten by each listen(), so they describe only the
 * latest listener. verifyLoopEnded() is called once something should have stopped the loop, and
 * makes the counts final.
 */
#include "logcapture.h"
#include "testwaits.h"
#include "threadactivity.h"
#include "updaterstatelistener.h"

#include <QRegularExpression>
#include <QSharedMemory>
#include <QtTest>

#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>

// The watcher against a real shared-memory segment that the test publishes
// the way the updater does.
class TestUpdaterStateListener : public QObject
{
    Q_OBJECT

private:
    // Counts signals since the last listen(). With the test object as context, an emission from
    // the polling thread is queued to the test's thread, so a plain int needs no lock.
    int updates = 0;

    static bool publish(QSharedMemory& segment, std::int32_t state)
    {
        // The first call creates the segment and later ones overwrite it. The segment stays
        // attached as long as the caller's object lives, so that object must outlast the looks
        // meant to see it.
        if (!segment.isAttached() && !segment.create(sizeof state))
            return false;
        // The lock keeps a reader that also takes it from seeing a half-written state.
        segment.lock();
        std::memcpy(segment.data(), &state, sizeof state);
        segment.unlock();
        return true;
    }

    // The polling thread of the listener made last.
    int loopThread = 0;

    std::unique_ptr<UpdaterStateListener> listen(const QString& key)
    {
        updates = 0;
        // Must be taken before the listener is made, because the new thread is found by comparison
        // with this list.
        const QList<int> threadsBefore = ThreadActivity::threadsNamed("QThread");
        auto listener = std::make_unique<UpdaterStateListener>(key);
        // A signal emitted before this line is not counted, so the tests wait for counts that
        // later looks can still reach.
        connect(listener.get(), &UpdaterStateListener::updateInProcess, this, [this] { ++updates; });
        loopThread = ThreadActivity::startedThread(threadsBefore);
        return listener;
    }

    // The loop has ended when its thread has: no line of it can come after.
    void verifyLoopEnded()
    {
        // Without an id the next check would pass at once and prove nothing. After the thread has
        // gone, processEvents() delivers the signals it left queued.
        QVERIFY(loopThread != 0);
        QTRY_VERIFY_WITH_TIMEOUT(!ThreadActivity::threadsNamed("QThread").contains(loopThread), 15000);
        QCoreApplication::processEvents();
    }

private slots:
    void initTestCase()
    {
        // What the listener does at its looks is tested here, not their
        // period of 1 s.
        TestWaits::setForTests("updater-watch", 50);
    }

    // The watcher's lines, which the family's scripts and people read in the
    // log: for each state the updater publishes, the lines of the first
    // look at it, word for word.
    void linesForEachState_data()
    {
        QTest::addColumn<int>("state");
        QTest::addColumn<QStringList>("lines");
        // The trailing space belongs to the compared text.
        const QString announced = QStringLiteral("update listener ");
        const QString running = QStringLiteral("updater is running now");
        QTest::newRow("nothing to report") << 0 << QStringList{announced, running};
        QTest::newRow("update in progress")
            << 1 << QStringList{announced, running, QStringLiteral("update is in progress")};
        QTest::newRow("updater busy")
            << 2 << QStringList{announced, running, QStringLiteral("wait updater is doing something")};
        QTest::newRow("updater quit")
            << -1
            << QStringList{announced, running,
                           QStringLiteral("updater has quit or will not need toskal to quit")};
        // The lowest int is never published: it tells linesForEachState() to create no segment at
        // all. The quoted reason is a placeholder that the test puts in place of the real one.
        QTest::newRow("no updater")
            << int(std::numeric_limits<int>::min())
            << QStringList{announced, QStringLiteral("updater is not running key:  \"toskal-updater-lines\"  "
                                                     "error:  \"<the toolkit's reason>\"")};
    }

    void linesForEachState()
    {
        QFETCH(int, state);
        QFETCH(QStringList, lines);
        const QString key = QStringLiteral("toskal-updater-lines");
        QSharedMemory updater(key);
        // Published before listen(), so that the first look already finds the state. The log
        // capture also starts before it, or the announcement would be lost.
        if (state != std::numeric_limits<int>::min())
            QVERIFY(publish(updater, state));
        LogCapture log;
        auto listener = listen(key);
        // The watcher's own lines, without those of the thread it runs on.
        const auto watcherLines = [&log] {
            QStringList own;
            for (const QString& line : log.lines()) {
                // The prefix "update" also covers the lines that begin with "updater".
                if (line.startsWith(QLatin1String("update")) ||
                    line.startsWith(QLatin1String("wait updater")))
                    own << line;
            }
            return own;
        };
        // The loop may have looked again by now and logged more. For state 0 two lines are
        // expected, so a repeated "updater is running now" in third place is cut off by mid().
        QTRY_VERIFY_WITH_TIMEOUT(watcherLines().size() >= lines.size(), 15000);
        QStringList logged = watcherLines().mid(0, lines.size());
        // The reason is the toolkit's own wording; only its place is ours.
        logged.replaceInStrings(QRegularExpression(QStringLiteral("(  error:  \").+(\")$")),
                                QStringLiteral("\\1<the toolkit's reason>\\2"));
        QVERIFY2(logged == lines,
                 qPrintable(QLatin1Char('[') + logged.join(QStringLiteral("]\n[")) + QLatin1Char(']')));
    }

    void followsTheUpdaterUntilItQuits()
    {
        // Each test has its own key, so that it does not meet the segment of another.
        const QString key = QStringLiteral("toskal-updater-state");
        LogCapture log;
        auto listener = listen(key);
        QCOMPARE(log.count(QStringLiteral("update listener")), 1);

        // No segment yet: one line per look, and it keeps waiting.
        QTRY_VERIFY_WITH_TIMEOUT(log.count(QStringLiteral("updater is not running key: ")) >= 2, 15000);
        const QString notRunning =
            log.lines().at(log.indexOf(QStringLiteral("updater is not running key: ")));
        QVERIFY2(notRunning.contains(key) && notRunning.contains(QLatin1String(" error: ")),
                 qPrintable(notRunning));

        QSharedMemory updater(key);
        QVERIFY(publish(updater, 0));
        // Two such lines mean that at least one look at state 0 is complete, so a signal wrongly
        // sent for it would have had its chance.
        QTRY_VERIFY_WITH_TIMEOUT(log.count(QStringLiteral("updater is running now")) >= 2, 15000);
        QCOMPARE(updates, 0);

        QVERIFY(publish(updater, 1));
        // The signal repeats at each look while the state stays 1, so three signals take three
        // looks.
        QTRY_VERIFY_WITH_TIMEOUT(updates >= 3, 15000);
        QVERIFY(log.count(QStringLiteral("update is in progress")) >= 3);

        QVERIFY(publish(updater, 2));
        QTRY_VERIFY_WITH_TIMEOUT(log.contains(QStringLiteral("wait updater is doing something")), 15000);
        // A signal from the last look at state 1 may still be queued when this is read, which is
        // why the final check allows one more.
        const int updatesBeforeWait = updates;

        QVERIFY(publish(updater, -1));
        QTRY_COMPARE_WITH_TIMEOUT(
            log.count(QStringLiteral("updater has quit or will not need toskal to quit")), 1, 15000);
        // Counting again after the thread's end shows that the quit line was not repeated.
        verifyLoopEnded();
        QCOMPARE(log.count(QStringLiteral("updater has quit or will not need toskal to quit")), 1);
        QVERIFY(updates <= updatesBeforeWait + 1);
    }

    void stopsWhenTheSegmentGoesAfterItWasSeen()
    {
        const QString key = QStringLiteral("toskal-updater-gone");
        LogCapture log;
        auto listener = listen(key);
        {
            // The block's end detaches the updater, which makes the segment go. Clearing the log
            // while it still exists drops the "not running" lines from before it was published, so
            // the single line counted below comes from its loss. Unlike a segment not yet seen, a
            // lost one ends the loop.
            QSharedMemory updater(key);
            QVERIFY(publish(updater, 1));
            QTRY_VERIFY_WITH_TIMEOUT(updates >= 1, 15000);
            log.clear();
        }
        QTRY_COMPARE_WITH_TIMEOUT(log.count(QStringLiteral("updater is not running key: ")), 1, 15000);
        verifyLoopEnded();
        QCOMPARE(log.count(QStringLiteral("updater is not running key: ")), 1);
    }

    void destructionEndsTheLoop()
    {
        LogCapture log;
        // Nothing is published under this key, so the loop would go on waiting and only the
        // destruction can end it.
        auto listener = listen(QStringLiteral("toskal-updater-never"));
        // One logged look shows that the loop is running before the listener is destroyed. The
        // thread id is kept in the test, so the check works without the listener.
        QTRY_VERIFY_WITH_TIMEOUT(log.count(QStringLiteral("updater is not running key: ")) >= 1, 15000);
        listener.reset();
        verifyLoopEnded();
    }
};

QTEST_MAIN(TestUpdaterStateListener)
#include "tst_updaterstatelistener.moc"

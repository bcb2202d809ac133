#include "logcapture.h"
#include "pendingsaves.h"

#include <QtTest>

#include <atomic>
#include <memory>

namespace
{

const int waitMs = 30000;

// Runs as a save would until it is withdrawn or released.
struct Gate {
    std::atomic<bool> released{false};
    std::atomic<int> started{0};
};

PendingSaves::Work heldSave(const std::shared_ptr<Gate>& gate, bool placesItsFile = false)
{
    return [gate, placesItsFile](SaveTicket* ticket) {
        ++gate->started;
        if (placesItsFile && !ticket->beginPlacing())
            return SaveTicket::withdrawnReason();
        while (!gate->released.load() && (placesItsFile || !ticket->isWithdrawn()))
            QThread::msleep(1);
        return !placesItsFile && ticket->isWithdrawn() ? SaveTicket::withdrawnReason() : QString();
    };
}

} // namespace

// The diagnostics saves at the application's quit: each caller is told
// once how the save ended, within the quit's bound, and nothing starts once
// the end has begun.
class TestPendingSaves : public QObject
{
    Q_OBJECT

private slots:
    // Saves that end within the bound are answered with their own result,
    // and the quit goes on as soon as the last has ended.
    void endWaitsForSavesUnderWay()
    {
        PendingSaves saves(2);
        auto gate = std::make_shared<Gate>();
        QStringList answers;
        for (int i = 0; i < 3; ++i)
            saves.start(heldSave(gate), [&answers](const QString& problem) { answers.append(problem); });
        QTRY_COMPARE_WITH_TIMEOUT(gate->started.load(), 2, waitMs);
        bool ended = false;
        saves.end([&ended] { ended = true; }, 600000);
        QVERIFY(!ended);
        gate->released = true;
        QTRY_VERIFY_WITH_TIMEOUT(ended, waitMs);
        QCOMPARE(answers, (QStringList{QString(), QString(), QString()}));
        QCOMPARE(gate->started.load(), 3);
    }

    // Past the bound, the saves under way are withdrawn and those still
    // waiting never start; every caller hears why, once.
    void savesPastTheBoundAreWithdrawn()
    {
        PendingSaves saves(2);
        auto gate = std::make_shared<Gate>();
        QStringList answers;
        for (int i = 0; i < 6; ++i)
            saves.start(heldSave(gate), [&answers](const QString& problem) { answers.append(problem); });
        QTRY_COMPARE_WITH_TIMEOUT(gate->started.load(), 2, waitMs);
        bool ended = false;
        saves.end([&ended] { ended = true; }, 50);
        QTRY_VERIFY_WITH_TIMEOUT(ended, waitMs);
        QStringList withdrawn;
        for (int i = 0; i < 6; ++i)
            withdrawn.append(SaveTicket::withdrawnReason());
        QCOMPARE(answers, withdrawn);
        QCOMPARE(gate->started.load(), 2);
        QCOMPARE(saves.count(), 0);
        // Their own ends, after the answers, are not told again.
        QCoreApplication::processEvents();
        QCOMPARE(answers.size(), 6);
    }

    // A save putting its file in place cannot be withdrawn: its caller is
    // told what it did.
    void placingSaveAnswersForItself()
    {
        PendingSaves saves(1);
        auto gate = std::make_shared<Gate>();
        QStringList answers;
        saves.start(heldSave(gate, true), [&answers](const QString& problem) { answers.append(problem); });
        QTRY_COMPARE_WITH_TIMEOUT(gate->started.load(), 1, waitMs);
        bool ended = false;
        LogCapture log;
        saves.end([&ended] { ended = true; }, 20);
        QTRY_VERIFY_WITH_TIMEOUT(log.contains(QStringLiteral("saves putting their files in place")), waitMs);
        QCOMPARE(saves.count(), 1);
        QVERIFY(!ended);
        gate->released = true;
        QTRY_VERIFY_WITH_TIMEOUT(ended, waitMs);
        QCOMPARE(answers, QStringList{QString()});
    }

    void nothingStartsOnceEnded()
    {
        PendingSaves saves;
        int ends = 0;
        saves.end([&ends] { ++ends; });
        QCOMPARE(ends, 1);
        bool ran = false;
        QString answer;
        saves.start(
            [&ran](SaveTicket*) {
                ran = true;
                return QString();
            },
            [&answer](const QString& problem) { answer = problem; });
        QCOMPARE(answer, QStringLiteral("Toskal is quitting"));
        QVERIFY(!ran);
        saves.end([&ends] { ++ends; });
        QCOMPARE(ends, 1);
    }
};

QTEST_GUILESS_MAIN(TestPendingSaves)
#include "tst_pendingsaves.moc"

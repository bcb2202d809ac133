/*
 * Plays sequences of engine status numbers to a FailureNotice and compares the texts it answers
 * with, in order, with the expected list. A row of data is one run: its numbers go through the
 * same notice, so the result depends on what that notice has already been told. The rows fix which
 * numbers stay silent, when a repeated failure is told again and the exact wording.
 */
#include "enginestatus.h"
#include "failurenotice.h"

#include <QtTest>

// Which of the engine's reports a hidden start tells the person of, and how
// often: a sequence of reports and the texts told for them, in order.
class TestFailureNotice : public QObject
{
    Q_OBJECT

private slots:
    void toldOncePerFailure_data()
    {
        QTest::addColumn<QList<int>>("reports");
        QTest::addColumn<QStringList>("told");
        const QString recovering = QStringLiteral("The Toskal engine stopped and is being started again.");
        const QString givenUp =
            QStringLiteral("The Toskal engine stopped too often and was given up. Please restart Toskal.");
        const QString notConnected = QStringLiteral("Toskal is not connected. Please connect the USB cable.");
        QTest::newRow("ordinary reports") << QList<int>{-99, 1, 0, -6, -11, -14, 1, 0, 42} << QStringList{};
        // Six -10 in a row give one text; -12 is a different failure, so it is told although
        // nothing recovered in between.
        QTest::newRow("engine crashing at every start")
            << QList<int>{1, -10, -10, -10, -10, -10, -10, -12} << QStringList{recovering, givenUp};
        // Status 1 does not count as a recovery: -10, 1, -10, 1, -10 still gives a single text.
        QTest::newRow("starting up between two ends")
            << QList<int>{-10, 1, -10, 1, -10} << QStringList{recovering};
        // Both 0 and -6 make the next -10 news again, hence three texts for three ends.
        QTest::newRow("engine ran again between two ends")
            << QList<int>{-10, 0, -10, -6, -10} << QStringList{recovering, recovering, recovering};
        QTest::newRow("not connected, then back")
            << QList<int>{1, -1, -1, 0, -1} << QStringList{notConnected, notConnected};
        QTest::newRow("each failure of its own")
            << QList<int>{-2, -3, -4, -13}
            << QStringList{QStringLiteral("Toskal detected a light disturbance."),
                           QStringLiteral("The calibration was aborted."),
                           QStringLiteral("The calibration failed, please try again."),
                           QStringLiteral("The last action failed, please try again.")};
    }

    void toldOncePerFailure()
    {
        QFETCH(QList<int>, reports);
        QFETCH(QStringList, told);
        // Created anew for a row, so nothing told in one row can silence a text in the next.
        FailureNotice notice;
        QStringList said;
        for (int report : reports) {
            const QString text = notice.tell(report);
            if (!text.isEmpty())
                said << text;
        }
        QCOMPARE(said, told);
    }
};

QTEST_GUILESS_MAIN(TestFailureNotice)
#include "tst_failurenotice.moc"

/*
 * Checks LogLines, which holds a limited number of text lines and drops the oldest when more come.
 * Lines are numbered from 0 in the order they arrive and keep their number when older ones go, so
 * firstNumber() rises and a place is given by line number and column. The tests append lines and
 * compare the totals and the text cut out with values worked out by hand or by plain recounting.
 */
#include "loglines.h"

#include <QtTest>

#include <algorithm>
#include <numeric>

class TestLogLines : public QObject
{
    Q_OBJECT
private slots:
    void longestLengthFollowsTheHeldLines();
    void textBetweenTwoPlaces_data();
    void textBetweenTwoPlaces();
    void clearedLinesKeepTheirNumbering();
};

void TestLogLines::longestLengthFollowsTheHeldLines()
{
    // Lengths rising, falling and repeating, through a window of five lines.
    const QList<int> lengths{3, 9, 4, 9, 2, 1, 1, 1, 1, 7, 6, 5, 4, 3, 2, 1, 8, 0, 0, 0, 0, 0};
    const int held = 5;
    LogLines lines(held, 1000);
    for (int i = 0; i < lengths.size(); ++i) {
        lines.append(QString(lengths.at(i), QLatin1Char('x')));
        const int from = std::max(0, i + 1 - held);
        const int longest = *std::max_element(lengths.begin() + from, lengths.begin() + i + 1);
        QCOMPARE(lines.longestLength(), longest);
        QCOMPARE(lines.firstNumber(), qint64(from));
        QCOMPARE(lines.characterCount(),
                 qint64(std::accumulate(lengths.begin() + from, lengths.begin() + i + 1, 0)));
    }
}

void TestLogLines::textBetweenTwoPlaces_data()
{
    QTest::addColumn<qint64>("fromLine");
    QTest::addColumn<int>("fromColumn");
    QTest::addColumn<qint64>("toLine");
    QTest::addColumn<int>("toColumn");
    QTest::addColumn<QString>("text");

    // Held: lines 2 to 4 ("ccc", "ddü", "eee"); 0 and 1 are gone.
    QTest::newRow("within a line") << qint64(3) << 1 << qint64(3) << 3 << QStringLiteral("dü");
    QTest::newRow("across lines") << qint64(2) << 2 << qint64(4) << 1 << QStringLiteral("c\nddü\ne");
    QTest::newRow("a whole line and its line feed")
        << qint64(3) << 0 << qint64(4) << 0 << QStringLiteral("ddü\n");
    QTest::newRow("from a line that is gone") << qint64(0) << 2 << qint64(2) << 1 << QStringLiteral("c");
    QTest::newRow("past the newest line") << qint64(4) << 1 << qint64(9) << 0 << QStringLiteral("ee");
    QTest::newRow("past the end of a line") << qint64(2) << 1 << qint64(2) << 99 << QStringLiteral("cc");
    QTest::newRow("backwards") << qint64(4) << 0 << qint64(3) << 0 << QString();
    QTest::newRow("empty") << qint64(3) << 2 << qint64(3) << 2 << QString();
}

void TestLogLines::textBetweenTwoPlaces()
{
    QFETCH(qint64, fromLine);
    QFETCH(int, fromColumn);
    QFETCH(qint64, toLine);
    QFETCH(int, toColumn);
    QFETCH(QString, text);

    LogLines lines(3, 1000);
    // This one call appends three lines. With the two below that makes five, of which three are
    // held, so the first number is 2.
    lines.append(QStringLiteral("aaa\nbbb\r\nccc"));
    lines.append(QStringLiteral("ddü"));
    lines.append(QStringLiteral("eee"));
    QCOMPARE(lines.firstNumber(), qint64(2));
    QCOMPARE(lines.line(3), QStringLiteral("ddü"));
    QCOMPARE(lines.length(3), 3);
    QCOMPARE(lines.text(fromLine, fromColumn, toLine, toColumn), text);
}

void TestLogLines::clearedLinesKeepTheirNumbering()
{
    LogLines lines(10, 1000);
    lines.append(QStringLiteral("one\ntwo"));
    lines.clear();
    QVERIFY(lines.isEmpty());
    QCOMPARE(lines.characterCount(), qint64(0));
    QCOMPARE(lines.longestLength(), 0);
    lines.append(QStringLiteral("three"));
    QCOMPARE(lines.firstNumber(), qint64(2));
    QCOMPARE(lines.line(2), QStringLiteral("three"));
    QCOMPARE(lines.longestLength(), 5);
}

QTEST_APPLESS_MAIN(TestLogLines)
#include "tst_loglines.moc"

/*
 * Feeds text to an EngineOutputTail in pieces and compares the lines it then holds: how pieces
 * join, which lines are dropped and how the size stays bounded. Each test builds its own tail, so
 * no state carries over between tests or data rows.
 */
#include "engineoutputtail.h"

#include <QtTest>

class TestEngineOutputTail : public QObject
{
    Q_OBJECT

private slots:
    // Pieces as the engine prints them become the lines it meant.
    void lines_data()
    {
        QTest::addColumn<QStringList>("pieces");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("whole lines") << QStringList{"a\n", "b\r\n"} << QStringList{"a", "b"};
        // The newline in the third piece closes "abcd"; "e" has no line end yet but is already
        // listed as the last line.
        QTest::newRow("line in pieces") << QStringList{"ab", "c", "d\n", "e"} << QStringList{"abcd", "e"};
        QTest::newRow("open line continued") << QStringList{"a\n", "b", "c\n"} << QStringList{"a", "bc"};
    }
    void lines()
    {
        QFETCH(QStringList, pieces);
        QFETCH(QStringList, expected);
        EngineOutputTail tail;
        for (const QString& piece : pieces)
            tail.append(piece);
        QCOMPARE(tail.lines(), expected);
    }

    void keepsTheLastFiftyLines()
    {
        EngineOutputTail tail;
        // Numbers 0 to 119 go in; with the newest 50 kept, the first one left is 120 - 50 = 70.
        for (int i = 0; i < 120; ++i)
            tail.append(QString::number(i) + QLatin1Char('\n'));
        QCOMPARE(tail.lines().size(), EngineOutputTail::capacity);
        QCOMPARE(tail.lines().first(), QStringLiteral("70"));
        QCOMPARE(tail.lines().last(), QStringLiteral("119"));
    }

    // An engine that never ends its line (a progress bar drawn with carriage
    // returns, or output without line ends) keeps one line of bounded size:
    // its newest characters, marked as cut.
    void openLineIsCut_data()
    {
        QTest::addColumn<QString>("piece");
        QTest::addColumn<int>("pieces");
        QTest::newRow("pipe-sized pieces") << QString(65536, QLatin1Char('x')) << 200;
        // A bare carriage return must not end a line, or these 100000 pieces would leave more than
        // one open line.
        QTest::newRow("progress bar") << QStringLiteral("\r[#####     ] 50%") << 100000;
    }
    void openLineIsCut()
    {
        QFETCH(QString, piece);
        QFETCH(int, pieces);
        EngineOutputTail tail;
        tail.append(QStringLiteral("before\n"));
        for (int i = 0; i < pieces; ++i)
            tail.append(piece);
        tail.append(QStringLiteral("END\n"));
        QCOMPARE(tail.lines().size(), 2);
        QCOMPARE(tail.lines().first(), QStringLiteral("before"));
        const QString& cut = tail.lines().last();
        // An exact match: the cut mark counts towards the maximum length rather than adding to it.
        QCOMPARE(cut.size(), EngineOutputTail::maximumLineLength);
        QVERIFY(cut.startsWith(EngineOutputTail::cutMark));
        // For the progress bar the last ten characters are "     ] 50%", so the line must end in "
        // ] 50%END".
        QVERIFY(cut.endsWith(piece.right(10) + QStringLiteral("END")));
        QVERIFY(tail.length() <= EngineOutputTail::maximumTotalLength);

        // Text after the line end starts a new line instead of joining the cut one.
        tail.append(QStringLiteral("after\n"));
        QCOMPARE(tail.lines().last(), QStringLiteral("after"));
    }

    // Fifty long lines together stay within the size bound: the oldest go.
    void boundedInSize()
    {
        EngineOutputTail tail;
        const QString longLine(3000, QLatin1Char('y'));
        // Ten lines of 3001 characters and forty of 3002 make 150090 in all, so the size bound has
        // to drop lines before the line count does.
        for (int i = 0; i < EngineOutputTail::capacity; ++i)
            tail.append(QString::number(i) + longLine + QLatin1Char('\n'));
        QVERIFY(tail.length() <= EngineOutputTail::maximumTotalLength);
        QVERIFY(tail.lines().size() < EngineOutputTail::capacity);
        QVERIFY(tail.lines().last().startsWith(QStringLiteral("49")));
        // The reported length must equal the sum over the kept lines, so dropped lines have to be
        // subtracted and line ends not counted.
        int sum = 0;
        for (const QString& line : tail.lines())
            sum += line.size();
        QCOMPARE(tail.length(), sum);

        tail.clear();
        QCOMPARE(tail.length(), 0);
        QVERIFY(tail.lines().isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestEngineOutputTail)
#include "tst_engineoutputtail.moc"

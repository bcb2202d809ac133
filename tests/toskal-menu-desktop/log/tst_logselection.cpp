/*
 * Checks LogSelection, which keeps a selection as places in a LogLines, each a line number and a
 * column. start() selects the unit at the pressed place, extendTo() follows the mouse in that
 * unit, and text() reads the result from the lines. Because places use the lasting line numbers,
 * keepInHeldLines() has to be called after lines were dropped, to move the selection out of those
 * that are gone.
 */
#include "loglines.h"
#include "logselection.h"

#include <QtTest>

using Place = LogSelection::Place;
using Unit = LogSelection::Unit;
// QtTest keeps its data columns as QVariant, so both types must be known to the meta-type system
// before addColumn and QFETCH use them.
Q_DECLARE_METATYPE(Place)
Q_DECLARE_METATYPE(Unit)

namespace
{

const QString threeLines = QStringLiteral("alpha beta_1  gamma\nsecond line\nlast");

LogLines linesOf(const QString& text, int maximumLines = 100)
{
    LogLines lines(maximumLines, 100000);
    lines.append(text);
    return lines;
}

} // namespace

class TestLogSelection : public QObject
{
    Q_OBJECT

private slots:
    // A press (or double or triple click) at one place, then the mouse
    // dragged to another.
    void pressAndDrag_data()
    {
        QTest::addColumn<Unit>("unit");
        QTest::addColumn<Place>("pressed");
        QTest::addColumn<Place>("dragged");
        QTest::addColumn<QString>("expected");

        QTest::newRow("a click selects nothing")
            << Unit::Character << Place{0, 3} << Place{0, 3} << QString();
        QTest::newRow("characters forwards across lines")
            << Unit::Character << Place{0, 6} << Place{1, 6} << QStringLiteral("beta_1  gamma\nsecond");
        QTest::newRow("characters backwards")
            << Unit::Character << Place{1, 6} << Place{1, 0} << QStringLiteral("second");
        QTest::newRow("word with digit and underscore")
            << Unit::Word << Place{0, 8} << Place{0, 8} << QStringLiteral("beta_1");
        // Column 5 lies between the last letter of "alpha" and a blank; the word before it wins.
        QTest::newRow("word at its end")
            << Unit::Word << Place{0, 5} << Place{0, 5} << QStringLiteral("alpha");
        // Columns 12 and 13 are blanks, so place 13 touches no word on either side and a single
        // character is taken.
        QTest::newRow("between two blanks: the one blank")
            << Unit::Word << Place{0, 13} << Place{0, 13} << QStringLiteral(" ");
        QTest::newRow("words forwards keep the first word")
            << Unit::Word << Place{0, 8} << Place{0, 16} << QStringLiteral("beta_1  gamma");
        // The selection runs from column 0 to column 12: the word dragged to is added whole, and
        // the one pressed on stays in although the mouse is now before it.
        QTest::newRow("words backwards keep the first word")
            << Unit::Word << Place{0, 8} << Place{0, 1} << QStringLiteral("alpha beta_1");
        QTest::newRow("a line with its line feed")
            << Unit::Line << Place{1, 3} << Place{1, 3} << QStringLiteral("second line\n");
        QTest::newRow("the last line has none")
            << Unit::Line << Place{2, 0} << Place{2, 0} << QStringLiteral("last");
        QTest::newRow("lines backwards") << Unit::Line << Place{1, 3} << Place{0, 9}
                                         << QStringLiteral("alpha beta_1  gamma\nsecond line\n");
    }

    void pressAndDrag()
    {
        QFETCH(Unit, unit);
        QFETCH(Place, pressed);
        QFETCH(Place, dragged);
        QFETCH(QString, expected);
        const LogLines lines = linesOf(threeLines);
        LogSelection selection;
        selection.start(lines, unit, pressed);
        selection.extendTo(lines, dragged);
        QCOMPARE(selection.text(lines), expected);
        QCOMPARE(selection.isEmpty(), expected.isEmpty());
    }

    // Shift-click goes on from the anchor by characters; select all and
    // Escape; each change says whether anything changed.
    void anchorAllAndNothing()
    {
        const LogLines lines = linesOf(threeLines);
        LogSelection selection;
        QVERIFY(selection.start(lines, Unit::Word, {1, 2}));
        // Columns 2 and 4 are both in "second", so the second press selects the same text and
        // reports no change.
        QVERIFY(!selection.start(lines, Unit::Word, {1, 4}));
        QVERIFY(selection.extendByCharactersTo({2, 2}));
        // The text begins at column 0, where the selected word begins, and not at the pressed
        // column 4; the end is exactly column 2, not the end of a word.
        QCOMPARE(selection.text(lines), QStringLiteral("second line\nla"));

        QVERIFY(selection.selectAll(lines));
        QCOMPARE(selection.text(lines), threeLines);
        QVERIFY(!selection.selectAll(lines));
        QVERIFY(selection.collapse());
        QVERIFY(selection.isEmpty());
        QVERIFY(!selection.collapse());

        LogSelection none;
        // With no lines there is nothing to select, so nothing changes.
        QVERIFY(!none.selectAll(LogLines(10, 1000)));
        QVERIFY(none.isEmpty());
    }

    // Older lines go while text is selected: what went with them is no
    // longer selected.
    void linesGoingUnderTheSelection_data()
    {
        QTest::addColumn<Place>("from");
        QTest::addColumn<Place>("to");
        QTest::addColumn<bool>("lost");
        QTest::addColumn<QString>("expected");

        QTest::newRow("selection in gone lines") << Place{0, 0} << Place{1, 3} << true << QString();
        QTest::newRow("selection from a gone line")
            << Place{0, 2} << Place{2, 2} << true << QStringLiteral("la");
        QTest::newRow("selection in held lines")
            << Place{2, 1} << Place{2, 4} << false << QStringLiteral("ast");
    }

    void linesGoingUnderTheSelection()
    {
        QFETCH(Place, from);
        QFETCH(Place, to);
        QFETCH(bool, lost);
        QFETCH(QString, expected);
        LogLines lines = linesOf(threeLines, 3);
        LogSelection selection;
        selection.start(lines, Unit::Character, from);
        selection.extendTo(lines, to);
        lines.append(QStringLiteral("newest\nnew"));
        QCOMPARE(lines.firstNumber(), qint64(2));

        QCOMPARE(selection.keepInHeldLines(lines), lost);
        QCOMPARE(selection.text(lines), expected);
        // This must hold for an emptied selection too: its place may not stay behind in a line
        // that is gone.
        QVERIFY(!(selection.begin() < Place{lines.firstNumber(), 0}));
    }
};

QTEST_GUILESS_MAIN(TestLogSelection)
#include "tst_logselection.moc"

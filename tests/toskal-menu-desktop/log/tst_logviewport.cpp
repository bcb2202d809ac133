#include "loglines.h"
#include "logviewport.h"

#include <QFontMetricsF>
#include <QKeyEvent>
#include <QWheelEvent>
#include <QtTest>

#include <cmath>

namespace
{

constexpr int lineCount = 100;
constexpr int lineLength = 120;
constexpr qreal padding = LogViewport::padding;

// A hundred long lines numbered from 0 in a view of ten rows, narrower than
// the lines.
struct Fixture {
    LogLines lines{1000, 1000000};
    LogViewport viewport{lines};
    qreal row = 0;

    Fixture()
    {
        for (int i = 0; i < lineCount; ++i)
            lines.append(QString(lineLength, QLatin1Char('x')));
        QFont font(QStringLiteral("monospace"));
        font.setStyleHint(QFont::TypeWriter);
        font.setPixelSize(12);
        viewport.setFont(font);
        row = std::ceil(QFontMetricsF(font).lineSpacing());
        viewport.setSize(QSizeF(300, 10 * row));
        viewport.settle(false);
    }
};

} // namespace

// The view's place over the lines: where it may go, which lines it shows,
// when it follows the newest line, and how the reader's keys, wheel and
// drags move it.
class TestLogViewport : public QObject
{
    Q_OBJECT
private slots:
    void followsTheNewestLineOnlyAtTheBottom();
    void keepsItsLinesInPlace();
    void keysScroll_data();
    void keysScroll();
    void wheelAndDragScroll();
};

void TestLogViewport::followsTheNewestLineOnlyAtTheBottom()
{
    Fixture f;
    LogViewport& view = f.viewport;
    QVERIFY(view.following());
    QCOMPARE(view.y(), view.maximumY());
    QCOMPARE(view.maximumY(), lineCount * f.row + 2 * padding - 10 * f.row);
    QCOMPARE(view.lastLineInView(), qint64(lineCount - 1));

    view.scrollTo(-50, -50);
    QCOMPARE(view.x(), qreal(0));
    QCOMPARE(view.y(), qreal(0));
    QVERIFY(!view.following());
    QCOMPARE(view.firstLineInView(), qint64(0));
    QCOMPARE(view.originOf(3), QPointF(padding, padding + 3 * f.row));

    view.scrollTo(1e9, 1e9);
    QCOMPARE(view.x(), view.maximumX());
    QCOMPARE(view.y(), view.maximumY());
    QVERIFY(view.following());

    view.scrollTo(0, view.maximumY() - 1);
    QVERIFY(!view.following());
    // A new line while reading above the bottom: the place is kept.
    const qreal y = view.y();
    f.lines.append(QStringLiteral("new"));
    view.settle(false);
    QCOMPARE(view.y(), y);
    view.scrollToNewest();
    QVERIFY(view.following());
    QCOMPARE(view.lastLineInView(), qint64(lineCount));
}

void TestLogViewport::keepsItsLinesInPlace()
{
    Fixture f;
    LogViewport& view = f.viewport;
    view.scrollTo(0, 20 * f.row + padding);
    QCOMPARE(view.firstLineInView(), qint64(20));
    QCOMPARE(view.rowAt(0), qreal(20));

    // Older lines go above the text in view: it stays where it is.
    f.lines.setLimits(90, 1000000);
    view.linesDropped(10);
    view.settle(false);
    QCOMPARE(view.firstLineInView(), qint64(20));
    QCOMPARE(view.rowAt(0), qreal(10));

    // Another font: the same line stays at the top, below the padding.
    QFont larger(QStringLiteral("monospace"));
    larger.setStyleHint(QFont::TypeWriter);
    larger.setPixelSize(20);
    view.setFont(larger);
    QVERIFY(view.rowHeight() > f.row);
    QCOMPARE(view.originOf(20).y(), padding);
}

void TestLogViewport::keysScroll_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    // Where the view goes from the middle, in rows down and characters
    // right; 999 for the far end, -999 for the start.
    QTest::addColumn<qreal>("rows");
    QTest::addColumn<qreal>("characters");

    QTest::newRow("line down") << int(Qt::Key_Down) << 0 << qreal(1) << qreal(0);
    QTest::newRow("line up") << int(Qt::Key_Up) << 0 << qreal(-1) << qreal(0);
    QTest::newRow("page down") << int(Qt::Key_PageDown) << 0 << qreal(9) << qreal(0);
    QTest::newRow("page up") << int(Qt::Key_PageUp) << 0 << qreal(-9) << qreal(0);
    QTest::newRow("top") << int(Qt::Key_Home) << int(Qt::ControlModifier) << qreal(-999) << qreal(0);
    QTest::newRow("bottom") << int(Qt::Key_End) << int(Qt::ControlModifier) << qreal(999) << qreal(0);
    QTest::newRow("right") << int(Qt::Key_Right) << 0 << qreal(0) << qreal(4);
    QTest::newRow("left") << int(Qt::Key_Left) << 0 << qreal(0) << qreal(-4);
    QTest::newRow("line start") << int(Qt::Key_Home) << 0 << qreal(0) << qreal(-999);
    QTest::newRow("line end") << int(Qt::Key_End) << 0 << qreal(0) << qreal(999);
}

void TestLogViewport::keysScroll()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(qreal, rows);
    QFETCH(qreal, characters);
    Fixture f;
    LogViewport& view = f.viewport;
    const qreal middleX = 20 * view.characterWidth();
    const qreal middleY = 40 * f.row;
    view.scrollTo(middleX, middleY);

    const QKeyEvent letter(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
    QVERIFY(!view.scrollForKey(&letter));
    QCOMPARE(view.x(), middleX);
    QCOMPARE(view.y(), middleY);

    const QKeyEvent event(QEvent::KeyPress, key, Qt::KeyboardModifiers(modifiers));
    QVERIFY(view.scrollForKey(&event));
    auto expected = [](qreal middle, qreal steps, qreal step, qreal maximum) {
        return steps == 999 ? maximum : steps == -999 ? 0 : middle + steps * step;
    };
    QCOMPARE(view.x(), expected(middleX, characters, view.characterWidth(), view.maximumX()));
    QCOMPARE(view.y(), expected(middleY, rows, f.row, view.maximumY()));
    QCOMPARE(view.following(), rows == 999);
}

void TestLogViewport::wheelAndDragScroll()
{
    Fixture f;
    LogViewport& view = f.viewport;
    view.scrollTo(0, 40 * f.row);

    auto wheel = [&](QPoint pixels, QPoint angle, Qt::KeyboardModifiers modifiers) {
        const QWheelEvent event(QPointF(10, 10), QPointF(10, 10), pixels, angle, Qt::NoButton, modifiers,
                                Qt::NoScrollPhase, false);
        view.scrollForWheel(&event);
    };
    // A notch down: three rows; with Shift: three rows' width to the right.
    wheel(QPoint(), QPoint(0, -120), Qt::NoModifier);
    QCOMPARE(view.y(), 43 * f.row);
    wheel(QPoint(), QPoint(0, -120), Qt::ShiftModifier);
    QCOMPARE(view.x(), 3 * f.row);
    // A touchpad's pixels as they are.
    wheel(QPoint(0, 7), QPoint(0, 120), Qt::NoModifier);
    QCOMPARE(view.y(), 43 * f.row - 7);

    // A drag just past the bottom edge: a row at least; farther, faster.
    view.scrollTo(0, 40 * f.row);
    const qreal height = 10 * f.row;
    view.scrollToward(QPointF(50, height + 1));
    QCOMPARE(view.y(), 41 * f.row);
    view.scrollToward(QPointF(50, height + 5 * f.row));
    QCOMPARE(view.y(), 46 * f.row);
    view.scrollToward(QPointF(50, -2 * f.row));
    QCOMPARE(view.y(), 44 * f.row);
    // Inside the view: still.
    view.scrollToward(QPointF(50, 20));
    QCOMPARE(view.y(), 44 * f.row);
}

QTEST_MAIN(TestLogViewport)
#include "tst_logviewport.moc"

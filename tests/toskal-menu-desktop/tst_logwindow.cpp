/*
 * Builds a LogWindow in each test and reads it back through its QML objects: the root window, and
 * the child called logText whose text is split into lines. Lines go in through appendText, also
 * from other threads, and the checks on them wait with QTRY macros, which keep the event loop
 * running, instead of expecting the text at once. initTestCase has to run first, for the
 * resources.
 */
#include "logwindow.h"

#include <QQuickTextDocument>
#include <QQuickWindow>
#include <QTextDocument>
#include <QtTest>

#include <thread>

class TestLogWindow : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void isAFixedHiddenToolWindow();
    void showsAndHides();
    void keepsLinesInOrderWhileHidden();
    void takesLinesFromTwoThreadsWhole();
    void keepsTheMostRecentLines();

private:
    static QQuickWindow* windowOf(LogWindow& log);
    static QObject* textOf(LogWindow& log);
    static QStringList linesOf(LogWindow& log);
};

// Null when the QML gave no root object, or one that is not a window.
QQuickWindow* TestLogWindow::windowOf(LogWindow& log)
{
    return log.rootObjects().isEmpty() ? nullptr : qobject_cast<QQuickWindow*>(log.rootObjects().first());
}

QObject* TestLogWindow::textOf(LogWindow& log)
{
    QQuickWindow* window = windowOf(log);
    return window ? window->findChild<QObject*>(QStringLiteral("logText")) : nullptr;
}

// A missing text object gives an empty list, whereas an empty text gives one empty line, because
// split() returns at least one part.
QStringList TestLogWindow::linesOf(LogWindow& log)
{
    QObject* text = textOf(log);
    return text ? text->property("text").toString().split(QLatin1Char('\n')) : QStringList();
}

void TestLogWindow::initTestCase()
{
    // Qt needs this call for resources that sit in a static library, and it must come before the
    // first LogWindow.
    Q_INIT_RESOURCE(res);
}

void TestLogWindow::isAFixedHiddenToolWindow()
{
    LogWindow log;
    QQuickWindow* window = windowOf(log);
    QVERIFY(window);
    QVERIFY(!window->isVisible());
    QCOMPARE(window->title(), QStringLiteral("Log Window"));
    // The mask drops the hint bits, so only the kind of window is compared.
    QCOMPARE(window->flags() & Qt::WindowType_Mask, Qt::Tool);
    QCOMPARE(window->size(), QSize(800, 400));
    // Minimum and maximum equal to the size are what keep the window from being resized.
    QCOMPARE(window->minimumSize(), QSize(800, 400));
    QCOMPARE(window->maximumSize(), QSize(800, 400));

    QObject* text = textOf(log);
    QVERIFY(text);
    QVERIFY(text->property("readOnly").toBool());
    QVERIFY(text->property("selectByMouse").toBool());
}

void TestLogWindow::showsAndHides()
{
    LogWindow log;
    QVERIFY(!log.isVisible());
    log.show();
    QVERIFY(log.isVisible());
    QVERIFY(windowOf(log)->isVisible());
    log.hide();
    QVERIFY(!log.isVisible());
    QVERIFY(!windowOf(log)->isVisible());
}

void TestLogWindow::keepsLinesInOrderWhileHidden()
{
    LogWindow log;
    // Text that looks like markup stays text.
    const QStringList lines{QStringLiteral("first"), QStringLiteral("Not connected<br>Please <b>connect</b>"),
                            QStringLiteral("third %1")};
    // The last line ends in a bare %1, which would not survive if the text were used as a format.
    for (const QString& line : lines)
        log.appendText(line);
    QTRY_COMPARE_WITH_TIMEOUT(linesOf(log), lines, 10000);

    log.show();
    QCOMPARE(linesOf(log), lines);
}

void TestLogWindow::takesLinesFromTwoThreadsWhole()
{
    LogWindow log;
    const int perThread = 300;
    // Thread 0 ends its lines with 40 times "a", thread 1 with 40 times "b", so a line mixed from
    // both is noticed.
    auto append = [&log](int thread) {
        for (int i = 0; i < perThread; ++i)
            log.appendText(QStringLiteral("thread %1 line %2 ").arg(thread).arg(i) +
                           QString(40, QLatin1Char('a' + thread)));
    };
    std::thread first(append, 0);
    std::thread second(append, 1);
    first.join();
    second.join();

    QTRY_COMPARE_WITH_TIMEOUT(linesOf(log).size(), 2 * perThread, 30000);
    // The number expected next from each thread. The two may interleave freely, but each must
    // count up without a gap.
    int next[2] = {0, 0};
    for (const QString& line : linesOf(log)) {
        const int thread = line.section(QLatin1Char(' '), 1, 1).toInt();
        QVERIFY(thread == 0 || thread == 1);
        // Whole, and in the order each thread appended.
        QCOMPARE(line, QStringLiteral("thread %1 line %2 ").arg(thread).arg(next[thread]) +
                           QString(40, QLatin1Char('a' + thread)));
        ++next[thread];
    }
}

void TestLogWindow::keepsTheMostRecentLines()
{
    LogWindow log;
    auto appendUpTo = [&log](int from, int to) {
        for (int i = from; i < to; ++i)
            log.appendText(QStringLiteral("line %1").arg(i));
        QTRY_VERIFY_WITH_TIMEOUT(
            linesOf(log).value(linesOf(log).size() - 1) == QStringLiteral("line %1").arg(to - 1), 60000);
    };

    // Up to the limit and its batch, every line stays.
    const int fullest = LogWindow::maximumLines + LogWindow::trimBatch;
    appendUpTo(0, fullest);
    // Gives a removal still waiting in the event queue the chance to run, so that the count below
    // would show it.
    QCoreApplication::processEvents();
    QCOMPARE(linesOf(log).size(), fullest);
    QCOMPARE(linesOf(log).first(), QStringLiteral("line 0"));

    // One more, and the oldest go, down to the limit, in order.
    appendUpTo(fullest, fullest + 1);
    // The new line can be visible before the old ones are gone, hence another wait.
    QTRY_COMPARE_WITH_TIMEOUT(linesOf(log).size(), LogWindow::maximumLines, 60000);
    const QStringList lines = linesOf(log);
    QCOMPARE(lines.first(), QStringLiteral("line %1").arg(fullest + 1 - LogWindow::maximumLines));
    QCOMPARE(lines.last(), QStringLiteral("line %1").arg(fullest));
}

// The windows live in this process, so it needs the full GUI application object.
QTEST_MAIN(TestLogWindow)
#include "tst_logwindow.moc"

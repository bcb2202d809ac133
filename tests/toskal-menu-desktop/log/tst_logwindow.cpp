/*
 * Drives a real LogWindow from outside and checks what a reader would see, select, copy and hear
 * from a screen reader. The static helpers find the Qt Quick window and the item named "logText"
 * in it, then read that item's properties, so the tests depend on those QML names and not on C++
 * internals. Appended lines may reach the view later than appendText() returns, hence the polling
 * waits before text is compared. Tests that send keys or clicks go through showAndWait() first,
 * because input needs an active window. Each test makes its own LogWindow; the clipboard is what
 * they share.
 */
#include "logwindow.h"

#include <QAccessible>
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QQuickItem>
#include <QQuickItemGrabResult>
#include <QQuickWindow>
#include <QWheelEvent>
#include <QtTest>

#include <thread>

namespace
{

// Upper limit for the polling waits. They return as soon as their condition holds, so a large
// value costs time only when a test fails.
const int waitMs = 30000;

} // namespace

class TestLogWindow : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void isAFixedHiddenToolWindow();
    void showsAndHides();
    void keepsLinesInOrderWhileHidden();
    void takesLinesFromTwoThreadsWhole();
    // QtTest finds the rows for a test by the "_data" suffix, so the two names must change
    // together.
    void keepsTheMostRecentLines_data();
    void keepsTheMostRecentLines();
    void textCannotBeChanged();
    void selectsAndCopiesAcrossLines();
    void followsTheNewestLineOnlyAtTheBottom();
    void screenReadersReadTheLines();

private:
    // Null if nothing was loaded or the first root object is not a window.
    static QQuickWindow* windowOf(LogWindow& log);
    // Null without a window, or if the scene has no item with the object name "logText".
    static QQuickItem* viewOf(LogWindow& log);
    // An empty text still splits into one empty string, so the list is empty only when there is no
    // view. Calls to constLast() rely on that.
    static QStringList linesOf(LogWindow& log);
    // Shows the window and waits until it can take input.
    static QQuickWindow* showAndWait(LogWindow& log);
    // Appends lines "<prefix> <i>" for i in [from, to) and waits for the last.
    static void appendNumbered(LogWindow& log, const QString& prefix, int from, int to);
    // The middle of row `row` of the view, at x.
    static QPoint rowPoint(LogWindow& log, int row, int x);
};

QQuickWindow* TestLogWindow::windowOf(LogWindow& log)
{
    return log.rootObjects().isEmpty() ? nullptr : qobject_cast<QQuickWindow*>(log.rootObjects().first());
}

QQuickItem* TestLogWindow::viewOf(LogWindow& log)
{
    QQuickWindow* window = windowOf(log);
    return window ? window->findChild<QQuickItem*>(QStringLiteral("logText")) : nullptr;
}

QStringList TestLogWindow::linesOf(LogWindow& log)
{
    QQuickItem* view = viewOf(log);
    return view ? view->property("text").toString().split(QLatin1Char('\n')) : QStringList();
}

QQuickWindow* TestLogWindow::showAndWait(LogWindow& log)
{
    log.show();
    QQuickWindow* window = windowOf(log);
    // Key events need an active window, and being visible is not enough for that. On a timeout the
    // result is null, which callers check before they send input.
    window->requestActivate();
    if (!QTest::qWaitForWindowActive(window, waitMs))
        return nullptr;
    return window;
}

void TestLogWindow::appendNumbered(LogWindow& log, const QString& prefix, int from, int to)
{
    // The lines go in without a pause. Waiting for the last one is enough, since lines show in the
    // order they were appended. `to` must be greater than `from`, or the awaited line is never
    // appended here.
    for (int i = from; i < to; ++i)
        log.appendText(QStringLiteral("%1 %2").arg(prefix).arg(i));
    const QString last = QStringLiteral("%1 %2").arg(prefix).arg(to - 1);
    // On failure the macro leaves the function with a plain return, so this helper has to return
    // void.
    QTRY_VERIFY_WITH_TIMEOUT(linesOf(log).constLast() == last, waitMs);
}

QPoint TestLogWindow::rowPoint(LogWindow& log, int row, int x)
{
    QQuickItem* view = viewOf(log);
    const qreal lineHeight = view->property("lineHeight").toReal();
    const qreal contentHeight = view->property("contentHeight").toReal();
    // The content is the rows plus equal padding above and below, so half of what the rows leave
    // over is the top padding. Five rows of 16 in a content height of 96 give (96 - 80) / 2 = 8.
    const qreal padding = (contentHeight - view->property("lineCount").toInt() * lineHeight) / 2;
    // Half a row is added to hit the middle of the row, and contentY is taken off to get from
    // content to view coordinates. With padding 8 and rows of 16, row 1 of an unscrolled view is
    // at 8 + 1.5 * 16 = 32.
    const qreal y = padding + (row + 0.5) * lineHeight - view->property("contentY").toReal();
    // QTest's mouse functions take window coordinates, not the item's own.
    return view->mapToScene(QPointF(x, y)).toPoint();
}

void TestLogWindow::initTestCase()
{
    // Runs once before the other tests. Resources linked in from a static library are not
    // registered by themselves, so this has to come before the first LogWindow is made.
    Q_INIT_RESOURCE(res);
}

void TestLogWindow::isAFixedHiddenToolWindow()
{
    LogWindow log;
    QQuickWindow* window = windowOf(log);
    QVERIFY(window);
    QVERIFY(!window->isVisible());
    QCOMPARE(window->title(), QStringLiteral("Log Window"));
    // The mask leaves only the window type, so hints such as a missing frame or close button do
    // not matter here.
    QCOMPARE(window->flags() & Qt::WindowType_Mask, Qt::Tool);
    QCOMPARE(window->size(), QSize(800, 400));
    // Equal minimum and maximum sizes are what keep the window from being resized.
    QCOMPARE(window->minimumSize(), QSize(800, 400));
    QCOMPARE(window->maximumSize(), QSize(800, 400));
    QVERIFY(viewOf(log));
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
    // Text that looks like markup stays text; a text with line feeds (the
    // engine's output carries its own) is as many lines.
    log.appendText(QStringLiteral("first"));
    log.appendText(QStringLiteral("Not connected<br>Please <b>connect</b>"));
    // "\r\n" ends one line and the carriage return must not stay in the text, so these four texts
    // make five lines.
    log.appendText(QStringLiteral("[toskal] engine line\r\n (sdkhelper.cpp:1, f)"));
    // A "%1" in a message has to come through as it is, not be taken for a place to fill in.
    log.appendText(QStringLiteral("last %1"));
    const QStringList lines{QStringLiteral("first"), QStringLiteral("Not connected<br>Please <b>connect</b>"),
                            QStringLiteral("[toskal] engine line"), QStringLiteral(" (sdkhelper.cpp:1, f)"),
                            QStringLiteral("last %1")};
    QTRY_COMPARE_WITH_TIMEOUT(linesOf(log), lines, waitMs);
    QCOMPARE(viewOf(log)->property("lineCount").toInt(), lines.size());

    log.show();
    // Showing the window must neither lose nor repeat what was gathered while it was hidden.
    QCOMPARE(linesOf(log), lines);
}

void TestLogWindow::takesLinesFromTwoThreadsWhole()
{
    LogWindow log;
    const int perThread = 300;
    // Thread 0 pads its lines with 'a' and thread 1 with 'b', so pieces of two lines run together
    // would show.
    auto append = [&log](int thread) {
        for (int i = 0; i < perThread; ++i)
            log.appendText(QStringLiteral("thread %1 line %2 ").arg(thread).arg(i) +
                           QString(40, QLatin1Char('a' + thread)));
    };
    std::thread first(append, 0);
    std::thread second(append, 1);
    // The main thread handles no events while it sits in join(). An appendText() that waited for
    // it would hang here.
    first.join();
    second.join();

    // Polling runs the event loop, which lets the lines reach the view: 600 in all.
    QTRY_COMPARE_WITH_TIMEOUT(linesOf(log).size(), 2 * perThread, waitMs);
    // The number expected next from each thread. How the two threads interleave is left open; only
    // the order within a thread is checked.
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

void TestLogWindow::keepsTheMostRecentLines_data()
{
    QTest::addColumn<int>("length");
    QTest::addColumn<int>("appended");
    // How many lines must be left, counted from the newest.
    QTest::addColumn<int>("kept");

    // Ordinary lines: the bound on lines holds.
    QTest::newRow("short lines") << 20 << LogWindow::maximumLines + 1500 << LogWindow::maximumLines;
    // Long lines: the bound on characters holds first.
    const int longLine = 1000;
    // Integer division gives the number of whole lines that fit. The 3000 appended must be more
    // than that, or nothing would be dropped.
    QTest::newRow("long lines") << longLine << 3000 << int(LogWindow::maximumCharacters / longLine);
    // A line longer than the bound itself still shows, alone.
    QTest::newRow("one line above the bound") << int(LogWindow::maximumCharacters + 10) << 3 << 1;
}

void TestLogWindow::keepsTheMostRecentLines()
{
    QFETCH(int, length);
    QFETCH(int, appended);
    QFETCH(int, kept);

    LogWindow log;
    log.show();
    auto lineNumber = [length](int i) {
        const QString number = QStringLiteral("line %1 ").arg(i);
        return number + QString(length - number.size(), QLatin1Char('.'));
    };
    for (int i = 0; i < appended; ++i)
        log.appendText(lineNumber(i));
    QTRY_COMPARE_WITH_TIMEOUT(linesOf(log).constLast(), lineNumber(appended - 1), waitMs);

    // The newest, in order, oldest first.
    const QStringList lines = linesOf(log);
    QCOMPARE(lines.size(), kept);
    QCOMPARE(viewOf(log)->property("lineCount").toInt(), kept);
    for (int i : {0, kept / 2, kept - 1})
        QCOMPARE(lines.at(i), lineNumber(appended - kept + i));
}

void TestLogWindow::textCannotBeChanged()
{
    LogWindow log;
    appendNumbered(log, QStringLiteral("line"), 0, 3);
    QQuickWindow* window = showAndWait(log);
    QVERIFY(window);
    const QStringList before = linesOf(log);
    // Gives Ctrl+V something to insert, so a paste that went through would change the text.
    QGuiApplication::clipboard()->setText(QStringLiteral("pasted"));

    // The click puts the focus and the place for typing inside the text, as a reader would do.
    QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, rowPoint(log, 1, 20));
    for (char key : {'t', 'y', 'p', 'e', 'd'})
        QTest::keyClick(window, key);
    for (Qt::Key key : {Qt::Key_Backspace, Qt::Key_Delete, Qt::Key_Return, Qt::Key_Tab})
        QTest::keyClick(window, key);
    // Everything is selected first, so that a cut, paste or Backspace that took effect would
    // change the whole text.
    QTest::keyClick(window, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(window, Qt::Key_X, Qt::ControlModifier);
    QTest::keyClick(window, Qt::Key_V, Qt::ControlModifier);
    QTest::keyClick(window, Qt::Key_Backspace);
    // Lets changes still waiting in the event queue arrive before the comparison.
    QCoreApplication::processEvents();

    QCOMPARE(linesOf(log), before);
}

void TestLogWindow::selectsAndCopiesAcrossLines()
{
    LogWindow log;
    appendNumbered(log, QStringLiteral("alpha_beta gamma"), 0, 6);
    QQuickWindow* window = showAndWait(log);
    QVERIFY(window);
    QClipboard* clipboard = QGuiApplication::clipboard();
    // Clears the clipboard before Ctrl+C, so an earlier copy cannot pass for the new one.
    auto copied = [&] {
        clipboard->clear();
        QTest::keyClick(window, Qt::Key_C, Qt::ControlModifier);
        return clipboard->text();
    };

    // Dragged from the start of one line to past the end of a later one.
    QTest::mousePress(window, Qt::LeftButton, Qt::NoModifier, rowPoint(log, 1, 1));
    // Moves through a row in between, as a real drag does. Rows and line numbers agree here
    // because the lines start at 0.
    QTest::mouseMove(window, rowPoint(log, 2, 300));
    QTest::mouseMove(window, rowPoint(log, 3, 700));
    QTest::mouseRelease(window, Qt::LeftButton, Qt::NoModifier, rowPoint(log, 3, 700));
    QCOMPARE(copied(), QStringLiteral("alpha_beta gamma 1\nalpha_beta gamma 2\nalpha_beta gamma 3"));

    // Shift and a click extend it.
    QTest::mouseClick(window, Qt::LeftButton, Qt::ShiftModifier, rowPoint(log, 4, 700));
    // The start on row 1 stays; only the end of the selection moves to the click.
    QCOMPARE(copied(), QStringLiteral("alpha_beta gamma 1\nalpha_beta gamma 2\nalpha_beta gamma 3\n"
                                      "alpha_beta gamma 4"));

    // A double click takes a word.
    QTest::mouseDClick(window, Qt::LeftButton, Qt::NoModifier, rowPoint(log, 5, 20));
    // The underscore belongs to the word, while the blank after it ends the selection.
    QCOMPARE(copied(), QStringLiteral("alpha_beta"));

    // Ctrl+A takes everything.
    QTest::keyClick(window, Qt::Key_A, Qt::ControlModifier);
    QCOMPARE(copied(), linesOf(log).join(QLatin1Char('\n')));
}

void TestLogWindow::followsTheNewestLineOnlyAtTheBottom()
{
    LogWindow log;
    QQuickWindow* window = showAndWait(log);
    QVERIFY(window);
    QQuickItem* view = viewOf(log);
    auto number = [view](const char* name) { return view->property(name).toReal(); };
    // Both the flag and the geometry must agree: the view's lower edge has to meet the end of the
    // content. The sum is of reals, hence the fuzzy comparison.
    auto atBottom = [&] {
        return view->property("followsNewest").toBool() &&
               qFuzzyCompare(number("contentY") + view->height(), number("contentHeight"));
    };
    // The first line in view, as the reader sees it.
    auto topLine = [&] {
        // Same derivation of the padding as in rowPoint().
        const qreal padding = (number("contentHeight") - number("lineCount") * number("lineHeight")) / 2;
        // Adding 0.5 before the cut to int rounds to the nearest row, so a small rounding error
        // cannot shift the result by one. With padding 8 and rows of 16, contentY 328 gives 20.5,
        // thus row 20. Outside the list value() gives an empty string.
        return linesOf(log).value(int((number("contentY") - padding) / number("lineHeight") + 0.5));
    };

    // Full up to the bound, the newest line at the bottom.
    const int full = LogWindow::maximumLines;
    // From here on each further line pushes out the oldest one.
    appendNumbered(log, QStringLiteral("line"), 0, full);
    QTRY_VERIFY_WITH_TIMEOUT(atBottom(), waitMs);
    // The text is drawn: dark pixels on the white view.
    const QSharedPointer<QQuickItemGrabResult> grab = view->grabToImage();
    QVERIFY(grab);
    // The grab finishes later, in the event loop, and its image is there only after ready(). The
    // spy is connected before that loop runs, so the signal cannot be missed.
    QSignalSpy grabbed(grab.data(), &QQuickItemGrabResult::ready);
    QVERIFY(grabbed.wait(waitMs));
    const QImage shown = grab->image();
    bool anyDark = false;
    for (int y = 0; y < shown.height() && !anyDark; ++y) {
        // Lines start at the left, so half the width is enough to search.
        for (int x = 0; x < shown.width() / 2 && !anyDark; ++x)
            anyDark = qGray(shown.pixel(x, y)) < 100;
    }
    QVERIFY(anyDark);

    // Scrolled up, the view stays on what the reader looks at while lines
    // come in and the oldest go to make room.
    const QPoint middle(window->width() / 2, window->height() / 2);
    // An angle of 120 is one wheel notch and a positive one scrolls up: ten notches away from the
    // bottom.
    QWheelEvent wheel(middle, window->mapToGlobal(middle), QPoint(), QPoint(0, 120 * 10), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    // sendEvent() delivers at once, so the flag can be checked on the next line without waiting.
    QCoreApplication::sendEvent(window, &wheel);
    QVERIFY(!view->property("followsNewest").toBool());
    const QString reading = topLine();
    QVERIFY(reading.startsWith(QLatin1String("line ")));
    appendNumbered(log, QStringLiteral("line"), full, full + 500);
    QCOMPARE(linesOf(log).size(), full);
    // The same text is on top although 500 older lines went and its index fell by as many.
    QCOMPARE(topLine(), reading);
    QVERIFY(!atBottom());

    // Back at the bottom it follows again.
    QTest::keyClick(window, Qt::Key_End, Qt::ControlModifier);
    QVERIFY(view->property("followsNewest").toBool());
    appendNumbered(log, QStringLiteral("line"), full + 500, full + 600);
    QTRY_VERIFY_WITH_TIMEOUT(atBottom(), waitMs);
}

// Screen readers get the lines as a read-only multi-line text in the log
// window, and the selection at its place, also where a line repeats.
void TestLogWindow::screenReadersReadTheLines()
{
    LogWindow log;
    // Two equal lines, so that a place found by searching for the text would give the first one.
    log.appendText(QStringLiteral("same"));
    log.appendText(QStringLiteral("same"));
    appendNumbered(log, QStringLiteral("line"), 0, 3);
    QQuickWindow* window = showAndWait(log);
    QVERIFY(window);

    QAccessibleInterface* view = QAccessible::queryAccessibleInterface(viewOf(log));
    QVERIFY(view);
    QCOMPARE(view->role(), QAccessible::EditableText);
    QVERIFY(view->state().readOnly);
    QVERIFY(view->state().multiLine);
    QVERIFY(!view->text(QAccessible::Name).isEmpty());
    QCOMPARE(view->parent(), QAccessible::queryAccessibleInterface(window));
    // The tree must agree in both directions: indexOfChild() gives -1 for an object the parent
    // does not know.
    QVERIFY(view->parent()->indexOfChild(view) >= 0);
    // Accessible rectangles are in screen coordinates, so the window's position is part of the
    // comparison.
    QVERIFY(view->rect().intersects(QRect(window->position(), window->size())));

    QAccessibleTextInterface* text = view->textInterface();
    QVERIFY(text);
    const QString all = QStringLiteral("same\nsame\nline 0\nline 1\nline 2");
    QCOMPARE(text->characterCount(), all.size());
    // An end of -1 stands for the end of the text.
    QCOMPARE(text->text(0, -1), all);
    int start = -1;
    int end = -1;
    // Offset 6 is the 'a' of the second "same", which begins at 5 after four letters and a line
    // feed. The line may come with its line feed, hence trimmed().
    QCOMPARE(text->textAtOffset(6, QAccessible::LineBoundary, &start, &end).trimmed(),
             QStringLiteral("same"));
    QCOMPARE(start, 5);
    QCOMPARE(text->selectionCount(), 0);

    // The second "same", by double click.
    QTest::mouseDClick(window, Qt::LeftButton, Qt::NoModifier, rowPoint(log, 1, 10));
    QCOMPARE(text->selectionCount(), 1);
    text->selection(0, &start, &end);
    // The end is exclusive: 5 to 9 covers the four letters. The first "same" would give 0 to 4.
    QCOMPARE(start, 5);
    QCOMPARE(end, 9);
}

// The tests need windows, input and a clipboard, so this main function sets up a GUI application.
QTEST_MAIN(TestLogWindow)
#include "tst_logwindow.moc"

/*
 * Checks that a callback given to AfterFirstFrame::run() is called once, either by the window's
 * first frame or, if no frame comes, by the time limit in milliseconds. The second test draws a
 * frame after the limit has already run the callback, so a second trigger would show as a count of
 * 2.
 */
#include "afterfirstframe.h"

#include <QQuickWindow>
#include <QtTest>

class TestAfterFirstFrame : public QObject
{
    Q_OBJECT
private slots:
    void runsOnceAfterTheFirstFrame();
    void runsAfterTheLimitWithoutAFrame();
};

void TestAfterFirstFrame::runsOnceAfterTheFirstFrame()
{
    QQuickWindow window;
    window.resize(100, 100);
    int runs = 0;
    bool framed = false;
    // Direct, because the scene may be rendered on its own thread: the flag is set during the swap
    // itself instead of waiting in this thread's queue.
    connect(
        &window, &QQuickWindow::frameSwapped, this, [&] { framed = true; }, Qt::DirectConnection);
    // A limit far beyond the test: only the frame can run it.
    AfterFirstFrame::run(&window, 600000, [&] {
        QVERIFY(framed);
        ++runs;
    });
    QCoreApplication::processEvents();
    QCOMPARE(runs, 0);

    window.show();
    QTRY_COMPARE_WITH_TIMEOUT(runs, 1, 30000);
    // Later frames do not run it again.
    for (int frame = 0; frame < 3; ++frame) {
        QSignalSpy swapped(&window, &QQuickWindow::frameSwapped);
        window.update();
        QVERIFY(swapped.wait(30000));
    }
    QCoreApplication::processEvents();
    QCOMPARE(runs, 1);
}

void TestAfterFirstFrame::runsAfterTheLimitWithoutAFrame()
{
    QQuickWindow window; // never shown, so it never draws
    int runs = 0;
    AfterFirstFrame::run(&window, 50, [&] { ++runs; });
    QTRY_COMPARE_WITH_TIMEOUT(runs, 1, 30000);
    window.show();
    QSignalSpy swapped(&window, &QQuickWindow::frameSwapped);
    QVERIFY(swapped.wait(30000));
    QCoreApplication::processEvents();
    QCOMPARE(runs, 1);
}

QTEST_MAIN(TestAfterFirstFrame)
#include "tst_afterfirstframe.moc"

#include "applicationrun.h"
#include "sessionbus.h"
#include "xvfbsession.h"

#include <QtTest>

#include <functional>

namespace
{

const int waitMs = 60000;
const QByteArray calibrationStarted = "touch calibration started";
const QString windowTitle = QStringLiteral("Toskal - QV");

// Polls condition until it holds or waitMs have passed. Unlike the test
// library's own polling it gives up at once then, so a failing run ends
// well within the suite's time limit.
bool eventually(const std::function<bool()>& condition)
{
    const QDeadlineTimer deadline(waitMs);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QTest::qWait(100);
    }
    return true;
}

} // namespace

// The running window driven with the keyboard alone, as a person without a
// pointer does: the real application on a private display with a window
// manager that activates new windows, keys typed through the X server's
// test extension to whatever window has the input focus.
class TestKeyboardWindow : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void keysAloneStartCalibration();
    void shortcutsStillWork();

private:
    bool type(const QString& keys) const;
    // The shown window with this title; 0 when there is none.
    quint32 shownWindow(const QString& title) const;
    quint32 focusedWindow() const;
    bool engineReady() const;

    std::unique_ptr<XvfbSession> display;
    std::unique_ptr<SessionBus> bus;
    std::unique_ptr<ApplicationRun> app;
};

void TestKeyboardWindow::initTestCase()
{
    for (const char* tool : {"openbox", "xdotool"})
        QVERIFY2(XvfbSession::toolAvailable(QString::fromLatin1(tool)), tool);
    display = std::make_unique<XvfbSession>(XvfbSession::NoTray);
    QVERIFY2(display->isRunning(), qPrintable(display->errorString()));
    bus = std::make_unique<SessionBus>();
    QVERIFY2(bus->isRunning(), qPrintable(bus->errorString()));
    QProcessEnvironment environment = bus->environment(display->environment());
    QVERIFY2(display->startWindowManager("openbox", {"--sm-disable"}, environment),
             qPrintable(display->errorString()));
    // Long enough to see the buttons unusable while the engine works.
    environment.insert(QStringLiteral("TOSKAL_SIM_SCENARIO"), QStringLiteral("calibration-time 1500"));
    app = std::make_unique<ApplicationRun>(environment);
    QVERIFY(app->started());
}

void TestKeyboardWindow::cleanupTestCase()
{
    app.reset();
    bus.reset();
    display.reset();
}

bool TestKeyboardWindow::type(const QString& keys) const
{
    return display->runTool(QStringLiteral("xdotool"), {QStringLiteral("key"), keys}) == 0;
}

quint32 TestKeyboardWindow::shownWindow(const QString& title) const
{
    QByteArray found;
    if (display->runTool(QStringLiteral("xdotool"),
                         {QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
                          QLatin1Char('^') + title + QLatin1Char('$')},
                         30000, &found) != 0)
        return 0;
    return found.trimmed().split('\n').value(0).toUInt();
}

quint32 TestKeyboardWindow::focusedWindow() const
{
    // -f: the window that has the input focus itself, not the top-level
    // window around it.
    QByteArray focused;
    if (display->runTool(QStringLiteral("xdotool"), {QStringLiteral("getwindowfocus"), QStringLiteral("-f")},
                         30000, &focused) != 0)
        return 0;
    return focused.trimmed().toUInt();
}

bool TestKeyboardWindow::engineReady() const
{
    // Not calibrated (a fresh home) or calibrated: the buttons can be used.
    return app->output().contains("status -6 (") || app->output().contains("status 0 (");
}

// No pointer is used: the window opens with the focus on its first control,
// Return presses it; Tab and Shift+Tab walk away and back, Space presses.
// Each press runs the command tool.
void TestKeyboardWindow::keysAloneStartCalibration()
{
    quint32 window = 0;
    QVERIFY(eventually([&] { return (window = shownWindow(windowTitle)) != 0; }));
    // The window manager activated the window; the keyboard belongs to the
    // scene inside it, not to the window around it.
    quint32 focused = 0;
    QVERIFY2(eventually([&] { return (focused = focusedWindow()) != 0 && focused != window; }),
             "the frame around the scene keeps the keyboard");
    QVERIFY2(eventually([this] { return engineReady(); }), qPrintable(app->describe()));
    QCOMPARE(app->count(calibrationStarted), 0);

    const int readyBefore = app->count("status 0 (");
    QVERIFY(type(QStringLiteral("Return")));
    QVERIFY2(app->waitForOutput(calibrationStarted, waitMs), qPrintable(app->describe()));
    QCOMPARE(app->count(calibrationStarted), 1);
    // Done, the engine says it is ready again.
    QVERIFY2(eventually([&] { return app->count("status 0 (") > readyBefore; }), qPrintable(app->describe()));

    QVERIFY(type(QStringLiteral("Tab")));
    QVERIFY(type(QStringLiteral("shift+Tab")));
    QVERIFY(type(QStringLiteral("space")));
    QVERIFY2(eventually([this] { return app->count(calibrationStarted) == 2; }), qPrintable(app->describe()));
}

// With the scene holding the keyboard, its own shortcut (Ctrl+F, the log
// window) works, and the menus of the window around it are still reached
// by keyboard.
void TestKeyboardWindow::shortcutsStillWork()
{
    QVERIFY(type(QStringLiteral("ctrl+f")));
    QVERIFY2(eventually([this] { return shownWindow(QStringLiteral("Log Window")) != 0; }),
             qPrintable(app->describe()));
    // Back to the main window, which takes the keyboard again: File, Hide.
    const quint32 window = shownWindow(windowTitle);
    QVERIFY(display->runTool(
                QStringLiteral("xdotool"),
                {QStringLiteral("windowactivate"), QStringLiteral("--sync"), QString::number(window)}) == 0);
    QVERIFY(eventually([&] {
        const quint32 focused = focusedWindow();
        return focused != 0 && focused != window && focused != shownWindow(QStringLiteral("Log Window"));
    }));
    // Alt alone opens the menus; Down walks File, its mnemonic H hides.
    QVERIFY(type(QStringLiteral("alt")));
    QVERIFY(type(QStringLiteral("Down")));
    QVERIFY(type(QStringLiteral("h")));
    // Without a tray, hiding minimises.
    QVERIFY2(app->waitForOutput("the window is minimised instead of hidden", waitMs),
             qPrintable(app->describe()));
}

QTEST_GUILESS_MAIN(TestKeyboardWindow)

#include "tst_keyboardwindow.moc"

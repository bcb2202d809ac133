/*
 * Runs the main window's controller as the application would and checks what comes out of it:
 * scene properties, log lines, notifications, started programs and the stored settings. Each test
 * builds its controller with create(), which first writes the wanted values into the global
 * settings object, then drives it through slots, signals, menu entries or the scene. Much of the
 * evidence arrives later, from other threads, other processes or the window manager, so tests note
 * a count beforehand and poll until it has grown. The log, the settings object, the environment
 * and the per-user files are shared by the whole run, and cleanup() puts back what the next test
 * relies on. main() chooses the display before the application object exists, because
 * notifications can only be observed with a tray host.
 */
#include "globalsettings.h"
#include "logcapture.h"
#include "logwindow.h"
#include "mainwindow.h"
#include "messagehandler.h"
#include "modeprogramstandins.h"
#include "mywidget.h"
#include "resolutionchangenotifier.h"
#include "sdkhelper.h"
#include "statuslistener.h"
#include "testwaits.h"
#include "trayicon.h"
#include "xvfbsession.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMenuBar>
#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QtTest>

#include <functional>
#include <memory>
#include <thread>

namespace
{

// Upper limit for one polled wait, in milliseconds. The waits end as soon as their condition
// holds, so a generous value costs time only when a test fails.
const int waitMs = 30000;

// Every tray notification shown, as "title | text", seen where the toolkit
// shows it: as its own balloon window beside the tray icon.
class NotificationRecorder : public QObject
{
public:
    // In order of appearance. The recorder only appends; the tests clear the list themselves
    // before a stretch they want to examine.
    QStringList shown;

protected:
    // Installed on the application object, so it sees the events of every widget, including
    // balloons the tests hold no pointer to. Returning false lets each event go on to its
    // receiver, so watching changes nothing.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // The balloon class is private to Qt and cannot be named in a cast, so it is recognised by
        // its class name at run time.
        if (event->type() == QEvent::Show && watched->inherits("QBalloonTip")) {
            QStringList texts;
            for (QLabel* label : watched->findChildren<QLabel*>()) {
                // A label without text, such as one that holds only a picture, would add an empty
                // piece and spoil the "title | text" form the expectations are written in.
                if (!label->text().isEmpty())
                    texts.append(label->text());
            }
            shown.append(texts.join(QStringLiteral(" | ")));
        }
        return false;
    }
};

// Reads the stored settings afresh at each call. A missing or unreadable file gives an empty list,
// and value(n) on that gives an empty string, so "nothing stored" can be compared like any other
// content. Indexes count from 0: the tests find autostart at 2 and the processor mode at 4.
QStringList userSettingsLines()
{
    QFile file(QString::fromStdString(GS::instance()->userIniPath));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
}

} // namespace

// Qt Test calls the private slots in the order of their declaration. A slot with the suffix _data
// fills a table, and its partner then runs once for each row, with cleanup() after every run,
// failed or skipped ones included. A test may therefore leave its window, environment and settings
// file behind.
class TestMainWindow : public QObject
{
    Q_OBJECT
public:
    explicit TestMainWindow(bool trayHost)
        : trayHost(trayHost)
    {
    }

private slots:
    void initTestCase();
    void cleanup();
    void cleanupTestCase();

    void startsFromTheSettings_data();
    void startsFromTheSettings();
    void unityDesktopHasNoTray_data();
    void unityDesktopHasNoTray();
    void commandsSendTheirCode_data();
    void commandsSendTheirCode();
    void inputChoiceReachesTheCommandChannel_data();
    void inputChoiceReachesTheCommandChannel();
    void resetIsRefusedWhileNotConnectedOrGivenUp_data();
    void resetIsRefusedWhileNotConnectedOrGivenUp();
    void notificationsFollowTheirCause_data();
    void notificationsFollowTheirCause();
    void pauseResumeLogsEveryCall_data();
    void pauseResumeLogsEveryCall();
    void pointerModeSetsTheCheckMarks();
    void closingHidesToTheBackground_data();
    void closingHidesToTheBackground();
    void windowCannotBeResized();
    void spinnerTurnsOnlyWhileSeen_data();
    void spinnerTurnsOnlyWhileSeen();
    void statusShowsAHiddenWindow_data();
    void statusShowsAHiddenWindow();
    void onlyAPlainTrayClickShowsTheWindow_data();
    void onlyAPlainTrayClickShowsTheWindow();
    void trayMenuOpensTheWindow();
    void desktopRestoreEndsTheHiddenStart_data();
    void desktopRestoreEndsTheHiddenStart();
    void resolutionChangeKeepsTheWindowState();
    void processorModesToggle_data();
    void processorModesToggle();
    void quickTogglesSpinOnceAtMost_data();
    void quickTogglesSpinOnceAtMost();
    void autostartToggles();
    void logWindowShowsTheLog();
    void exitEndsTheEventLoopAndLaterClosesDoNothing();

private:
    // Plain pointers that own nothing, so it can be copied freely. They stay valid until cleanup()
    // deletes the window, which takes the controller along. The window is null if create() found
    // none.
    struct Controller {
        MainWindow* view = nullptr;
        MyWidget* window = nullptr;
        QQuickItem* root() const { return view->rootObject(); }
        // The text must match exactly, with its ampersand, as in "&Reset". Gives null when no
        // action has it.
        QAction* action(const QString& text) const;
        TrayIcon* tray() const { return view->findChild<TrayIcon*>(); }
    };

    // The defaults describe a quiet start: touch input, multi pointer, normal processor mode, no
    // autostart, window shown. Tests pass only what they want to differ.
    Controller create(int inputMode = 0, int pointerMode = 1, int cpuState = 0, bool autoStart = false,
                      bool startHidden = false);
    // Notifications shown while action runs, in order. A closing notification
    // of the test's own marks the end, so none that action raised is missed.
    QStringList notificationsDuring(const std::function<void()>& action);
    // Counts over the log since it was last cleared, so tests compare with an earlier count or
    // clear the log first.
    int actionCount(int code) const;
    // The processor-mode programs started in the current test step.
    QStringList startedPrograms() const;
    void nextStep();
    void waitUntilNotSpinning();

    // Whether notifications can be observed. Tests that need them skip that part when this is
    // false.
    const bool trayHost;
    // Made once the test run has begun, so it sees every message.
    std::unique_ptr<LogCapture> logCapture;
    // Stays null without a tray host, which notificationsDuring() takes as the sign that there is
    // nothing to wait for.
    QSystemTrayIcon* endMarkTray = nullptr;
    NotificationRecorder notifications;
    // Guarded pointers turn null when a window is destroyed by other means. That keeps cleanup()
    // from deleting it twice and lets a test check that closing did not destroy it.
    QList<QPointer<MyWidget>> windows;
    // Each run of a processor-mode program is recorded with the test step
    // that caused it.
    ModeProgramStandIns modePrograms{QStringLiteral("TOSKAL_TEST_STEP")};
    // Only ever grows during the run. A program that starts late still carries the number of the
    // step that asked for it and is not counted in a later one.
    int step = 0;
    QString cacheFile;
};

// Searches all descendants of the window, so it also finds actions that no visible menu offers,
// such as the pointer mode entries. With equal texts the first one found wins.
QAction* TestMainWindow::Controller::action(const QString& text) const
{
    for (QAction* candidate : window->findChildren<QAction*>()) {
        if (candidate->text() == text)
            return candidate;
    }
    return nullptr;
}

// Runs once before all tests. If a check in here fails, Qt Test runs none of the test functions.
void TestMainWindow::initTestCase()
{
    // Registers the compiled-in resources, from which the tray icon below loads its picture.
    Q_INIT_RESOURCE(res);
    logCapture = std::make_unique<LogCapture>();
    qApp->installEventFilter(&notifications);
    if (trayHost) {
        // The test's own tray icon, which marks the end of a test step.
        endMarkTray = new QSystemTrayIcon(QIcon(QStringLiteral(":/qml/Toskal-V.png")), this);
        // The icon has to be shown before it can display messages, and it stays for the whole run.
        endMarkTray->show();
    }

    QVERIFY(modePrograms.isReady());

    // The tests write and delete both the settings file and the cache file. The two checks below
    // end the run before that happens if either path lies outside the home directory.
    GS* settings = GS::instance();
    // The per-user files lie in this test's private home.
    QVERIFY(QString::fromStdString(settings->userIniPath).startsWith(QDir::homePath()));
    cacheFile = QString::fromStdString(settings->mcCachePath);
    QVERIFY(cacheFile.startsWith(QDir::homePath()));
    // Opening a file for writing does not create missing directories, and commandsSendTheirCode()
    // creates the cache file itself.
    QDir().mkpath(QFileInfo(cacheFile).absolutePath());
}

void TestMainWindow::cleanupTestCase()
{
    // The status listener goes on logging; from here on the toolkit's own
    // handler takes it again.
    logCapture.reset();
}

// Undoes what a test leaves in shared state. The order matters: the processor loop ends first,
// then the windows go, and only then are the records and files reset that the windows could still
// have written to.
void TestMainWindow::cleanup()
{
    // A loop still running would log its end during the next test and upset the counts taken
    // there.
    waitUntilNotSpinning();
    for (const QPointer<MyWidget>& window : qAsConst(windows))
        delete window.data(); // takes its controller with it
    windows.clear();
    // The global pointer is set by logWindowShowsTheLog(). It must not go on pointing to a
    // controller that was deleted with its window.
    mainWindow = nullptr;
    notifications.shown.clear();
    // Programs started from here on belong to a new step, so they do not show up among those of
    // the test that just ended.
    nextStep();
    // Without the file, the next test can tell a stored setting from one that was not written;
    // autostartToggles() relies on finding none.
    QFile::remove(QString::fromStdString(GS::instance()->userIniPath));
    // The desktop name decides whether a controller gets a tray, so a value set by one test would
    // change the next.
    qunsetenv("XDG_CURRENT_DESKTOP");
}

// Sets the four settings, builds a controller and finds its window. The settings must be in place
// before the constructor runs, since a new controller starts from them. Every window found is
// noted in the list that cleanup() deletes.
TestMainWindow::Controller TestMainWindow::create(int inputMode, int pointerMode, int cpuState,
                                                  bool autoStart, bool startHidden)
{
    GS* settings = GS::instance();
    settings->inputMode = inputMode;
    settings->pointerMode = pointerMode;
    settings->cpuState = cpuState;
    settings->autoStart = autoStart;

    // Gives the controller a step of its own, so startedPrograms() begins with the program its
    // constructor asks for.
    nextStep();
    // The controller is a view inside the window, not the window itself. The window is therefore
    // found as the MyWidget that is among the top-level widgets afterwards but was not before.
    const QWidgetList before = QApplication::topLevelWidgets();
    Controller controller;
    controller.view =
        new MainWindow(QStringLiteral("Open"), QStringLiteral("Exit"), QStringLiteral("1.4.59"), startHidden);
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        // Other top-level widgets, such as menus, can appear too, so the type is checked as well.
        // The cast below needs no further check because qobject_cast has already confirmed the
        // type.
        if (!before.contains(widget) && qobject_cast<MyWidget*>(widget))
            controller.window = static_cast<MyWidget*>(widget);
    }
    if (controller.window)
        windows.append(controller.window);
    return controller;
}

// Clears the record, runs the action, then shows a message from the test's own tray icon and waits
// until that one has been seen. What was recorded besides the marker came from the action. Without
// a tray host the action still runs but the result is empty, so callers must look at trayHost
// before they compare it.
QStringList TestMainWindow::notificationsDuring(const std::function<void()>& action)
{
    if (!endMarkTray) {
        action();
        return {};
    }
    notifications.shown.clear();
    action();
    // Must read exactly as the recorder joins the title and text of the message sent on the next
    // line.
    const QString endLine = QStringLiteral("Test | end of test step");
    endMarkTray->showMessage(QStringLiteral("Test"), QStringLiteral("end of test step"));
    // On a timeout the result is a line that no expectation contains. A test that expects no
    // notifications then fails too, instead of passing because nothing could be observed.
    if (!QTest::qWaitFor([&] { return notifications.shown.contains(endLine); }, waitMs))
        return {QStringLiteral("(no notification could be seen)")};
    QStringList shown = notifications.shown;
    shown.removeAll(endLine);
    return shown;
}

// The pattern is tied to the start of the line and wants white space after the number. Code 1
// therefore matches "Action: 1 last:" but not "Action: 14 last:".
int TestMainWindow::actionCount(int code) const
{
    // The command channel logs every command it takes up.
    const QRegularExpression pattern(QStringLiteral("^Action:\\s+%1\\s+last:").arg(code));
    int count = 0;
    for (const QString& line : logCapture->lines())
        count += pattern.match(line).hasMatch() ? 1 : 0;
    return count;
}

// Each recorded line begins with the step number and a space. The space belongs to the prefix: in
// step 1 the prefix "1 " does not match a line of step 12, which begins with "12 ". The prefix is
// cut off, leaving the program name in the order of starting.
QStringList TestMainWindow::startedPrograms() const
{
    QStringList programs;
    const QString prefix = QString::number(step) + QLatin1Char(' ');
    for (const QString& line : modePrograms.started()) {
        if (line.startsWith(prefix))
            programs.append(line.mid(prefix.size()));
    }
    return programs;
}

// The counter is raised before it is written, so the first step is 1 and the environment holds the
// same number by which startedPrograms() filters.
void TestMainWindow::nextStep()
{
    // Inherited by every program started from here on.
    qputenv("TOSKAL_TEST_STEP", QByteArray::number(++step));
}

// Setting the mode to 0 ends a running loop. Each loop logs one line when it starts and one when
// it ends, so equal counts mean that none is left. This works only if the log is not cleared while
// a loop runs, because its start line would then be missing.
void TestMainWindow::waitUntilNotSpinning()
{
    const int started = logCapture->count(QStringLiteral("start wasting cpu now"));
    GS::instance()->cpuState = 0;
    QTRY_COMPARE_WITH_TIMEOUT(logCapture->count(QStringLiteral("not wasting cpu now")), started, waitMs);
}

// Only input 0 is expected to count as touch and only pointer mode 0 as single; the values 1, 2, 5
// and -1 all give the other choice. Processor mode 1 disables idling and 2 keeps a processor
// running. The unknown mode 5 sets neither flag and starts the same program as normal mode.
void TestMainWindow::startsFromTheSettings_data()
{
    QTest::addColumn<int>("inputMode");
    QTest::addColumn<int>("pointerMode");
    QTest::addColumn<int>("cpuState");
    QTest::addColumn<bool>("autoStart");
    QTest::addColumn<bool>("isTouch");
    QTest::addColumn<bool>("singlePointer");
    QTest::addColumn<bool>("isDisableCpuIdle");
    QTest::addColumn<bool>("isKeepACpuRunning");
    QTest::addColumn<QString>("program");

    QTest::newRow("finger, single pointer, normal, autostart")
        << 0 << 0 << 0 << true << true << true << false << false << "EnableCpuIdleMode.exe";
    QTest::newRow("stylus, multi pointer, idle disabled")
        << 1 << 1 << 1 << false << false << false << true << false << "DisableCpuIdleMode.exe";
    QTest::newRow("input 2, pointer 5, stress")
        << 2 << 5 << 2 << false << false << false << false << true << "EnableCpuIdleMode.exe";
    QTest::newRow("input -1, pointer -1, unknown processor mode")
        << -1 << -1 << 5 << true << false << false << false << false << "EnableCpuIdleMode.exe";
}

void TestMainWindow::startsFromTheSettings()
{
    QFETCH(int, inputMode);
    QFETCH(int, pointerMode);
    QFETCH(int, cpuState);
    QFETCH(bool, autoStart);
    QFETCH(bool, isTouch);
    QFETCH(bool, singlePointer);
    QFETCH(bool, isDisableCpuIdle);
    QFETCH(bool, isKeepACpuRunning);
    QFETCH(QString, program);

    // The checks below ask whether a line is in the log at all, so lines from earlier tests must
    // be gone.
    logCapture->clear();
    const Controller controller = create(inputMode, pointerMode, cpuState, autoStart);
    QVERIFY(controller.root());
    QVERIFY(controller.window);

    QCOMPARE(controller.root()->property("isTouch").toBool(), isTouch);
    QCOMPARE(controller.root()->property("versionText").toString(), QStringLiteral("1.4.59"));
    QCOMPARE(controller.root()->property("isGreaterEqualsWin8").toBool(), false);
    QCOMPARE(controller.root()->property("isAutoStart").toBool(), autoStart);
    QCOMPARE(controller.root()->property("isDisableCpuIdle").toBool(), isDisableCpuIdle);
    QCOMPARE(controller.root()->property("isKeepACpuRunning").toBool(), isKeepACpuRunning);
    // Busy until the engine reports.
    QCOMPARE(controller.root()->property("status").toInt(), 1);

    QCOMPARE(controller.action(QStringLiteral("&Single Input"))->isChecked(), singlePointer);
    QCOMPARE(controller.action(QStringLiteral("&Multi Input"))->isChecked(), !singlePointer);
    QVERIFY(logCapture->contains(singlePointer ? QStringLiteral(" single pointer mode ")
                                               : QStringLiteral("Multi pointer mode ")));

    // With autostart on, every start registers it again and stores it.
    QCOMPARE(logCapture->contains(QStringLiteral("Autostart is enabled")), autoStart);
    QCOMPARE(GS::instance()->autoStart, autoStart);
    // With autostart off nothing is written at start. The file that cleanup() removed is then
    // still missing, and the third line reads as an empty string.
    QCOMPARE(userSettingsLines().value(2), autoStart ? QStringLiteral("1") : QString());

    // The saved processor mode is applied again.
    QTRY_COMPARE_WITH_TIMEOUT(startedPrograms(), QStringList{program}, waitMs);
    // The loop starts only after the program has, so its log line is waited for separately.
    if (cpuState == 2)
        QTRY_VERIFY_WITH_TIMEOUT(logCapture->contains(QStringLiteral("start wasting cpu now")), waitMs);

    QVERIFY(controller.window->isVisible());
    QCOMPARE(controller.window->windowTitle(), QStringLiteral("Toskal - QV"));
}

// The name is compared without regard to case but as a whole. "uNiTy" means no tray, while
// "Unity7" and the list "Unity:Unity7:ubuntu" are other desktops and keep it.
void TestMainWindow::unityDesktopHasNoTray_data()
{
    QTest::addColumn<QByteArray>("desktop");
    QTest::addColumn<bool>("hasTray");

    QTest::newRow("Unity") << QByteArray("Unity") << false;
    QTest::newRow("UNITY") << QByteArray("UNITY") << false;
    QTest::newRow("uNiTy") << QByteArray("uNiTy") << false;
    QTest::newRow("unset") << QByteArray() << true;
    QTest::newRow("GNOME") << QByteArray("GNOME") << true;
    QTest::newRow("Unity among others") << QByteArray("Unity:Unity7:ubuntu") << true;
    QTest::newRow("Unity7") << QByteArray("Unity7") << true;
}

void TestMainWindow::unityDesktopHasNoTray()
{
    QFETCH(QByteArray, desktop);
    QFETCH(bool, hasTray);

    // A null array stands for an unset variable, which is not the same as an empty one. The
    // variable must be set before create(), because the choice for or against a tray is made with
    // the controller.
    if (!desktop.isNull())
        qputenv("XDG_CURRENT_DESKTOP", desktop);
    const Controller controller = create();
    QCOMPARE(controller.tray() != nullptr, hasTray);
    if (hasTray)
        QVERIFY(controller.tray()->isVisible());

    // Skipping leaves the function here, after the checks of the tray icon itself, which need no
    // host.
    if (!trayHost)
        QSKIP("no tray host: notifications not checked");
    // Without a tray, notifications are dropped.
    QCOMPARE(notificationsDuring([&] { controller.view->showMessage(QStringLiteral("hello")); }),
             hasTray ? QStringList{QStringLiteral("Toskal | hello")} : QStringList{});
}

// The table holds the command's code and whether the scene is to show itself as loading
// afterwards, which only the two calibration starts, 0 and 1, do.
void TestMainWindow::commandsSendTheirCode_data()
{
    QTest::addColumn<QByteArray>("slot");
    QTest::addColumn<int>("code");
    QTest::addColumn<bool>("loading");
    QTest::addColumn<bool>("byCode");

    struct Row {
        const char* slot;
        int code;
        bool loading;
    };
    const Row rows[] = {
        {"startAutoCalibration", 0, true},
        {"startManualCalibration", 1, true},
        {"openSensorViewer", 2, false},
        {"startParallaxCorrection", 4, false},
        {"resetCalibration", 11, false},
        {"pauseResumeCalibration", 12, false},
        {"singlePointerMode", 14, false},
        {"multiPointerMode", 15, false},
        {"calibrateScanrail", 16, false},
        {"offsetCorrection", 17, false},
        {nullptr, 9, false}, // the input's two, which have no slot of their own
        {nullptr, 10, false},
    };
    // Through the command's slot, and through runCommand with its code, as
    // the scene and the bus give it: the same.
    for (const Row& row : rows) {
        // A command with a slot gives two rows, one without a slot only the runCommand row. Ten
        // commands with a slot and two without make 22 rows.
        if (row.slot)
            QTest::newRow(row.slot) << QByteArray(row.slot) << row.code << row.loading << false;
        QTest::addRow("runCommand(%d)", row.code) << QByteArray(row.slot) << row.code << row.loading << true;
    }
}

void TestMainWindow::commandsSendTheirCode()
{
    QFETCH(QByteArray, slot);
    QFETCH(int, code);
    QFETCH(bool, loading);
    QFETCH(bool, byCode);

    const Controller controller = create();
    // The manual calibration starts without the cache of the last one.
    QFile cache(cacheFile);
    // An empty file is enough, since only its existence is checked.
    QVERIFY(cache.open(QIODevice::WriteOnly));
    cache.close();

    // A new controller starts out busy. Reporting ready first makes sure that a loading flag seen
    // later comes from the command.
    controller.view->onStatusChanged(0); // ready: not busy
    QVERIFY(!controller.root()->property("isLoading").toBool());

    const int before = actionCount(code);
    // Reached by name, as the scene and the menus reach them.
    if (byCode)
        QVERIFY(QMetaObject::invokeMethod(controller.view, "runCommand", Q_ARG(int, code)));
    else
        QVERIFY(QMetaObject::invokeMethod(controller.view, slot.constData()));
    QTRY_COMPARE_WITH_TIMEOUT(actionCount(code), before + 1, waitMs);
    QCOMPARE(controller.root()->property("isLoading").toBool(), loading);
    // By now the command has been logged, so the file has been dealt with: code 1 has removed it,
    // every other code has left it alone.
    QCOMPARE(QFile::exists(cacheFile), code != 1);
    QFile::remove(cacheFile);
}

// The input mode is the one the controller starts with, where 0 is touch. The first two rows
// change the choice. The last clicks the option that is already active, and the command must go
// out all the same.
void TestMainWindow::inputChoiceReachesTheCommandChannel_data()
{
    QTest::addColumn<QString>("radio");
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("inputMode");

    QTest::newRow("finger") << QStringLiteral("fingerRadio") << 10 << 1;
    QTest::newRow("stylus") << QStringLiteral("stylusRadio") << 9 << 0;
    QTest::newRow("finger again") << QStringLiteral("fingerRadio") << 10 << 0;
}

// The scene's own input choice, through the command channel the controller
// gives it, into a command run.
void TestMainWindow::inputChoiceReachesTheCommandChannel()
{
    QFETCH(QString, radio);
    QFETCH(int, code);
    QFETCH(int, inputMode);

    const Controller controller = create(inputMode);
    controller.view->onStatusChanged(0); // ready: the choice is enabled
    // The view makes its content when it is first shown; found in the item
    // tree, not among the object children.
    const std::function<QQuickItem*(QQuickItem*, const QString&)> find =
        [&](QQuickItem* item, const QString& name) -> QQuickItem* {
        // Checks the item itself, then each child with its whole subtree, and stops at the first
        // match. The search calls itself, which is why it is held in a std::function. The result
        // is null if the name does not occur.
        if (item->objectName() == name)
            return item;
        for (QQuickItem* child : item->childItems()) {
            if (QQuickItem* found = find(child, name))
                return found;
        }
        return nullptr;
    };
    QQuickItem* view = find(controller.root(), QStringLiteral("inputSelection"));
    QVERIFY(view);
    // The buttons exist only after this call, so they have to be looked up after it.
    QVERIFY(QMetaObject::invokeMethod(view, "show"));
    QQuickItem* button = find(view, radio);
    QVERIFY(button);

    const int before = actionCount(code);
    QVERIFY(QMetaObject::invokeMethod(button, "click"));
    QTRY_COMPARE_WITH_TIMEOUT(actionCount(code), before + 1, waitMs);
    // The scene follows the click: code 10 stands for touch, code 9 for the stylus.
    QCOMPARE(controller.root()->property("isTouch").toBool(), code == 10);
}

// Only -1 and -12 block the reset. The other negative codes, -10 and -11, let it through, so a
// plain check for a negative status would not do.
void TestMainWindow::resetIsRefusedWhileNotConnectedOrGivenUp_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("sent");

    QTest::newRow("not connected") << -1 << false;
    QTest::newRow("given up") << -12 << false;
    QTest::newRow("ready") << 0 << true;
    QTest::newRow("recovering") << -10 << true;
    QTest::newRow("busy") << -11 << true;
}

// Triggers the menu entry with the window hidden. A reset that goes through changes the status and
// brings the window up; a refused one leaves both as they were.
void TestMainWindow::resetIsRefusedWhileNotConnectedOrGivenUp()
{
    QFETCH(int, status);
    QFETCH(bool, sent);

    const Controller controller = create();
    controller.view->onStatusChanged(status);
    controller.view->hideWindow();

    const int commandsBefore = logCapture->count(QStringLiteral("Do work"));
    const int resetsBefore = actionCount(11);
    QAction* reset = controller.action(QStringLiteral("&Reset"));
    QVERIFY(reset);
    // The list is compared only at the end, because without a tray host it is empty whatever
    // happened.
    const QStringList shown = notificationsDuring([&] { reset->trigger(); });

    if (!sent) {
        // Nothing is handed to the command channel at all.
        QCOMPARE(logCapture->count(QStringLiteral("Do work")), commandsBefore);
        QCOMPARE(controller.root()->property("status").toInt(), status);
        QVERIFY(!controller.window->isVisible());
    } else {
        QTRY_COMPARE_WITH_TIMEOUT(actionCount(11), resetsBefore + 1, waitMs);
        // Shown as not calibrated at once, without waiting for the engine.
        QCOMPARE(controller.root()->property("status").toInt(), -6);
        QVERIFY(controller.window->isVisible());
    }
    if (!trayHost)
        QSKIP("no tray host: notifications not checked");
    QCOMPARE(shown, sent ? QStringList{QStringLiteral("Toskal | Toskal not calibrated. Please Calibrate!")}
                         : QStringList{});
}

// A step that reads as a number is reported as a status; any other is called as a slot of that
// name. Status -6 and -14 notify each time they are reported, even twice in a row, and "other
// codes" includes 7, an unknown one.
void TestMainWindow::notificationsFollowTheirCause_data()
{
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QStringList>("expected");

    const QString notCalibrated = QStringLiteral("Toskal | Toskal not calibrated. Please Calibrate!");
    QTest::newRow("status -6") << QStringList{"-6"} << QStringList{notCalibrated};
    QTest::newRow("status -14") << QStringList{"-14"} << QStringList{notCalibrated};
    QTest::newRow("status -6 each time")
        << QStringList{"-6", "-6"} << QStringList{notCalibrated, notCalibrated};
    QTest::newRow("other codes") << QStringList{"0",   "1",   "-1",  "-2",  "-3", "-4",
                                                "-10", "-11", "-12", "-13", "7"}
                                 << QStringList{};
    QTest::newRow("single pointer, twice") << QStringList{"singlePointerMode", "singlePointerMode"}
                                           << QStringList{"Toskal | Single Input(Mouse) mode is active",
                                                          "Toskal | Single Input(Mouse) mode is active"};
    QTest::newRow("multi pointer") << QStringList{"multiPointerMode"}
                                   << QStringList{"Toskal | Multi Input (Touch) mode is active"};
    QTest::newRow("pause, then resume")
        << QStringList{"pauseResumeCalibration", "pauseResumeCalibration"}
        << QStringList{"Toskal | Calibration is paused! Mouse/Touch will not work",
                       "Toskal | Calibration resumed"};
    QTest::newRow("commands without notification")
        << QStringList{"startAutoCalibration", "startManualCalibration",
                       "openSensorViewer",     "startParallaxCorrection",
                       "calibrateScanrail",    "offsetCorrection",
                       "hideMessage"}
        << QStringList{};
}

void TestMainWindow::notificationsFollowTheirCause()
{
    QFETCH(QStringList, steps);
    QFETCH(QStringList, expected);
    if (!trayHost)
        QSKIP("no tray host: notifications cannot be seen");

    const Controller controller = create();
    const QStringList shown = notificationsDuring([&] {
        // The steps run inside a lambda. A failing check in it leaves only the lambda, but the
        // failure is still recorded for the test.
        for (const QString& cause : steps) {
            bool isStatus = false;
            const int status = cause.toInt(&isStatus);
            if (isStatus)
                controller.view->onStatusChanged(status);
            else
                QVERIFY(QMetaObject::invokeMethod(controller.view, cause.toLatin1().constData()));
        }
    });
    QCOMPARE(shown, expected);
}

// The flag flips with each call, so an odd number of calls ends in pause and an even number in
// running.
void TestMainWindow::pauseResumeLogsEveryCall_data()
{
    QTest::addColumn<int>("calls");
    QTest::addColumn<bool>("paused");
    QTest::newRow("once: paused") << 1 << true;
    QTest::newRow("twice: resumed") << 2 << false;
    QTest::newRow("three times: paused") << 3 << true;
}

// "pause resume" is logged word for word at every call, whichever way it
// goes; the same command goes out each time and the scene follows the
// controller's own flag.
void TestMainWindow::pauseResumeLogsEveryCall()
{
    QFETCH(int, calls);
    QFETCH(bool, paused);
    const Controller controller = create();
    // Cleared after the controller exists, so the counts below cover these calls alone and need no
    // starting value.
    logCapture->clear();
    for (int call = 0; call < calls; ++call)
        controller.view->pauseResumeCalibration();
    QCOMPARE(logCapture->lines().count(QStringLiteral("pause resume")), calls);
    QCOMPARE(controller.root()->property("pauseCalib").toBool(), paused);
    QTRY_COMPARE_WITH_TIMEOUT(actionCount(12), calls, waitMs);
}

void TestMainWindow::pointerModeSetsTheCheckMarks()
{
    // Starts in multi pointer mode, so the first call below is a real change and the second one
    // changes it back.
    const Controller controller = create();
    QAction* single = controller.action(QStringLiteral("&Single Input"));
    QAction* multi = controller.action(QStringLiteral("&Multi Input"));
    QVERIFY(single && multi);

    controller.view->setPointerMode(true);
    QVERIFY(single->isChecked() && !multi->isChecked());
    controller.view->setPointerMode(false);
    QVERIFY(!single->isChecked() && multi->isChecked());

    // The menu entries switch the mode and send it.
    const int before = actionCount(14);
    // Unlike setPointerMode(), which is checked above for its marks, the menu entry must also
    // produce a command.
    single->trigger();
    QVERIFY(single->isChecked() && !multi->isChecked());
    QTRY_COMPARE_WITH_TIMEOUT(actionCount(14), before + 1, waitMs);

    // The entries exist, but only "File" and "Calibration" are offered.
    QStringList titles;
    for (QAction* menu : controller.window->findChild<QMenuBar*>()->actions())
        titles.append(menu->text());
    QCOMPARE(titles, (QStringList{"File", "Calibration"}));
    QStringList entries;
    for (QMenu* menu : controller.window->findChildren<QMenu*>()) {
        // The window has other menus that the bar does not offer, so only these two are collected.
        if (menu->title() == QLatin1String("File") || menu->title() == QLatin1String("Calibration")) {
            for (QAction* action : menu->actions())
                entries.append(menu->title() + QLatin1Char('/') + action->text());
        }
    }
    // The search for children does not promise the order of the menu bar. Sorting makes the
    // comparison independent of it; the ampersand sorts before letters, so "&Reset" comes before
    // "Restart Engine".
    entries.sort();
    QCOMPARE(entries, (QStringList{"Calibration/&Reset", "Calibration/Restart Engine", "File/&Exit",
                                   "File/&Hide", "File/Save Diagnostics..."}));
}

void TestMainWindow::closingHidesToTheBackground_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("window close button") << "close";
    QTest::newRow("&Hide in the File menu") << "hide";
    QTest::newRow("scene asks to close") << "scene";
}

// Closes the window twice in the same way. The hint about the background is expected the first
// time only, while the hiding itself must work both times.
void TestMainWindow::closingHidesToTheBackground()
{
    QFETCH(QString, how);

    const Controller controller = create();
    auto closeWindow = [&] {
        // close() returns false because the window refuses the close event and is hidden instead.
        if (how == QLatin1String("close"))
            QVERIFY(!controller.window->close());
        else if (how == QLatin1String("hide"))
            controller.action(QStringLiteral("&Hide"))->trigger();
        else
            QVERIFY(QMetaObject::invokeMethod(controller.root(), "windowClosing"));
    };

    QVERIFY(controller.window->isVisible());
    const QStringList first = notificationsDuring(closeWindow);
    QVERIFY(!controller.window->isVisible());

    controller.view->showWindow();
    QVERIFY(controller.window->isVisible());
    const QStringList second = notificationsDuring(closeWindow);
    QVERIFY(!controller.window->isVisible());
    // Hidden, never closed or destroyed.
    QVERIFY(!windows.last().isNull());

    if (!trayHost)
        QSKIP("no tray host: notifications not checked");
    QCOMPARE(first,
             QStringList{QStringLiteral(
                 "Toskal | Running in background, you can open and quit the window from the icon-tray.")});
    QCOMPARE(second, QStringList{});
}

// Equal minimum and maximum sizes are what pins the window, so a later resize() is clamped back to
// the same size.
void TestMainWindow::windowCannotBeResized()
{
    const Controller controller = create();
    MyWidget* window = controller.window;
    const QSize size = window->size();
    QCOMPARE(window->minimumSize(), size);
    QCOMPARE(window->maximumSize(), size);
    QVERIFY(!(window->windowFlags() & Qt::WindowMaximizeButtonHint));

    // The whole scene and the menu bar fit in.
    QMenuBar* menuBar = window->findChild<QMenuBar*>();
    QVERIFY(menuBar);
    QVERIFY(menuBar->isVisible());
    QVERIFY(size.width() >= 450);
    QVERIFY(size.height() >= 240 + menuBar->height());

    window->resize(size * 2);
    QCOMPARE(window->size(), size);
    // Also once everything pending has been laid out: the scene keeps its
    // whole size below the menu bar.
    QVERIFY(QTest::qWaitForWindowExposed(window));
    // Lets pending layout requests run. A layout could otherwise still change the sizes after they
    // were checked.
    QCoreApplication::processEvents();
    QCOMPARE(window->size(), size);
    QWidget* container = nullptr;
    // The scene sits in a container widget that is a direct child of the window. It is found as
    // the child that is neither the menu bar nor a window of its own.
    for (QWidget* child : window->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (child != menuBar && !child->isWindow()) // the window's pop-up menus are windows
            container = child;
    }
    QVERIFY(container);
    QCOMPARE(container->size(), QSize(450, 240));
    // For a QRect, bottom() is top + height - 1. With a menu bar at 0 and 22 high it is 21, so a
    // container placed directly below starts at 22 and passes.
    QVERIFY(container->geometry().top() > menuBar->geometry().bottom());
    QVERIFY(window->rect().contains(container->geometry()));
}

// The busy sign draws frames only while the window can be seen: not once
// it is hidden to the background or minimised.
void TestMainWindow::spinnerTurnsOnlyWhileSeen_data()
{
    QTest::addColumn<bool>("minimise");
    QTest::newRow("hidden") << false;
    QTest::newRow("minimised") << true;
}

void TestMainWindow::spinnerTurnsOnlyWhileSeen()
{
    QFETCH(bool, minimise);
    const Controller controller = create();
    // The animation depends on the window being seen, so the test waits until it really is on the
    // screen.
    QVERIFY(QTest::qWaitForWindowExposed(controller.window));
    QObject* spin = controller.root()->findChild<QObject*>(QStringLiteral("spinAnimation"));
    QVERIFY(spin);
    // Busy since start-up ("Starting up...").
    QTRY_VERIFY_WITH_TIMEOUT(spin->property("running").toBool(), waitMs);

    if (minimise)
        controller.window->showMinimized();
    else
        controller.view->onClosing();
    // Minimising goes through the window manager and takes effect later, hence the wait. Once the
    // scene knows it is out of sight, the animation must have stopped already, so the next check
    // does not wait.
    QTRY_VERIFY_WITH_TIMEOUT(!controller.root()->property("sceneShown").toBool(), waitMs);
    QVERIFY(!spin->property("running").toBool());

    controller.view->showWindow();
    // The minimised row also asks for the normal state explicitly before the animation is expected
    // again.
    if (minimise)
        controller.window->showNormal();
    QTRY_VERIFY_WITH_TIMEOUT(spin->property("running").toBool(), waitMs);
}

void TestMainWindow::statusShowsAHiddenWindow_data()
{
    QTest::addColumn<bool>("fromListener");
    QTest::newRow("status listener") << true;
    QTest::newRow("command channel") << false;
}

// Emits the signal from either of the two singletons that report a status. Both must lead to the
// same result: the scene takes the status and the hidden window comes back.
void TestMainWindow::statusShowsAHiddenWindow()
{
    QFETCH(bool, fromListener);

    const Controller controller = create();
    controller.view->onClosing();
    QVERIFY(!controller.window->isVisible());

    // Both branches need the same type, so each pointer is cast to the common base class.
    QObject* source = fromListener ? static_cast<QObject*>(StatusListener::instance())
                                   : static_cast<QObject*>(SdkHelper::instance());
    // A signal can be invoked by name like a slot, which has the same effect as the source
    // emitting it.
    QVERIFY(QMetaObject::invokeMethod(source, "statusChanged", Q_ARG(int, 0)));
    QTRY_COMPARE_WITH_TIMEOUT(controller.root()->property("status").toInt(), 0, waitMs);
    QVERIFY(controller.window->isVisible());
    QVERIFY(logCapture->contains(QStringLiteral("status 0")));
}

// Only the plain click and the middle click bring the window up. A double click or the context
// menu must leave it hidden.
void TestMainWindow::onlyAPlainTrayClickShowsTheWindow_data()
{
    QTest::addColumn<int>("reason");
    QTest::addColumn<bool>("shows");

    QTest::newRow("click") << int(QSystemTrayIcon::Trigger) << true;
    QTest::newRow("double click") << int(QSystemTrayIcon::DoubleClick) << false;
    QTest::newRow("context menu") << int(QSystemTrayIcon::Context) << false;
    // A status notifier item's secondary activation; some trays offer no
    // plain click.
    QTest::newRow("middle click") << int(QSystemTrayIcon::MiddleClick) << true;
    QTest::newRow("unknown") << int(QSystemTrayIcon::Unknown) << false;
}

void TestMainWindow::onlyAPlainTrayClickShowsTheWindow()
{
    QFETCH(int, reason);
    QFETCH(bool, shows);

    const Controller controller = create();
    TrayIcon* tray = controller.tray();
    QVERIFY(tray);
    controller.view->hideWindow();

    emit tray->activated(QSystemTrayIcon::ActivationReason(reason));
    // Checked without waiting, so the click must be handled within the emit itself.
    QCOMPARE(controller.window->isVisible(), shows);

    // A click on a notification shows the window too.
    controller.view->hideWindow();
    // The window was hidden again just before, so it can only have been shown by this signal.
    emit tray->messageClicked();
    QVERIFY(controller.window->isVisible());

    // The tray menu: the ways out of an engine failure, then the exit.
    QVERIFY(tray->contextMenu());
    QStringList entries;
    // Separators have no text worth comparing. Writing them as "-" puts the grouping of the menu
    // into the comparison too.
    for (QAction* action : tray->contextMenu()->actions())
        entries.append(action->isSeparator() ? QStringLiteral("-") : action->text());
    QCOMPARE(entries,
             (QStringList{"Open Toskal", "-", "Restart Engine", "Save Diagnostics...", "-", "Exit"}));
}

void TestMainWindow::trayMenuOpensTheWindow()
{
    // Started hidden by the login item, then opened from the tray menu.
    const Controller controller = create(0, 1, 0, false, true);
    TrayIcon* tray = controller.tray();
    QVERIFY(tray && tray->contextMenu());
    QVERIFY(!controller.window->isVisible());

    // Taken by position and then checked by its text, so a change in the menu's order is noticed
    // here.
    QAction* open = tray->contextMenu()->actions().first();
    QCOMPARE(open->text(), QStringLiteral("Open Toskal"));
    open->trigger();
    QVERIFY(controller.window->isVisible());
    QVERIFY(!controller.window->isMinimized());

    // Minimised meanwhile, it comes back the same way.
    controller.window->showMinimized();
    // The minimised state must have arrived first. Otherwise the last check could pass on a window
    // that was not minimised at all.
    QTRY_VERIFY_WITH_TIMEOUT(controller.window->isMinimized(), waitMs);
    open->trigger();
    QTRY_VERIFY_WITH_TIMEOUT(!controller.window->isMinimized(), waitMs);
    QVERIFY(controller.window->isVisible());
}

void TestMainWindow::desktopRestoreEndsTheHiddenStart_data()
{
    QTest::addColumn<QByteArray>("desktop");
    QTest::newRow("tray") << QByteArray("XFCE");
    QTest::newRow("no tray") << QByteArray("Unity");
}

// After a hidden start, status reports must not bring the window up until it has been shown once,
// here by the desktop. The test follows that change from start to end, with and without a tray.
void TestMainWindow::desktopRestoreEndsTheHiddenStart()
{
    QFETCH(QByteArray, desktop);
    qputenv("XDG_CURRENT_DESKTOP", desktop);
    const bool withTray = desktop != "Unity";

    // A hidden start: without a tray the window ends up minimised once no
    // panel has turned up (after 5 s, here shortened).
    TestWaits::setForTests("panel", 300);
    // Puts the wait back however the function is left, also when a failing check returns early.
    auto defaultWait = qScopeGuard([] { TestWaits::setForTests("panel", 0); });
    const Controller controller = create(0, 1, 0, false, true);
    if (withTray)
        QVERIFY(!controller.window->isVisible());
    else
        QTRY_VERIFY_WITH_TIMEOUT(controller.window->isMinimized(), waitMs);
    // The log is searched back to its last clearing. The tray row therefore has to run before the
    // row without a tray, which writes this line.
    QVERIFY(logCapture->contains(QStringLiteral("Started hidden without a tray")) != withTray);
    QVERIFY(QMetaObject::invokeMethod(StatusListener::instance(), "statusChanged", Q_ARG(int, 0)));
    QTRY_COMPARE_WITH_TIMEOUT(controller.root()->property("status").toInt(), 0, waitMs);
    // This is the difference from statusShowsAHiddenWindow(): during a hidden start the same
    // report updates the scene but leaves the window out of sight.
    QVERIFY(!controller.window->isVisible() || controller.window->isMinimized());

    // The desktop restores the window (its task bar), not the controller.
    controller.window->setWindowState(Qt::WindowNoState);
    controller.window->show();
    QTRY_VERIFY_WITH_TIMEOUT(controller.window->isVisible() && !controller.window->isMinimized(), waitMs);

    // The hidden start is over: after a close, the engine's next report
    // brings the window up as after any other start.
    controller.view->onClosing();
    // With a tray the window is hidden, without one it may be minimised instead; either counts as
    // out of sight.
    QTRY_VERIFY_WITH_TIMEOUT(!controller.window->isVisible() || controller.window->isMinimized(), waitMs);
    QVERIFY(QMetaObject::invokeMethod(StatusListener::instance(), "statusChanged", Q_ARG(int, -6)));
    QTRY_COMPARE_WITH_TIMEOUT(controller.root()->property("status").toInt(), -6, waitMs);
    QTRY_VERIFY_WITH_TIMEOUT(controller.window->isVisible() && !controller.window->isMinimized(), waitMs);

    // Minimised by the desktop, the window counts as out of sight: a change
    // of the desktop's resolution leaves it there.
    controller.window->showMinimized();
    QTRY_VERIFY_WITH_TIMEOUT(controller.window->isMinimized(), waitMs);
    emit ResolutionChangeNotifier::instance()->resolutionChanged(1920, 1080);
    // Checked right after the emit, as the notifier's signal is handled directly.
    QVERIFY(controller.window->isMinimized());
}

// The counterpart for a window that was not minimised: a visible one stays visible and a hidden
// one stays hidden when the resolution changes.
void TestMainWindow::resolutionChangeKeepsTheWindowState()
{
    const Controller controller = create();
    ResolutionChangeNotifier* notifier = ResolutionChangeNotifier::instance();

    emit notifier->resolutionChanged(1280, 1024);
    QVERIFY(controller.window->isVisible());

    controller.view->hideWindow();
    emit notifier->resolutionChanged(1920, 1080);
    QVERIFY(!controller.window->isVisible());
}

// Each toggle switches its own mode on, or back to normal if it is already on: stress goes from 0
// or 1 to 2 and from 2 to 0, idle from 0 or 2 to 1 and from 1 to 0. An unknown mode such as 5
// stays as it is. Only a result of 1 starts the disabling program.
void TestMainWindow::processorModesToggle_data()
{
    QTest::addColumn<int>("from");
    QTest::addColumn<QString>("toggle");
    QTest::addColumn<int>("to");
    QTest::addColumn<QString>("program");

    QTest::newRow("normal, stress on") << 0 << "toggleKeepACpuAwake" << 2 << "EnableCpuIdleMode.exe";
    QTest::newRow("stress off") << 2 << "toggleKeepACpuAwake" << 0 << "EnableCpuIdleMode.exe";
    QTest::newRow("stress, idle off") << 2 << "toggleProcessorIdleMode" << 1 << "DisableCpuIdleMode.exe";
    QTest::newRow("idle off, stress on") << 1 << "toggleKeepACpuAwake" << 2 << "EnableCpuIdleMode.exe";
    QTest::newRow("normal, idle off") << 0 << "toggleProcessorIdleMode" << 1 << "DisableCpuIdleMode.exe";
    QTest::newRow("idle back on") << 1 << "toggleProcessorIdleMode" << 0 << "EnableCpuIdleMode.exe";
    QTest::newRow("unknown mode stays, idle")
        << 5 << "toggleProcessorIdleMode" << 5 << "EnableCpuIdleMode.exe";
    QTest::newRow("unknown mode stays, stress") << 5 << "toggleKeepACpuAwake" << 5 << "EnableCpuIdleMode.exe";
}

// The controller starts one program for the saved mode and the toggle a second one, both in the
// same step, hence the sizes 1 and 2 below.
void TestMainWindow::processorModesToggle()
{
    QFETCH(int, from);
    QFETCH(QString, toggle);
    QFETCH(int, to);
    QFETCH(QString, program);

    // Taken before create(), since a controller that starts in stress mode adds a loop of its own.
    const int spinsBefore = logCapture->count(QStringLiteral("start wasting cpu now"));
    const Controller controller = create(0, 1, from);
    QTRY_COMPARE_WITH_TIMEOUT(startedPrograms().size(), 1, waitMs);
    // Stress mode spins once its program has been started, a while after the
    // controller exists.
    if (from == 2)
        QTRY_COMPARE_WITH_TIMEOUT(logCapture->count(QStringLiteral("start wasting cpu now")), spinsBefore + 1,
                                  waitMs);
    // Both counts are taken after the start has settled, so what is added later comes from the
    // toggle.
    const int spinsStarted = logCapture->count(QStringLiteral("start wasting cpu now"));
    const int spinsEnded = logCapture->count(QStringLiteral("not wasting cpu now"));

    QVERIFY(QMetaObject::invokeMethod(controller.view, toggle.toLatin1().constData()));

    QCOMPARE(int(GS::instance()->cpuState), to);
    QCOMPARE(controller.root()->property("isDisableCpuIdle").toBool(), to == 1);
    QCOMPARE(controller.root()->property("isKeepACpuRunning").toBool(), to == 2);
    QTRY_COMPARE_WITH_TIMEOUT(startedPrograms().size(), 2, waitMs);
    QCOMPARE(startedPrograms().last(), program);
    // Every toggle stores the mode.
    QCOMPARE(userSettingsLines().value(4), QString::number(to));

    if (to == 2)
        QTRY_COMPARE_WITH_TIMEOUT(logCapture->count(QStringLiteral("start wasting cpu now")),
                                  spinsStarted + 1, waitMs);
    if (from == 2)
        QTRY_COMPARE_WITH_TIMEOUT(logCapture->count(QStringLiteral("not wasting cpu now")), spinsEnded + 1,
                                  waitMs);
    // Checks the exact number once the waits are over. From 1 to 2 exactly one loop is added; from
    // 2 to 0 none is, and the old one has ended.
    QCOMPARE(logCapture->count(QStringLiteral("start wasting cpu now")), spinsStarted + (to == 2 ? 1 : 0));
}

// Toggles faster than a program starts: each entry into stress mode asks for
// its loop only after its program has been started, when the mode may have
// been left, or left and entered again, in the meantime.
void TestMainWindow::quickTogglesSpinOnceAtMost_data()
{
    QTest::addColumn<QStringList>("toggles");
    QTest::addColumn<int>("loops");

    const QString stress = QStringLiteral("toggleKeepACpuAwake");
    const QString idle = QStringLiteral("toggleProcessorIdleMode");
    // Traced from mode 0, "on, off, on" goes 2, 0, 2 and "on, idle, on" goes 2, 1, 2. Both end in
    // stress mode and must have one loop, not one for each entry. "on, off" ends in 0 and must
    // have none.
    QTest::newRow("on, off, on") << QStringList{stress, stress, stress} << 1;
    QTest::newRow("on, idle, on") << QStringList{stress, idle, stress} << 1;
    QTest::newRow("on, off, on, off, on") << QStringList{stress, stress, stress, stress, stress} << 1;
    QTest::newRow("on, off") << QStringList{stress, stress} << 0;
}

void TestMainWindow::quickTogglesSpinOnceAtMost()
{
    QFETCH(QStringList, toggles);
    QFETCH(int, loops);

    const Controller controller = create(0, 1, 0);
    QTRY_COMPARE_WITH_TIMEOUT(startedPrograms().size(), 1, waitMs);
    // Taken once the program of the start has been recorded, so the controller's own beginnings
    // are not counted.
    const int workersBefore = logCapture->count(QStringLiteral("Do work"));
    const int spinsBefore = logCapture->count(QStringLiteral("start wasting cpu now"));

    // No events are processed between the toggles, so nothing queued for this thread can run
    // before the last of them.
    for (const QString& toggle : toggles)
        QVERIFY(QMetaObject::invokeMethod(controller.view, toggle.toLatin1().constData()));
    // Programs start in the order asked for: once this last one has, every
    // earlier one has too, and what was to follow them waits in this
    // thread's queue.
    controller.view->enableProcessorIdleMode();
    // One program from the start, one for each toggle and the one just asked for: three toggles
    // give five.
    QTRY_COMPARE_WITH_TIMEOUT(startedPrograms().size(), toggles.size() + 2, waitMs);
    // Delivers what is waiting in this thread's queue, so any loop that is going to be asked for
    // has been asked for before the count.
    QCoreApplication::sendPostedEvents();

    // Every loop has its own thread, started by now.
    QCOMPARE(logCapture->count(QStringLiteral("Do work")) - workersBefore, loops);
    QTRY_COMPARE_WITH_TIMEOUT(logCapture->count(QStringLiteral("start wasting cpu now")) - spinsBefore, loops,
                              waitMs);
}

// Switches on and then off again. Switching off stores "0", which differs from the missing file at
// the start, so both states are written out.
void TestMainWindow::autostartToggles()
{
    const Controller controller = create(0, 1, 0, false);
    QVERIFY(userSettingsLines().isEmpty()); // nothing stored at start

    for (bool expected : {true, false}) {
        const int clicks = logCapture->count(QStringLiteral("auto Start clicked"));
        controller.view->toggleAutoStart();
        QCOMPARE(logCapture->count(QStringLiteral("auto Start clicked")), clicks + 1);
        QCOMPARE(controller.root()->property("isAutoStart").toBool(), expected);
        QCOMPARE(GS::instance()->autoStart, expected);
        QCOMPARE(userSettingsLines().value(2), expected ? QStringLiteral("1") : QStringLiteral("0"));
    }
}

void TestMainWindow::logWindowShowsTheLog()
{
    // Every message goes through the application's own handler here.
    const QtMessageHandler previous = qInstallMessageHandler(myMessageOutput);
    // Runs on every way out of the test. The pointer is cleared before the handler is exchanged,
    // and both happen before cleanup() deletes the controller.
    auto restore = qScopeGuard([previous] {
        mainWindow = nullptr;
        qInstallMessageHandler(previous);
    });

    qDebug() << "logged before the controller exists";
    const Controller controller = create();
    // Gives the handler the controller that its messages are passed to. The line logged before
    // this must not appear in the window.
    mainWindow = controller.view;
    const int kept = LogWindow::maximumLines;
    for (int i = 0; i < kept + 10; ++i)
        qDebug().noquote() << QStringLiteral("early line %1 #").arg(i);
    qDebug() << "logged while the log window was never open";

    // Looks the window up anew each time, because it does not exist before it is first opened. The
    // result is a list so that a second window would be noticed.
    auto findLogWindow = [] {
        QList<QQuickWindow*> found;
        for (QWindow* window : QGuiApplication::topLevelWindows()) {
            if (window->title() == QLatin1String("Log Window"))
                found.append(qobject_cast<QQuickWindow*>(window));
        }
        return found;
    };
    // Gives an empty string while there is no window or text item, so it can be polled without
    // further checks.
    auto logText = [&] {
        const QList<QQuickWindow*> found = findLogWindow();
        QObject* text =
            found.isEmpty() ? nullptr : found.first()->findChild<QObject*>(QStringLiteral("logText"));
        return text ? text->property("text").toString() : QString();
    };

    // Handed over to the GUI thread, they wait for the window.
    QCoreApplication::processEvents();
    // Logging alone must not create the window.
    QVERIFY(findLogWindow().isEmpty());
    controller.view->openLogWindow();
    QCOMPARE(findLogWindow().size(), 1);
    QVERIFY(findLogWindow().first()->isVisible());

    // The story so far: the most recent lines since the controller exists,
    // each as the handler wrote it.
    QTRY_VERIFY_WITH_TIMEOUT(logText().contains(QStringLiteral("logged while the log window was never open")),
                             waitMs);
    const QString text = logText();
    QVERIFY(!text.contains(QStringLiteral("logged before the controller exists")));
    QVERIFY(!text.contains(QStringLiteral("early line 0 #")));
    QVERIFY(text.contains(QStringLiteral("early line %1 #").arg(kept + 9)));
    QVERIFY(text.split(QLatin1Char('\n')).size() <= kept);
    // The line must stand on its own: a line start, date and time, the type, the message, then the
    // source position in brackets. A line break is added to the text so that the pattern also fits
    // the last line.
    QVERIFY(QRegularExpression(
                QStringLiteral("(^|\\n)\\d\\d\\.\\d\\d\\.\\d{4} \\d\\d:\\d\\d:\\d\\d: Debug: logged while "
                               "the log window was never open \\(.*tst_mainwindow\\.cpp:\\d+, .*\\)\\n"))
                .match(text + QLatin1Char('\n'))
                .hasMatch());

    // New lines follow, also from other threads.
    std::thread([] { qDebug() << "logged on another thread"; }).join();
    // The other thread has ended by now, but its message still has to pass through the GUI
    // thread's queue, which this wait keeps running.
    QTRY_VERIFY_WITH_TIMEOUT(logText().contains(QStringLiteral("logged on another thread")), waitMs);

    // Closed and opened again: the same window.
    findLogWindow().first()->close();
    QTRY_VERIFY_WITH_TIMEOUT(!findLogWindow().first()->isVisible(), waitMs);
    controller.view->openLogWindow();
    QCOMPARE(findLogWindow().size(), 1);
    QVERIFY(findLogWindow().first()->isVisible());
}

void TestMainWindow::exitEndsTheEventLoopAndLaterClosesDoNothing()
{
    // Starts with idling disabled, so the exit has something to give back.
    const Controller controller = create(0, 1, 1);
    QTRY_COMPARE_WITH_TIMEOUT(startedPrograms(), QStringList{"DisableCpuIdleMode.exe"}, waitMs);
    TrayIcon* tray = controller.tray();
    QVERIFY(tray && tray->isVisible());

    // Chosen from the tray menu, inside a running event loop, which it ends
    // with code 0.
    QTimer::singleShot(0, tray->contextMenu()->actions().last(), &QAction::trigger);
    // If Exit does not end the loop, this does so after the time limit with another code. The test
    // then fails instead of hanging.
    QTimer::singleShot(waitMs, qApp, [] { QCoreApplication::exit(99); });
    QCOMPARE(QCoreApplication::exec(), 0);

    QVERIFY(logCapture->contains(QStringLiteral("Quit Toskal clicked")));
    QVERIFY(!tray->isVisible());
    QVERIFY(!controller.window->isVisible());
    // The processor idle state is given back; the stored mode stays.
    QTRY_COMPARE_WITH_TIMEOUT(startedPrograms(),
                              (QStringList{"DisableCpuIdleMode.exe", "EnableCpuIdleMode.exe"}), waitMs);
    QCOMPARE(controller.root()->property("isDisableCpuIdle").toBool(), false);
    // The scene shows idling as enabled again, but the setting keeps 1, so the next start can
    // apply the chosen mode again.
    QCOMPARE(int(GS::instance()->cpuState), 1);

    // From now on close requests change nothing.
    controller.window->show();
    notifications.shown.clear();
    // Before the exit, the same requests hid the window, as closingHidesToTheBackground() checks.
    // Now close() is still refused, but the window stays where it is and no hint appears.
    QVERIFY(!controller.window->close());
    controller.action(QStringLiteral("&Hide"))->trigger();
    QVERIFY(controller.window->isVisible());
    QCOMPARE(notifications.shown, QStringList{});
}

int main(int argc, char** argv)
{
    // Notifications are only seen with a tray: a private X display with a
    // tray host gives them a home. Without one the suite runs offscreen and
    // skips only what needs the tray.
    XvfbSession display(XvfbSession::WithTray);
    // Has to happen before the application object is made, because Qt connects to the display in
    // its constructor. The session is declared first and so outlives both the application and the
    // test object.
    if (display.hasTray())
        display.useInThisProcess();
    else
        qWarning("No virtual display with a tray (%s): notifications are not checked",
                 qPrintable(display.errorString()));

    QApplication app(argc, argv);
    // The tests hide and close windows all the time. Without this, closing the last one could end
    // an event loop with code 0, which the exit test takes as the work of the menu entry.
    QApplication::setQuitOnLastWindowClosed(false);
    TestMainWindow test(display.hasTray());
    // Gives the number of failed tests, so the process ends with 0 only if none failed.
    return QTest::qExec(&test, argc, argv);
}

#include "tst_mainwindow.moc"

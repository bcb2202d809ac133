#include "enginestate.h"
#include "enginestatus.h"
#include "filehelper.h"
#include "globalsettings.h"
#include "logcapture.h"
#include "mainwindow.h"
#include "modeprogramstandins.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QQuickItem>
#include <QScreen>
#include <QStandardPaths>
#include <QWidget>
#include <QtTest>
#include <qpa/qwindowsysteminterface.h>

// The controller's desktop members: the autostart check box, the two
// processor modes and the reaction to a new desktop resolution.
class TestMainWindowDesktop : public QObject
{
    Q_OBJECT

private:
    ModeProgramStandIns standIns;
    // Not deleted through this pointer: it goes with the controller's top-level widget in
    // cleanupTestCase and must not be used after that.
    MainWindow* window = nullptr;

    static QString userSettingsPath() { return QString::fromStdString(GS::instance()->userIniPath); }

    // One entry per line of the settings file, addressed by position: the tests read index 2 for
    // autostart and index 4 for the processor mode. An unreadable file gives an empty list, so
    // value(n) returns an empty string and the comparison fails instead of reading out of range.
    static QStringList userSettings()
    {
        QFile file(userSettingsPath());
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QString::fromLatin1(file.readAll()).split(QLatin1Char('\n'));
    }

    static QString autostartFolder()
    {
        return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
               QStringLiteral("/autostart");
    }

    // Counts only desktop entries whose Exec value starts with this executable's full path in
    // quotes, so other programs' entries don't matter. A missing folder counts as 0.
    static int loginItemsOfThisProgram()
    {
        int count = 0;
        const QDir dir(autostartFolder());
        for (const QString& name : dir.entryList({QStringLiteral("*.desktop")}, QDir::Files)) {
            QFile file(dir.filePath(name));
            if (file.open(QIODevice::ReadOnly) &&
                file.readAll().contains("Exec=\"" + QCoreApplication::applicationFilePath().toUtf8() + "\""))
                ++count;
        }
        return count;
    }

    QQuickItem* scene() const { return window->rootObject(); }

    // Searches by title and also finds the window while it is hidden; null when no top-level
    // widget has that title.
    static QWidget* controllerWindow()
    {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (widget->windowTitle() == QLatin1String("Toskal - QV"))
                return widget;
        }
        return nullptr;
    }

    // Brings the processor mode to state the way the controller applies it,
    // including the spinning thread of mode 2.
    void applyMode(int state, LogCapture& log)
    {
        // Read before cpuState is overwritten: the old mode decides whether a thread's end or a
        // thread's start has to be awaited.
        const bool wasSpinning = GS::instance()->cpuState == 2;
        const int stopsBefore = log.count(QStringLiteral("not wasting cpu now"));
        // Storing a value other than 2 is enough to end the spinning thread; no call to the window
        // comes before the wait for its log line. Modes other than 2 are only stored, so no
        // program starts for them here.
        GS::instance()->cpuState = state;
        if (wasSpinning && state != 2)
            QTRY_COMPARE_WITH_TIMEOUT(log.count(QStringLiteral("not wasting cpu now")), stopsBefore + 1,
                                      30000);
        // Skipped when mode 2 already runs, as no second start line would be due.
        if (state == 2 && !wasSpinning) {
            const int startsBefore = log.count(QStringLiteral("start wasting cpu now"));
            standIns.clear();
            window->setCpuState();
            // Its program has run before the caller looks at programs again.
            QTRY_COMPARE_WITH_TIMEOUT(standIns.started().size(), 1, 30000);
            QTRY_COMPARE_WITH_TIMEOUT(log.count(QStringLiteral("start wasting cpu now")), startsBefore + 1,
                                      30000);
        }
    }

private slots:
    void initTestCase()
    {
        QVERIFY(standIns.isReady());

        // Saved: autostart off, normal processor mode.
        QVERIFY(QDir().mkpath(FileHelper::workingDirectory()));
        QFile saved(FileHelper::workingDirectory() + QStringLiteral("/user.ini"));
        QVERIFY(saved.open(QIODevice::WriteOnly));
        // Eleven values, one per line. Index 2 is 0 (autostart off) and index 4 is 0 (normal
        // mode).
        saved.write("0\n0\n0\n1\n0\n1\n1\n0\n0\n1\n1");
        saved.close();
        QCOMPARE(GS::instance()->autoStart, false);

        // Registers the compiled-in resources before the window is built, as resources in a static
        // library are not registered on their own.
        Q_INIT_RESOURCE(res);
        window = new MainWindow(QStringLiteral("Open"), QStringLiteral("Exit"), QStringLiteral("1.4.59"));
        mainWindow = window;
        QVERIFY(scene());

        // With autostart off, start-up leaves the login items alone; the
        // saved mode is applied.
        QCOMPARE(loginItemsOfThisProgram(), 0);
        QTRY_COMPARE_WITH_TIMEOUT(standIns.started(), QStringList{QStringLiteral("EnableCpuIdleMode.exe")},
                                  30000);
    }

    void autostartCheckBoxFollowsLoginItemAndSettings()
    {
        LogCapture log;
        window->toggleAutoStart();
        QCOMPARE(log.count(QStringLiteral("auto Start clicked")), 1);
        QCOMPARE(scene()->property("isAutoStart").toBool(), true);
        QCOMPARE(GS::instance()->autoStart, true);
        QCOMPARE(userSettings().value(2), QStringLiteral("1"));
        QCOMPARE(loginItemsOfThisProgram(), 1);

        window->toggleAutoStart();
        QCOMPARE(scene()->property("isAutoStart").toBool(), false);
        QCOMPARE(GS::instance()->autoStart, false);
        QCOMPARE(userSettings().value(2), QStringLiteral("0"));
        QCOMPARE(loginItemsOfThisProgram(), 0);
    }

    void autostartIsSavedAlsoWhenTheLoginItemCannotBeWritten()
    {
        // A file where the autostart folder should be.
        QDir(autostartFolder()).removeRecursively();
        // The folder had to go first, since a file cannot be created under the name of an existing
        // directory.
        QFile blocker(autostartFolder());
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();

        window->toggleAutoStart();
        QCOMPARE(GS::instance()->autoStart, true);
        QCOMPARE(userSettings().value(2), QStringLiteral("1"));
        window->toggleAutoStart();
        QCOMPARE(userSettings().value(2), QStringLiteral("0"));
        // Frees the name again so that a later login item can have its folder.
        QVERIFY(QFile::remove(autostartFolder()));
    }

    void processorModeToggles_data()
    {
        QTest::addColumn<int>("from");
        QTest::addColumn<bool>("stressToggle");
        QTest::addColumn<int>("to");
        QTest::addColumn<QString>("program");

        const QString enable = QStringLiteral("EnableCpuIdleMode.exe");
        const QString disable = QStringLiteral("DisableCpuIdleMode.exe");
        // Each box switches its own mode on, or back to 0 if it was on: from 2, the idle box gives
        // 1 and the stress box gives 0. An unknown 5 is kept by both. Only a resulting mode 1 runs
        // the disabling program.
        QTest::newRow("normal, idle box") << 0 << false << 1 << disable;
        QTest::newRow("normal, stress box") << 0 << true << 2 << enable;
        QTest::newRow("idle disabled, idle box") << 1 << false << 0 << enable;
        QTest::newRow("idle disabled, stress box") << 1 << true << 2 << enable;
        QTest::newRow("stress, idle box") << 2 << false << 1 << disable;
        QTest::newRow("stress, stress box") << 2 << true << 0 << enable;
        QTest::newRow("unknown 5, idle box") << 5 << false << 5 << enable;
        QTest::newRow("unknown 5, stress box") << 5 << true << 5 << enable;
    }

    void processorModeToggles()
    {
        QFETCH(int, from);
        QFETCH(bool, stressToggle);
        QFETCH(int, to);
        QFETCH(QString, program);

        LogCapture log;
        applyMode(from, log);
        // Entering mode 2 has already run a program; clearing the record leaves just the one
        // started by the toggle.
        standIns.clear();
        // With the file gone, the later check of index 4 can pass only if the toggle wrote it
        // anew, which matters for 5 to 5, where the value stays the same.
        QVERIFY(QFile::remove(userSettingsPath()));
        // Both counts are taken after applyMode, whose own thread start for mode 2 is already in
        // the log.
        const int startsBefore = log.count(QStringLiteral("start wasting cpu now"));
        const int stopsBefore = log.count(QStringLiteral("not wasting cpu now"));

        if (stressToggle)
            window->toggleKeepACpuAwake();
        else
            window->toggleProcessorIdleMode();

        QCOMPARE(GS::instance()->cpuState.load(), to);
        QCOMPARE(scene()->property("isDisableCpuIdle").toBool(), to == 1);
        QCOMPARE(scene()->property("isKeepACpuRunning").toBool(), to == 2);
        // Rewritten every time, also when nothing changed.
        QCOMPARE(userSettings().value(4), QString::number(to));
        QTRY_COMPARE_WITH_TIMEOUT(standIns.started(), QStringList{program}, 30000);
        if (to == 1)
            QCOMPARE(log.count(QStringLiteral(" Disabled Processor idle state")), 1);

        if (to == 2) {
            QCOMPARE(log.count(QStringLiteral(" Keep a CPU running")), 1);
            QTRY_COMPARE_WITH_TIMEOUT(log.count(QStringLiteral("start wasting cpu now")), startsBefore + 1,
                                      30000);
        } else if (from == 2) {
            QTRY_COMPARE_WITH_TIMEOUT(log.count(QStringLiteral("not wasting cpu now")), stopsBefore + 1,
                                      30000);
        }
        // Exactly one thread start on entering mode 2, none for another result.
        QCOMPARE(log.count(QStringLiteral("start wasting cpu now")), startsBefore + (to == 2 ? 1 : 0));

        // Ends a thread left spinning by this row, so the next one starts from normal mode.
        applyMode(0, log);
    }

    void newResolutionRefreshesVisibleWindowAndChecksAspectRatio()
    {
        QWidget* widget = controllerWindow();
        QVERIFY(widget);
        window->showWindow();
        QVERIFY(widget->isVisible());
        window->sceneState()->showGreaterEqualsWin8(true);
        // A ready, settled engine, where the check applies.
        window->engineState()->setStatus(EngineStatus::LightDisturbance);
        QVERIFY(window->engineState()->isReady());

        int hides = 0;
        int shows = 0;
        // Holds references to the two locals, so resetting them below also resets the filter's
        // counts. Returning false lets each event through to the widget.
        struct Counter : QObject {
            int& hides;
            int& shows;
            Counter(int& h, int& s)
                : hides(h)
                , shows(s)
            {
            }
            bool eventFilter(QObject*, QEvent* event) override
            {
                hides += event->type() == QEvent::Hide;
                shows += event->type() == QEvent::Show;
                return false;
            }
        } counter(hides, shows);
        // Installed after showWindow, whose own Show event must not be counted.
        widget->installEventFilter(&counter);

        LogCapture log;
        // 1280 / 1024 = 1.25, the ratio expected in the log.
        const QRect geometry(0, 0, 1280, 1024);
        QWindowSystemInterface::handleScreenGeometryChange(QGuiApplication::primaryScreen(), geometry,
                                                           geometry);
        // Delivers the queued geometry change now instead of at some later turn of the event loop.
        QWindowSystemInterface::flushWindowSystemEvents();
        QTRY_VERIFY_WITH_TIMEOUT(log.contains(QStringLiteral("aspect ratio changed to: 1.25")), 30000);
        QCOMPARE(hides, 1);
        QCOMPARE(shows, 1);
        QVERIFY(widget->isVisible());

        // A hidden window stays hidden; the ratio is still checked.
        window->hideWindow();
        // Reset after hideWindow, which raises a Hide event of its own.
        hides = shows = 0;
        log.clear();
        // A different size, so that there is a change to report again: 1920 / 1080 = 1.777...,
        // logged as 1.77.
        const QRect wide(0, 0, 1920, 1080);
        QWindowSystemInterface::handleScreenGeometryChange(QGuiApplication::primaryScreen(), wide, wide);
        QWindowSystemInterface::flushWindowSystemEvents();
        QTRY_VERIFY_WITH_TIMEOUT(log.contains(QStringLiteral("aspect ratio changed to: 1.77")), 30000);
        QCOMPARE(shows, 0);
        QVERIFY(!widget->isVisible());
        widget->removeEventFilter(&counter);
    }

    void cleanupTestCase()
    {
        // The window takes its controller and the controller's menus with it.
        delete controllerWindow();
        // The test set mainWindow itself but does not clear it; deleting the window has to do
        // that.
        QVERIFY(!mainWindow.load());
    }
};

QTEST_MAIN(TestMainWindowDesktop)
#include "tst_mainwindowdesktop.moc"

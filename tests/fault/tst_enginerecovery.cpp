#include "globalsettings.h"
#include "logcapture.h"
#include "logfile.h"
#include "mainwindow.h"
#include "mywidget.h"
#include "sdkhelper.h"
#include "statuslistener.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QProcess>
#include <QQuickItem>
#include <QRegularExpression>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QtTest>

#include <csignal>

namespace
{

const int waitMs = 120000;

} // namespace

// The engine given up or never started, as the user meets it: the scene says
// why and shows the engine's last lines, and "Restart Engine" (from the menus
// and from the scene) brings it back with a fresh restart count. This suite
// has an application folder of its own, so it can take the engine program
// away and put it back.
class TestEngineRecovery : public QObject
{
    Q_OBJECT

private:
    MainWindow* controller = nullptr;
    MyWidget* window = nullptr;
    SdkHelper* supervisor = nullptr;
    std::unique_ptr<LogCapture> log;
    QString scenarioFile;

    QQuickItem* root() const { return controller->rootObject(); }
    QQuickItem* item(const QString& name) const { return root()->findChild<QQuickItem*>(name); }
    // The failure view's parts exist only while it is shown.
    QString itemText(const QString& name) const
    {
        QQuickItem* found = item(name);
        return found ? found->property("text").toString() : QString();
    }
    int status() const { return root()->property("status").toInt(); }
    bool failureShown() const { return item(QStringLiteral("engineFailureView"))->isVisible(); }

    QAction* menuAction(const QString& menu, const QString& text) const
    {
        for (QMenu* candidate : window->findChildren<QMenu*>()) {
            if (candidate->title() != menu)
                continue;
            for (QAction* action : candidate->actions()) {
                if (action->text() == text)
                    return action;
            }
        }
        return nullptr;
    }

    QAction* trayAction(const QString& text) const
    {
        QSystemTrayIcon* tray = controller->findChild<QSystemTrayIcon*>();
        if (!tray || !tray->contextMenu())
            return nullptr;
        for (QAction* action : tray->contextMenu()->actions()) {
            if (action->text() == text)
                return action;
        }
        return nullptr;
    }

    void setScenario(const QString& steps)
    {
        QFile file(scenarioFile);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(steps.toUtf8());
    }

    static QString engineSource()
    {
        // The shared test folder holds the built stand-in.
        return QCoreApplication::applicationDirPath() + QStringLiteral("/../bin/toskal-main");
    }

    void killEngine()
    {
        QTRY_VERIFY_WITH_TIMEOUT(supervisor->isEngineRunning(), waitMs);
        // The engine's process object lies somewhere below the supervisor.
        const QList<QProcess*> processes = supervisor->findChildren<QProcess*>();
        for (QProcess* process : processes) {
            if (process->state() == QProcess::Running)
                ::kill(static_cast<pid_t>(process->processId()), SIGKILL);
        }
    }

    void expectGivenUpWithSevenEnds()
    {
        QTRY_COMPARE_WITH_TIMEOUT(status(), -12, waitMs);
        QTRY_VERIFY_WITH_TIMEOUT(failureShown(), waitMs);
        QCOMPARE(itemText(QStringLiteral("failureHeadline")),
                 QStringLiteral("A problem occured, please restart Toskal."));
        const QString why = itemText(QStringLiteral("failureExplanation"));
        QVERIFY2(why.contains(QStringLiteral("The engine ended 7 times")), qPrintable(why));
        QVERIFY2(why.contains(QStringLiteral("1× killed by signal 9 (SIGKILL)")), qPrintable(why));
        QVERIFY2(why.contains(QStringLiteral("6× killed by signal 11 (SIGSEGV)")), qPrintable(why));
        // The last 50 lines, newest at the bottom.
        const QStringList shown = itemText(QStringLiteral("engineOutput")).split(QLatin1Char('\n'));
        QCOMPARE(shown.size(), 50);
        // The 60 lines of the last engine in their order, after them only
        // what the stand-in says as it crashes.
        const int last = shown.lastIndexOf(QStringLiteral("last words 60"));
        QVERIFY2(last >= 40, qPrintable(shown.join(QLatin1Char('\n'))));
        for (int index = 0; index <= last; ++index)
            QCOMPARE(shown.at(index), QStringLiteral("last words %1").arg(60 - last + index));
        QVERIFY(menuAction(QStringLiteral("Calibration"), QStringLiteral("Restart Engine"))->isEnabled());
    }

    void expectRunningAgain()
    {
        QTRY_COMPARE_WITH_TIMEOUT(status(), 0, waitMs);
        QVERIFY(!failureShown());
        QCOMPARE(supervisor->currentRestartCount(), 0);
        QVERIFY(!menuAction(QStringLiteral("Calibration"), QStringLiteral("Restart Engine"))->isEnabled());
    }

    // Each engine start of the crash loop prints 60 lines and crashes.
    QString crashingScenario() const
    {
        QStringList steps;
        for (int line = 1; line <= 60; ++line)
            steps.append(QStringLiteral("print last words %1").arg(line));
        steps.append(QStringLiteral("crash segv"));
        return steps.join(QStringLiteral("; "));
    }

private slots:
    void cleanupTestCase()
    {
        // The status listener goes on logging; from here on without capture.
        log.reset();
        // The window takes its controller with it, before the application
        // object ends.
        delete window;
        window = nullptr;
        controller = nullptr;
    }

    void initTestCase()
    {
        Q_INIT_RESOURCE(res);
        log = std::make_unique<LogCapture>();
        QFile::remove(SdkHelper::enginePath());
        QVERIFY(QFileInfo::exists(engineSource()));
        const QString workingDirectory = QDir::homePath() + QStringLiteral("/Documents/Toskal");
        QVERIFY(QDir().mkpath(workingDirectory));
        scenarioFile = workingDirectory + QStringLiteral("/sim-scenario");
        setScenario(QStringLiteral("startup 200"));
        // Calibrated for finger input: a ready engine reports 0.
        QFile calibration(QString::fromStdString(GS::instance()->fingerIniPath));
        QVERIFY(calibration.open(QIODevice::WriteOnly));
        calibration.close();

        // Registers the login item and writes the user settings.
        GS::instance()->autoStart = true;
        const QWidgetList before = QApplication::topLevelWidgets();
        controller = new MainWindow(QStringLiteral("Open"), QStringLiteral("Exit"), QStringLiteral("1.4.59"));
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (!before.contains(widget) && qobject_cast<MyWidget*>(widget))
                window = static_cast<MyWidget*>(widget);
        }
        QVERIFY(window);
        supervisor = SdkHelper::instance(nullptr);
    }

    void missingEngineIsExplainedUntilItIsPutInPlace()
    {
        supervisor->startToskal();
        QTRY_VERIFY_WITH_TIMEOUT(failureShown(), waitMs);
        QCOMPARE(itemText(QStringLiteral("failureHeadline")),
                 QStringLiteral("The engine could not be started."));
        QCOMPARE(itemText(QStringLiteral("failureExplanation")),
                 QStringLiteral("The engine program %1 is missing.").arg(SdkHelper::enginePath()));

        // In place, but not executable.
        QVERIFY(QFile::copy(engineSource(), SdkHelper::enginePath()));
        QVERIFY(
            QFile::setPermissions(SdkHelper::enginePath(), QFileDevice::ReadOwner | QFileDevice::WriteOwner));
        QAction* restart = trayAction(QStringLiteral("Restart Engine"));
        QVERIFY(restart && restart->isEnabled());
        restart->trigger();
        QTRY_COMPARE_WITH_TIMEOUT(
            itemText(QStringLiteral("failureExplanation")),
            QStringLiteral("The engine program %1 is not executable.").arg(SdkHelper::enginePath()), waitMs);

        QVERIFY(QFile::setPermissions(SdkHelper::enginePath(), QFileDevice::ReadOwner |
                                                                   QFileDevice::WriteOwner |
                                                                   QFileDevice::ExeOwner));
        QTRY_VERIFY_WITH_TIMEOUT(item(QStringLiteral("restartEngineBtn")), waitMs);
        QVERIFY(QMetaObject::invokeMethod(item(QStringLiteral("restartEngineBtn")), "click"));
        expectRunningAgain();
    }

    void crashLoopIsExplainedAndRestartStartsAFreshCount()
    {
        for (const QString& way : {QStringLiteral("menu"), QStringLiteral("button")}) {
            setScenario(crashingScenario());
            log->clear();
            killEngine();
            expectGivenUpWithSevenEnds();
            // The first engine was killed; six restarts crashed: a fresh
            // count each time.
            QCOMPARE(log->count(QStringLiteral("starting")), 6);

            setScenario(QStringLiteral("startup 200"));
            if (way == QLatin1String("menu")) {
                menuAction(QStringLiteral("Calibration"), QStringLiteral("Restart Engine"))->trigger();
            } else {
                QVERIFY(item(QStringLiteral("restartEngineBtn")));
                QVERIFY(QMetaObject::invokeMethod(item(QStringLiteral("restartEngineBtn")), "click"));
            }
            // Back to the start: "Starting up...", then the engine's own codes.
            QCOMPARE(status(), 1);
            expectRunningAgain();
        }
    }

    void restartWhileTheEngineRunsDoesNothing()
    {
        log->clear();
        supervisor->restartEngine();
        QVERIFY(log->contains(QStringLiteral("Restart Engine: the engine runs, nothing to do")));
        QCOMPARE(log->count(QStringLiteral("starting")), 0);
        QCOMPARE(status(), 0);
    }

    void diagnosticsFromTheMenu()
    {
        // The running application keeps its log in the state folder.
        {
            LogFile logFile(LogFile::defaultFolder());
            logFile.append("a line of the log\n");
        }
        QString offered;
        const QString target = QDir::tempPath() + QStringLiteral("/from-the-menu.tar.gz");
        QTimer answer;
        connect(&answer, &QTimer::timeout, this, [&] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            answer.stop();
            offered = dialog->selectedFiles().value(0);
            // Typed in, as a user would: the dialog takes a full path there.
            auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            QVERIFY(name);
            name->setText(target);
            QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection);
        });
        answer.start(50);
        menuAction(QStringLiteral("File"), QStringLiteral("Save Diagnostics..."))->trigger();
        // Written in the background: the window goes on meanwhile.
        QTRY_VERIFY2_WITH_TIMEOUT(log->contains(QStringLiteral("Diagnostics saved to ") + target),
                                  qPrintable(offered), 30000);
        QVERIFY2(QRegularExpression(
                     QStringLiteral("^%1/Toskal-diagnostics-\\d{4}-\\d\\d-\\d\\d-\\d{6}\\.tar\\.gz$")
                         .arg(QRegularExpression::escape(QDir::homePath() + QStringLiteral("/Documents"))))
                     .match(offered)
                     .hasMatch(),
                 qPrintable(offered));

        QProcess tar;
        tar.start(QStringLiteral("tar"), {QStringLiteral("-tzf"), target});
        QVERIFY(tar.waitForFinished(waitMs));
        QVERIFY2(tar.exitCode() == 0, tar.readAllStandardError().constData());
        QStringList members =
            QString::fromUtf8(tar.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        members.sort();
        const QString folder = QStringLiteral("from-the-menu/");
        QStringList expected{QStringLiteral("config/toskal.conf"),   QStringLiteral("engine-output.txt"),
                             QStringLiteral("login-item.desktop"),   QStringLiteral("logs/Toskal.log"),
                             QStringLiteral("pensettings.ini"),      QStringLiteral("supervisor.txt"),
                             QStringLiteral("system.txt"),           QStringLiteral("user.ini"),
                             QStringLiteral("working-directory.txt")};
        for (QString& name : expected)
            name.prepend(folder);
        expected.sort();
        QCOMPARE(members, expected);

        tar.start(QStringLiteral("tar"),
                  {QStringLiteral("-xzOf"), target, folder + QStringLiteral("supervisor.txt")});
        QVERIFY(tar.waitForFinished(waitMs));
        const QString supervisorState = QString::fromUtf8(tar.readAllStandardOutput());
        QVERIFY2(supervisorState.contains(
                     QStringLiteral("Engine: running\nRestart count: 0\nLast status shown: 0")),
                 qPrintable(supervisorState));
    }

    // The given-up engine's last code was -1 (cable out), and the new one
    // starts with -1 too: the scene still leaves "Starting up..." for it,
    // because Restart Engine forgets the dead engine's file and code.
    void restartReachesTheSceneWithTheSameFirstCode()
    {
        setScenario(QStringLiteral("status -1; sleep 700; crash segv"));
        killEngine();
        QTRY_COMPARE_WITH_TIMEOUT(status(), -12, waitMs);
        QCOMPARE(StatusListener::instance()->currentStatus(), -1);

        setScenario(QStringLiteral("status -1; hang"));
        log->clear();
        menuAction(QStringLiteral("Calibration"), QStringLiteral("Restart Engine"))->trigger();
        QCOMPARE(status(), 1);
        QTRY_COMPARE_WITH_TIMEOUT(status(), -1, 30000);
        QVERIFY(log->contains(QStringLiteral("status reset for a new engine")));
    }
};

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    TestEngineRecovery test;
    const int result = QTest::qExec(&test, argc, argv);
    // The test logger is gone; the threads that still log write to standard
    // error until the process ends.
    qInstallMessageHandler(nullptr);
    return result;
}

#include "tst_enginerecovery.moc"

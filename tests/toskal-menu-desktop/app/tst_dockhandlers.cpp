#include "dockhandlers.h"
#include "filehelper.h"
#include "globalsettings.h"
#include "logcapture.h"
#include "mainwindow.h"
#include "modeprogramstandins.h"
#include "platform/session.h"

#include <QApplication>
#include <QDir>
#include <QProcess>
#include <QTemporaryFile>
#include <QTimer>
#include <QWidget>
#include <QtTest>
#include <qpa/qwindowsysteminterface.h>

#include <csignal>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <unistd.h>

// The dock handlers as the session's answers, reached the way the desktop
// reaches them: a second launch asks for the window, a termination signal or
// the session's quit asks the application to end.
class TestDockHandlers : public QObject
{
    Q_OBJECT

private:
    // The processor-mode programs are found by name on the search path.
    ModeProgramStandIns standIns;

    static QString captureStdout(const std::function<void()>& action)
    {
        std::fflush(stdout);
        QTemporaryFile capture;
        if (!capture.open())
            return QStringLiteral("<no capture file>");
        const int saved = ::dup(STDOUT_FILENO);
        ::dup2(capture.handle(), STDOUT_FILENO);
        action();
        std::fflush(stdout);
        ::dup2(saved, STDOUT_FILENO);
        ::close(saved);
        capture.seek(0);
        // Only what the program printed itself, not the test's log echo.
        QString printed;
        for (const QString& line : QString::fromUtf8(capture.readAll()).split(QLatin1Char('\n'))) {
            if (!line.isEmpty() && !line.startsWith(QLatin1String("QDEBUG : ")))
                printed += line + QLatin1Char('\n');
        }
        return printed;
    }

    // A second launch of the application, as another process, with what its
    // launcher handed it.
    static bool launchAgain(const platform::LaunchActivation& activation = platform::LaunchActivation())
    {
        // The answer comes from this process's event loop: it must keep
        // running while the second launch waits.
        QProcess second;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove(QStringLiteral("XDG_ACTIVATION_TOKEN"));
        environment.remove(QStringLiteral("DESKTOP_STARTUP_ID"));
        if (!activation.activationToken.isEmpty())
            environment.insert(QStringLiteral("XDG_ACTIVATION_TOKEN"), activation.activationToken);
        if (!activation.startupId.isEmpty())
            environment.insert(QStringLiteral("DESKTOP_STARTUP_ID"), activation.startupId);
        second.setProcessEnvironment(environment);
        second.start(QCoreApplication::applicationFilePath(),
                     {QStringLiteral("--request-reopen"), GS::instance()->runGuardKey});
        QElapsedTimer timer;
        timer.start();
        while (second.state() != QProcess::NotRunning && timer.elapsed() < 30000)
            QTest::qWait(20);
        return second.state() == QProcess::NotRunning && second.exitStatus() == QProcess::NormalExit &&
               second.exitCode() == 0;
    }

    // Whether the event loop still runs: once the application's quit() has
    // been called, every event loop entered afterwards returns at once.
    static bool eventLoopsStillRun()
    {
        QEventLoop loop;
        QTimer::singleShot(0, &loop, [&loop] { loop.exit(1); });
        return loop.exec() == 1;
    }

    static QWidget* controllerWindow()
    {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (widget->windowTitle() == QLatin1String("Toskal - QV"))
                return widget;
        }
        return nullptr;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(standIns.isReady());
        QVERIFY(QDir().mkpath(FileHelper::workingDirectory()));
        GS::instance();
        QVERIFY(platform::Session::instance());
    }

    void installingAddsThenReplaces()
    {
        bool installed = false;
        QCOMPARE(captureStdout([&] { installed = setupDockClickHandler(); }),
                 QStringLiteral("Registered dock click handler\n"));
        QVERIFY(installed);
        QCOMPARE(captureStdout([&] { installed = setupDockClickHandler(); }),
                 QStringLiteral("Registered dock click handler (replaced original method)\n"
                                "Registered dock quit handler (replaced original method)\n"));
        QVERIFY(installed);
    }

    void withoutAnswersBothRegistrationsFail()
    {
        platform::Session* session = platform::Session::instance();
        session->setAnswering(false);
        bool installed = true;
        const QString printed = captureStdout([&] { installed = setupDockClickHandler(); });
        session->setAnswering(true);
        QCOMPARE(printed, QStringLiteral("Failed to register dock click handler\n"
                                         "Failed to register dock quit handler\n"));
        QVERIFY(!installed);
    }

    // A quit request that nobody answers, from the session manager or a
    // termination signal, is dropped: the event loop ends only through the
    // application's own exit.
    void unansweredQuitRequestLeavesTheLoopRunning()
    {
        platform::Session* session = platform::Session::instance();
        QSignalSpy requests(session, &platform::Session::terminateRequested);
        LogCapture log;
        session->setAnswering(false);
        const bool accepted = QWindowSystemInterface::handleApplicationTermination<
            QWindowSystemInterface::SynchronousDelivery>();
        ::raise(SIGTERM);
        QTRY_COMPARE_WITH_TIMEOUT(requests.count(), 2, 30000);
        session->setAnswering(true);
        QVERIFY(!accepted);
        QVERIFY(eventLoopsStillRun());
        QCOMPARE(log.count(QStringLiteral("Quit pressed from dock icon, app should quit now")), 0);
    }

    void requestsBeforeTheControllerExistOnlyLog()
    {
        QCOMPARE(mainWindow.load(), nullptr);
        // Not answering, the application tells the second launch so: that
        // launch then shows its box rather than end as if the window came.
        platform::Session* session = platform::Session::instance();
        session->setAnswering(false);
        QVERIFY(!launchAgain());
        session->setAnswering(true);

        LogCapture log;
        QVERIFY(launchAgain());
        QTRY_COMPARE_WITH_TIMEOUT(log.count(QStringLiteral("Pressed on dock icon, app should expand now")), 1,
                                  30000);

        // The termination is cancelled: the program goes on.
        ::raise(SIGTERM);
        QTRY_COMPARE_WITH_TIMEOUT(
            log.count(QStringLiteral("Quit pressed from dock icon, app should quit now")), 1, 30000);
        QCOMPARE(log.count(QStringLiteral("Quit Toskal clicked")), 0);
    }

    void reopenShowsTheWindow()
    {
        Q_INIT_RESOURCE(res);
        mainWindow = new MainWindow(QStringLiteral("Open"), QStringLiteral("Exit"), QStringLiteral("1.4.59"));
        QWidget* window = controllerWindow();
        QVERIFY(window);
        QVERIFY(window->isVisible());

        // Already visible: the same call is made and the window stays.
        LogCapture log;
        QVERIFY(launchAgain());
        QTRY_COMPARE_WITH_TIMEOUT(log.count(QStringLiteral("Pressed on dock icon, app should expand now")), 1,
                                  30000);
        QVERIFY(window->isVisible());

        mainWindow.load()->hideWindow();
        QVERIFY(!window->isVisible());
        QVERIFY(launchAgain());
        QTRY_VERIFY_WITH_TIMEOUT(window->isVisible(), 30000);
        QCOMPARE(log.count(QStringLiteral("Pressed on dock icon, app should expand now")), 2);
    }

    void reopenHandsOnTheLaunchersActivation_data()
    {
        QTest::addColumn<QString>("token");
        QTest::addColumn<QString>("startupId");
        QTest::newRow("token and startup id")
            << QStringLiteral("4f1c-token") << QStringLiteral("launcher-1_TIME42");
        QTest::newRow("startup id only") << QString() << QStringLiteral("launcher-2_TIME43");
        QTest::newRow("token only") << QStringLiteral("token-only") << QString();
        // Neither may cut the request line or run into the other.
        QTest::newRow("blanks, percent signs, line feeds")
            << QStringLiteral("a b%20c\nd") << QStringLiteral("x y_TIME%1\u00e9");
        QTest::newRow("nothing handed over") << QString() << QString();
    }

    // What the launcher handed to the second launch reaches the running
    // instance's reopen handler whole.
    void reopenHandsOnTheLaunchersActivation()
    {
        QFETCH(QString, token);
        QFETCH(QString, startupId);
        platform::Session* session = platform::Session::instance();
        platform::LaunchActivation seen;
        seen.activationToken = seen.startupId = QStringLiteral("<not called>");
        QVERIFY(session->setHandler(platform::Session::Request::Reopen,
                                    [session, &seen] { seen = session->reopenActivation(); }));
        auto restore = qScopeGuard(
            [session] { session->setHandler(platform::Session::Request::Reopen, dockClickHandler); });
        platform::LaunchActivation activation;
        activation.activationToken = token;
        activation.startupId = startupId;
        QVERIFY(launchAgain(activation));
        QCOMPARE(seen.activationToken, token);
        QCOMPARE(seen.startupId, startupId);
        // Only while the handler runs.
        QVERIFY(session->reopenActivation().isEmpty());
    }

    // What goes straight to standard output, not through the log, word for
    // word: the handlers' registration as the session stands (the handlers
    // are held from the tests above), and the controller's quitting slot.
    // The "Failed to replace" lines cannot be reached: a held handler is
    // only ever replaced by a handler, which the session never refuses
    // while it answers.
    void linesPrintedStraightToOutput_data()
    {
        QTest::addColumn<QString>("situation");
        QTest::addColumn<QString>("printed");
        const QString replaced = QStringLiteral("Registered dock click handler (replaced original method)\n"
                                                "Registered dock quit handler (replaced original method)\n");
        QTest::newRow("registered again") << "answering" << replaced;
        QTest::newRow("registered while not answering")
            << "not answering"
            << QStringLiteral(
                   "Failed to register dock click handler\nFailed to register dock quit handler\n");
        // The session kept the handlers while it did not answer.
        QTest::newRow("registered once answering again") << "answering again" << replaced;
        QTest::newRow("controller quitting") << "quitting" << QStringLiteral("quitting\n");
    }

    void linesPrintedStraightToOutput()
    {
        QFETCH(QString, situation);
        QFETCH(QString, printed);
        platform::Session* session = platform::Session::instance();
        LogCapture log;
        QString output;
        if (situation == QLatin1String("quitting")) {
            QVERIFY(mainWindow.load());
            output = captureStdout([] { mainWindow.load()->slotAppQuitting(); });
            QVERIFY(!controllerWindow()->isVisible());
            mainWindow.load()->showWindow();
        } else if (situation == QLatin1String("not answering")) {
            session->setAnswering(false);
            output = captureStdout([] { setupDockClickHandler(); });
            session->setAnswering(true);
        } else {
            if (situation == QLatin1String("answering again")) {
                session->setAnswering(false);
                captureStdout([] { setupDockClickHandler(); });
                session->setAnswering(true);
            }
            output = captureStdout([] { setupDockClickHandler(); });
        }
        QCOMPARE(output, printed);
        // None of it went to the log.
        for (const QString& line : printed.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
            QCOMPARE(log.count(line), 0);
    }

    void sessionQuitRunsTheOwnExitAndIsCancelled()
    {
        QVERIFY(mainWindow.load());
        standIns.clear();
        LogCapture log;
        const bool accepted = QWindowSystemInterface::handleApplicationTermination<
            QWindowSystemInterface::SynchronousDelivery>();
        QVERIFY(!accepted);
        QCOMPARE(log.count(QStringLiteral("Quit pressed from dock icon, app should quit now")), 1);
        QCOMPARE(log.count(QStringLiteral("Quit Toskal clicked")), 1);
        QVERIFY(!controllerWindow()->isVisible());
        QTRY_COMPARE_WITH_TIMEOUT(standIns.started(), QStringList{QStringLiteral("EnableCpuIdleMode.exe")},
                                  30000);
    }

    void cleanupTestCase()
    {
        // The window takes its controller and the controller's menus with it.
        delete controllerWindow();
        QVERIFY(!mainWindow.load());
    }
};

int main(int argc, char** argv)
{
    // Played by a second launch: asks the running instance to reopen.
    if (argc == 3 && std::string(argv[1]) == "--request-reopen") {
        QCoreApplication app(argc, argv);
        return platform::Session::requestReopen(QString::fromUtf8(argv[2]), 2000, nullptr,
                                                platform::LaunchActivation::fromEnvironment())
                   ? 0
                   : 1;
    }
    QApplication app(argc, argv);
    TestDockHandlers test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_dockhandlers.moc"

#include "applicationrun.h"
#include "gnomeshellsession.h"
#include "sessionroutes.h"

#include <QFile>
#include <QJsonObject>
#include <QtTest>

#include <memory>

using SessionRoutes::Route;

namespace
{

const int waitMs = 60000;

QString describe(GnomeShellSession& shell, const ApplicationRun& app)
{
    return QStringLiteral("window: %1\nshell: %2\n%3")
        .arg(QString::fromUtf8(QJsonDocument(shell.window(SessionRoutes::windowTitle).toObject()).toJson()),
             shell.errorString(), app.describe());
}

} // namespace

// The built application in a whole GNOME Shell session on Wayland (the
// default session of GNOME's users), a headless one with a virtual monitor:
// without a tray, as GNOME comes.
class TestGnomeShellWayland : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void windowAndBannerBelongToToskal();
    void windowComesBack_data();
    void windowComesBack();
    void saveDiagnosticsShowsItsDialog();
    void windowComesBackByTheShellsToken_data();
    void windowComesBackByTheShellsToken();
    void firstStartHandsItsTokenToTheShell();
    void tokenTheShellDidNotGiveFallsBackToShowingAnew();
    void bannerClickBringsTheWindowBack_data();
    void bannerClickBringsTheWindowBack();
    void sessionEndEndsToskalInOrder();

private:
    bool windowShown();
    // Starts the application and has the shell minimise or close its
    // window, as the person would.
    void startMinimisedOrClosed(bool closed);
    std::unique_ptr<GnomeShellSession> shell;
    std::unique_ptr<ApplicationRun> app;
};

void TestGnomeShellWayland::init()
{
    QVERIFY(SessionRoutes::installDesktopEntry(QProcessEnvironment::systemEnvironment()));
    shell = std::make_unique<GnomeShellSession>(GnomeShellSession::HeadlessWayland);
    QVERIFY2(shell->isReady(), qPrintable(shell->errorString()));
}

void TestGnomeShellWayland::cleanup()
{
    app.reset();
    shell.reset();
}

bool TestGnomeShellWayland::windowShown()
{
    const QJsonObject window = shell->window(SessionRoutes::windowTitle).toObject();
    return !window.isEmpty() && !window.value(QStringLiteral("minimized")).toBool() &&
           window.value(QStringLiteral("shown")).toBool();
}

void TestGnomeShellWayland::windowAndBannerBelongToToskal()
{
    app = std::make_unique<ApplicationRun>(shell->environment());
    QVERIFY(app->started());
    QVERIFY2(QTest::qWaitFor([&] { return windowShown(); }, waitMs), qPrintable(describe(*shell, *app)));
    // The shell ties the window to the installed application.
    QCOMPARE(shell->window(SessionRoutes::windowTitle).toObject().value(QStringLiteral("app")).toString(),
             QStringLiteral("com.toskal.Toskal.desktop"));

    // Without a calibration the engine reports -6: a banner, which the shell
    // files under the application (its per-application settings apply), not
    // under an anonymous source with the generic policy.
    QVERIFY2(app->waitForOutput("status -6 ("), qPrintable(app->describe()));
    const QString sources =
        QStringLiteral("Main.messageTray.getSources().filter(s => s.notifications.some("
                       "n => n.bannerBodyText && n.bannerBodyText.includes('Please Calibrate')))"
                       ".map(s => s.policy.id)");
    QVERIFY2(QTest::qWaitFor([&] { return !shell->evaluate(sources).toArray().isEmpty(); }, waitMs),
             qPrintable(describe(*shell, *app)));
    QCOMPARE(shell->evaluate(sources).toArray(), QJsonArray{QStringLiteral("com.toskal.Toskal")});
}

void TestGnomeShellWayland::windowComesBack_data()
{
    QTest::addColumn<bool>("closed");
    QTest::addColumn<Route>("route");
    for (const bool closed : {false, true}) {
        for (const Route route :
             {Route::SecondStart, Route::ToskalctlShow, Route::BusActivate, Route::BusShowWindow}) {
            QTest::addRow("%s, %s", closed ? "closed" : "minimised",
                          qPrintable(SessionRoutes::routeName(route)))
                << closed << route;
        }
    }
}

// A window the person minimised, or closed (without a tray it then goes
// to the dock's place), comes back by every route the application offers.
void TestGnomeShellWayland::windowComesBack()
{
    QFETCH(bool, closed);
    QFETCH(Route, route);

    startMinimisedOrClosed(closed);
    if (QTest::currentTestFailed())
        return;
    QVERIFY2(app->isRunning(), qPrintable(app->describe()));

    QString failure;
    QVERIFY2(SessionRoutes::askForWindow(route, shell->environment(), &failure), qPrintable(failure));
    QVERIFY2(QTest::qWaitFor([&] { return windowShown(); }, waitMs), qPrintable(describe(*shell, *app)));
    QVERIFY2(app->isRunning(), qPrintable(app->describe()));
}

void TestGnomeShellWayland::saveDiagnosticsShowsItsDialog()
{
    app = std::make_unique<ApplicationRun>(shell->environment());
    QVERIFY(app->started());
    QVERIFY2(QTest::qWaitFor([&] { return windowShown(); }, waitMs), qPrintable(describe(*shell, *app)));
    QVERIFY2(app->waitForOutput("Run Toskal"), qPrintable(app->describe()));
    // The entry's action, as the app grid's menu or a dash icon runs it.
    QCOMPARE(SessionRoutes::run(QStringLiteral("gapplication"),
                                {QStringLiteral("action"), QStringLiteral("com.toskal.Toskal"),
                                 QStringLiteral("save-diagnostics")},
                                shell->environment()),
             0);
    QVERIFY2(
        QTest::qWaitFor(
            [&] { return !shell->window(QStringLiteral("Save Diagnostics")).toObject().isEmpty(); }, waitMs),
        qPrintable(describe(*shell, *app)));
}

void TestGnomeShellWayland::startMinimisedOrClosed(bool closed)
{
    app = std::make_unique<ApplicationRun>(shell->environment());
    QVERIFY(app->started());
    QVERIFY2(QTest::qWaitFor([&] { return windowShown(); }, waitMs), qPrintable(describe(*shell, *app)));
    QVERIFY2(app->waitForOutput("Run Toskal"), qPrintable(app->describe()));
    QVERIFY(shell->putAway(SessionRoutes::windowTitle, closed));
    QVERIFY2(QTest::qWaitFor([&] { return !windowShown(); }, waitMs), qPrintable(describe(*shell, *app)));
}

void TestGnomeShellWayland::windowComesBackByTheShellsToken_data()
{
    QTest::addColumn<bool>("closed");
    QTest::addColumn<bool>("secondStart");
    for (const bool closed : {false, true}) {
        for (const bool secondStart : {false, true})
            QTest::addRow("%s, %s", closed ? "closed" : "minimised",
                          secondStart ? "second start with the shell's token"
                                      : "the shell launches the entry")
                << closed << secondStart;
    }
}

// The shell hands an activation token to what it launches: through the
// desktop's activation (the entry is D-Bus activatable, so the launch is an
// Activate call with the token as its startup id), or in the environment of
// a start. The compositor activates the window in the token's name: no new
// window, and it comes back focused.
void TestGnomeShellWayland::windowComesBackByTheShellsToken()
{
    QFETCH(bool, closed);
    QFETCH(bool, secondStart);

    startMinimisedOrClosed(closed);
    if (QTest::currentTestFailed())
        return;

    const QString launchContext =
        QStringLiteral("const info = imports.gi.Gio.DesktopAppInfo.new('com.toskal.Toskal.desktop');"
                       // The time of the click, as the shell's own launchers give it: the
                       // compositor takes a token only if it is newer than the person's
                       // last input.
                       "const context = global.create_app_launch_context("
                       "global.display.get_current_time_roundtrip(), -1);");
    if (secondStart) {
        const QJsonValue token =
            shell->evaluate(launchContext + QStringLiteral("context.get_startup_notify_id(info, []);"));
        QVERIFY2(token.isString() && !token.toString().isEmpty(), qPrintable(shell->errorString()));
        QProcessEnvironment environment = shell->environment();
        environment.insert(QStringLiteral("XDG_ACTIVATION_TOKEN"), token.toString());
        QByteArray output;
        QCOMPARE(SessionRoutes::run(ApplicationRun::program(), {}, environment, waitMs, &output), 0);
    } else {
        QVERIFY2(shell->evaluate(launchContext + QStringLiteral("info.launch([], context);")).toBool(),
                 qPrintable(shell->errorString()));
    }

    QVERIFY2(app->waitForOutput("The window is brought to the front with the desktop's activation token"),
             qPrintable(app->describe()));
    QVERIFY2(QTest::qWaitFor([&] { return windowShown() && shell->isFocused(SessionRoutes::windowTitle); },
                             waitMs),
             qPrintable(describe(*shell, *app)));
    // The compositor took the token: the window was not shown anew.
    QCOMPARE(app->count("did not take the activation token"), 0);
    QCOMPARE(app->count("The window is shown anew"), 0);
    QVERIFY2(app->isRunning(), qPrintable(app->describe()));
}

// A launcher that starts the program itself (not through the bus) puts its
// token in the environment: the first window hands it to the compositor,
// which completes the launch and gives the window the focus.
void TestGnomeShellWayland::firstStartHandsItsTokenToTheShell()
{
    const QJsonValue token = shell->evaluate(QStringLiteral(
        "global.create_app_launch_context(global.display.get_current_time_roundtrip(), -1)"
        ".get_startup_notify_id(imports.gi.Gio.DesktopAppInfo.new('com.toskal.Toskal.desktop'), []);"));
    QVERIFY2(token.isString() && !token.toString().isEmpty(), qPrintable(shell->errorString()));
    QProcessEnvironment environment = shell->environment();
    environment.insert(QStringLiteral("XDG_ACTIVATION_TOKEN"), token.toString());
    app = std::make_unique<ApplicationRun>(environment);
    QVERIFY(app->started());
    QVERIFY2(app->waitForOutput("The launch's activation token went to the compositor with the first window"),
             qPrintable(app->describe()));
    QVERIFY2(QTest::qWaitFor([&] { return windowShown() && shell->isFocused(SessionRoutes::windowTitle); },
                             waitMs),
             qPrintable(describe(*shell, *app)));
}

// A token the compositor does not act on (expired, or never its own): the
// window is shown anew all the same, as without a token.
void TestGnomeShellWayland::tokenTheShellDidNotGiveFallsBackToShowingAnew()
{
    startMinimisedOrClosed(false);
    if (QTest::currentTestFailed())
        return;
    QProcessEnvironment environment = shell->environment();
    environment.insert(QStringLiteral("XDG_ACTIVATION_TOKEN"), QStringLiteral("not-a-token-of-the-shell"));
    QCOMPARE(SessionRoutes::run(ApplicationRun::program(), {}, environment, waitMs), 0);
    QVERIFY2(app->waitForOutput("The compositor did not take the activation token: the window is shown anew"),
             qPrintable(app->describe()));
    QVERIFY2(QTest::qWaitFor([&] { return windowShown(); }, waitMs), qPrintable(describe(*shell, *app)));
}

void TestGnomeShellWayland::bannerClickBringsTheWindowBack_data()
{
    QTest::addColumn<bool>("closed");
    QTest::newRow("minimised") << false;
    QTest::newRow("closed") << true;
}

// A click on one of Toskal's banners in the shell's message list (its
// -6 report, or without a tray the one a close leaves) brings back a
// window the person minimised or closed.
void TestGnomeShellWayland::bannerClickBringsTheWindowBack()
{
    QFETCH(bool, closed);
    app = std::make_unique<ApplicationRun>(shell->environment());
    QVERIFY(app->started());
    QVERIFY2(QTest::qWaitFor([&] { return windowShown(); }, waitMs), qPrintable(describe(*shell, *app)));
    QVERIFY2(app->waitForOutput("status -6 ("), qPrintable(app->describe()));
    const QString& toskalBanners = SessionRoutes::gnomeShellToskalBanners;
    QVERIFY2(
        QTest::qWaitFor(
            [&] { return shell->evaluate(toskalBanners + QStringLiteral(".length")).toInt() > 0; }, waitMs),
        qPrintable(describe(*shell, *app)));

    QVERIFY(shell->putAway(SessionRoutes::windowTitle, closed));
    QVERIFY2(QTest::qWaitFor([&] { return !windowShown(); }, waitMs), qPrintable(describe(*shell, *app)));
    QVERIFY2(app->isRunning(), qPrintable(app->describe()));

    // What a click on the banner does: the notification's activation.
    QVERIFY(!shell->evaluate(toskalBanners + QStringLiteral(".pop().activate()")).isUndefined());
    QVERIFY2(QTest::qWaitFor([&] { return windowShown(); }, waitMs), qPrintable(describe(*shell, *app)));
}

// The end of a Wayland session, the shell going while the application
// runs (the end of a logout, which on Wayland has no session manager's
// word for the application): the application ends in order, exit code 0,
// and everything it printed up to its end in its log file.
void TestGnomeShellWayland::sessionEndEndsToskalInOrder()
{
    app = std::make_unique<ApplicationRun>(shell->environment());
    QVERIFY(app->started());
    QVERIFY2(QTest::qWaitFor([&] { return windowShown(); }, waitMs), qPrintable(describe(*shell, *app)));
    QVERIFY2(app->waitForOutput("status -6 ("), qPrintable(app->describe()));
    // The shell, its display, then the session's bus.
    shell.reset();
    QVERIFY2(app->waitForEnd(), qPrintable(app->describe()));
    // Known fault. (With SIGTERM to the application just before, as a
    // session's end stops its programs, the shell mostly goes while it
    // quits, with the same end.) A logout through GNOME's session manager
    // ends the application before the shell: tst_gnomesession.
    QEXPECT_FAIL("",
                 "the toolkit's Wayland client ends the process with code 1 as soon as the compositor goes, "
                 "before the application's exit steps: its last lines are lost",
                 Abort);
    QVERIFY2(app->endedNormallyWith(0), app->output().right(1500).constData());
    QFile log(qEnvironmentVariable("XDG_STATE_HOME") + QStringLiteral("/Toskal/Toskal.log"));
    QVERIFY2(log.open(QIODevice::ReadOnly), qPrintable(log.fileName()));
    const QByteArray last = app->output().trimmed().split('\n').last().trimmed();
    QVERIFY2(log.readAll().trimmed().endsWith(last), last.constData());
}

QTEST_GUILESS_MAIN(TestGnomeShellWayland)
#include "tst_gnomeshellwayland.moc"

#include "applicationrun.h"
#include "gnomeshellsession.h"
#include "sessionroutes.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QtTest>

#include <memory>

using SessionRoutes::Route;

namespace
{

const int waitMs = 60000;
const QString appIndicator = QStringLiteral("ubuntu-appindicators@ubuntu.com");

// The panel's icons that the AppIndicator extension shows for Toskal's item.
const QString toskalIndicators = QStringLiteral(
    "Object.entries(Main.panel.statusArea).filter(([key, icon]) => key.startsWith('appindicator-') && icon &&"
    " icon._indicator && icon._indicator.title === 'Toskal').map(([key, icon]) => icon)");

// Counts from now on how often Toskal's window asks the shell for
// attention (the shell then posts "“Toskal - QV” is ready").
const QString countAttention =
    QStringLiteral("if (global._toskalAttention === undefined)"
                   "  global.display.connect('window-demands-attention', (display, window) => {"
                   "    if (window.get_title() === 'Toskal - QV') global._toskalAttention++; });"
                   "global._toskalAttention = 0");

} // namespace

// The built application in a whole GNOME Shell session on X11, with and
// without the AppIndicator extension (Debian's GNOME and Ubuntu's have it,
// GNOME itself does not).
class TestGnomeShellX11 : public QObject
{
    Q_OBJECT
private slots:
    void cleanup();
    void cleanupTestCase();
    void trayShowsTheItemWithOpenToskalFirst();
    void trayOpenToskalBringsTheWindowBack();
    void withoutTrayWindowComesBack_data();
    void withoutTrayWindowComesBack();
    void shellsLaunchBringsTheWindowBack();
    void bannerClickBringsTheWindowBack_data();
    void bannerClickBringsTheWindowBack();

private:
    void startSession(const QStringList& extensions);
    void startToskal();
    void startOtherWindow();
    // Clicks with the pointer in the middle of the shell's actor (a script
    // expression).
    bool clickOn(const QString& actor);
    bool windowShown();
    QString describe();

    std::unique_ptr<GnomeShellSession> shell;
    QStringList shellExtensions;
    std::unique_ptr<ApplicationRun> app;
    std::unique_ptr<QProcess> otherWindow;
};

void TestGnomeShellX11::cleanup()
{
    if (otherWindow) {
        otherWindow->kill();
        otherWindow->waitForFinished();
        otherWindow.reset();
    }
    app.reset();
    // A case that failed may have left the session in any state.
    if (QTest::currentTestFailed())
        shell.reset();
}

void TestGnomeShellX11::cleanupTestCase()
{
    shell.reset();
}

void TestGnomeShellX11::startSession(const QStringList& extensions)
{
    // The cases of one kind of session share it: a session takes longer to
    // come up than a case to run.
    if (shell && shellExtensions == extensions && shell->isRunning()) {
        QVERIFY2(shell->leaveOverview(), qPrintable(shell->errorString()));
        return;
    }
    shell.reset();
    QVERIFY(SessionRoutes::installDesktopEntry(QProcessEnvironment::systemEnvironment()));
    shell = std::make_unique<GnomeShellSession>(GnomeShellSession::X11, extensions);
    shellExtensions = extensions;
    QVERIFY2(shell->isReady(), qPrintable(shell->errorString()));
    // The person closes the overview the session opens with before working.
    QVERIFY2(shell->leaveOverview(), qPrintable(shell->errorString()));
}

void TestGnomeShellX11::startToskal()
{
    app = std::make_unique<ApplicationRun>(shell->environment());
    QVERIFY(app->started());
    QVERIFY2(QTest::qWaitFor([&] { return windowShown(); }, waitMs), qPrintable(describe()));
    QVERIFY2(app->waitForOutput("Run Toskal"), qPrintable(app->describe()));
}

void TestGnomeShellX11::startOtherWindow()
{
    const QString title = QStringLiteral("Other work");
    otherWindow = std::make_unique<QProcess>();
    otherWindow->setProcessEnvironment(shell->environment());
    otherWindow->start(QStringLiteral("xmessage"), {QStringLiteral("-title"), title, title});
    QVERIFY2(otherWindow->waitForStarted(), qPrintable(otherWindow->errorString()));
    QVERIFY2(QTest::qWaitFor([&] { return shell->isFocused(title); }, waitMs),
             qPrintable(shell->errorString()));
}

bool TestGnomeShellX11::windowShown()
{
    const QJsonObject window = shell->window(SessionRoutes::windowTitle).toObject();
    return !window.isEmpty() && !window.value(QStringLiteral("minimized")).toBool() &&
           window.value(QStringLiteral("shown")).toBool();
}

QString TestGnomeShellX11::describe()
{
    return QStringLiteral("window: %1\nshell: %2\n%3")
        .arg(QString::fromUtf8(QJsonDocument(shell->window(SessionRoutes::windowTitle).toObject()).toJson()),
             shell->errorString(), app ? app->describe() : QString());
}

void TestGnomeShellX11::trayShowsTheItemWithOpenToskalFirst()
{
    startSession({appIndicator});
    if (QTest::currentTestFailed())
        return;
    startToskal();
    if (QTest::currentTestFailed())
        return;

    // The extension shows the item in the top bar; its menu, as the person
    // opens it, starts with "Open Toskal".
    QTest::qWaitFor(
        [&] { return shell->evaluate(toskalIndicators + QStringLiteral(".length")) == QJsonValue(1); },
        waitMs);
    QCOMPARE(shell->evaluate(toskalIndicators + QStringLiteral(".length")), QJsonValue(1));
    const QString firstEntry =
        toskalIndicators + QStringLiteral("[0].menu._getMenuItems().filter(i => i.label && i.visible)[0]");
    shell->evaluate(toskalIndicators + QStringLiteral("[0].menu.open()"));
    QTest::qWaitFor(
        [&] {
            return shell->evaluate(firstEntry + QStringLiteral(".label.text")).toString() ==
                   QStringLiteral("Open Toskal");
        },
        waitMs);
    QCOMPARE(shell->evaluate(firstEntry + QStringLiteral(".label.text")).toString(),
             QStringLiteral("Open Toskal"));
    shell->evaluate(toskalIndicators + QStringLiteral("[0].menu.close()"));

    // With a tray, closing the window hides it in the tray.
    QVERIFY(shell->putAway(SessionRoutes::windowTitle, true));
    QVERIFY2(QTest::qWaitFor([&] { return shell->window(SessionRoutes::windowTitle).toObject().isEmpty(); },
                             waitMs),
             qPrintable(describe()));
    QVERIFY2(app->isRunning(), qPrintable(app->describe()));

    // Still in the top bar, with its menu (its click:
    // trayOpenToskalBringsTheWindowBack).
    QCOMPARE(shell->evaluate(toskalIndicators + QStringLiteral(".length")), QJsonValue(1));
}

bool TestGnomeShellX11::clickOn(const QString& actor)
{
    const QJsonArray centre =
        shell
            ->evaluate(QStringLiteral("(() => { const a = %1; const [x, y] = a.get_transformed_position();"
                                      " const [w, h] = a.get_transformed_size();"
                                      " return [Math.round(x + w / 2), Math.round(y + h / 2)]; })()")
                           .arg(actor))
            .toArray();
    if (centre.size() != 2)
        return false;
    return shell->xDisplay()->runTool(
               QStringLiteral("xdotool"),
               {QStringLiteral("mousemove"), QStringLiteral("--sync"), QString::number(centre.at(0).toInt()),
                QString::number(centre.at(1).toInt()), QStringLiteral("click"), QStringLiteral("1")}) == 0;
}

// The person closes the window (to the tray), works in another window, then
// clicks the item in the top bar and "Open Toskal" in its menu, with the
// pointer: the extension sends the entry's click to Toskal's menu on the
// bus, and the window comes back in front with the keyboard.
void TestGnomeShellX11::trayOpenToskalBringsTheWindowBack()
{
    startSession({appIndicator});
    if (QTest::currentTestFailed())
        return;
    startToskal();
    if (QTest::currentTestFailed())
        return;
    QVERIFY2(
        QTest::qWaitFor(
            [&] { return shell->evaluate(toskalIndicators + QStringLiteral(".length")) == QJsonValue(1); },
            waitMs),
        qPrintable(shell->errorString()));

    QVERIFY(shell->putAway(SessionRoutes::windowTitle, true));
    QVERIFY2(QTest::qWaitFor([&] { return shell->window(SessionRoutes::windowTitle).toObject().isEmpty(); },
                             waitMs),
             qPrintable(describe()));
    startOtherWindow();
    if (QTest::currentTestFailed())
        return;

    const QString indicator = toskalIndicators + QStringLiteral("[0]");
    const QString firstEntry =
        indicator + QStringLiteral(".menu._getMenuItems().filter(i => i.label && i.visible)[0]");
    const auto menuOffersOpenToskal = [&] {
        return shell->evaluate(indicator + QStringLiteral(".menu.isOpen && ") + firstEntry +
                               QStringLiteral(".label.text")) == QJsonValue(QStringLiteral("Open Toskal"));
    };
    // As the person does: clicked again where the click did not open the
    // menu (the top bar takes no click while the shell still animates).
    QVERIFY2(QTest::qWaitFor(
                 [&] {
                     if (!shell->evaluate(indicator + QStringLiteral(".menu.isOpen")).toBool() &&
                         !clickOn(indicator))
                         return false;
                     return QTest::qWaitFor(menuOffersOpenToskal, 3000);
                 },
                 waitMs),
             qPrintable(shell->errorString()));
    QVERIFY2(clickOn(firstEntry), qPrintable(shell->errorString()));

    QVERIFY2(QTest::qWaitFor([&] { return windowShown() && shell->isFocused(SessionRoutes::windowTitle); },
                             waitMs),
             qPrintable(describe()));
}

void TestGnomeShellX11::withoutTrayWindowComesBack_data()
{
    QTest::addColumn<bool>("closed");
    QTest::addColumn<bool>("inOverview");
    QTest::addColumn<Route>("route");
    const QList<Route> routes{Route::SecondStart, Route::ToskalctlShow, Route::BusActivate,
                              Route::BusShowWindow};
    for (const bool closed : {false, true}) {
        for (const Route route : routes) {
            QTest::newRow(qPrintable(
                QStringLiteral("%1, %2").arg(closed ? QStringLiteral("closed") : QStringLiteral("minimised"),
                                             SessionRoutes::routeName(route))))
                << closed << false << route;
        }
    }
    // Closed from the overview (the close button on its thumbnail), where
    // the shell holds the keyboard: the toolkit's focus then stays in the
    // window it minimised.
    for (const Route route : routes) {
        QTest::newRow(
            qPrintable(QStringLiteral("closed in the overview, %1").arg(SessionRoutes::routeName(route))))
            << true << true << route;
    }
}

// GNOME as it comes, without a tray: a window minimised, or closed (which
// then minimises it), comes back by every route, in front with the
// keyboard, and without the shell's "is ready" banner of a window that
// asked for attention instead.
void TestGnomeShellX11::withoutTrayWindowComesBack()
{
    QFETCH(bool, closed);
    QFETCH(bool, inOverview);
    QFETCH(Route, route);
    startSession({});
    if (QTest::currentTestFailed())
        return;
    startToskal();
    if (QTest::currentTestFailed())
        return;

    if (inOverview) {
        shell->evaluate(QStringLiteral("Main.overview.show()"));
        QVERIFY2(QTest::qWaitFor(
                     [&] {
                         return shell->evaluate(QStringLiteral(
                                    "Main.overview.visible && !Main.overview.animationInProgress")) ==
                                QJsonValue(true);
                     },
                     waitMs),
                 qPrintable(shell->errorString()));
    }
    QVERIFY(shell->putAway(SessionRoutes::windowTitle, closed));
    QVERIFY2(QTest::qWaitFor([&] { return !windowShown(); }, waitMs), qPrintable(describe()));
    QVERIFY2(app->isRunning(), qPrintable(app->describe()));
    if (inOverview) {
        QVERIFY2(shell->leaveOverview(), qPrintable(shell->errorString()));
    } else {
        // Meanwhile the person works in another window.
        startOtherWindow();
        if (QTest::currentTestFailed())
            return;
    }
    QCOMPARE(shell->evaluate(countAttention), QJsonValue(0));

    QString failure;
    QVERIFY2(SessionRoutes::askForWindow(route, shell->environment(), &failure), qPrintable(failure));
    QVERIFY2(QTest::qWaitFor([&] { return windowShown() && shell->isFocused(SessionRoutes::windowTitle); },
                             waitMs),
             qPrintable(describe()));
    QCOMPARE(shell->evaluate(QStringLiteral("global._toskalAttention")), QJsonValue(0));
}

// The shell launching the entry (the app grid, the dash, a search), as it
// does while Toskal runs minimised without a tray: the entry is D-Bus
// activatable, so the launch is an Activate call that carries the launch's
// startup id. The window is named with it and activated with the launch's
// time, and the launch is completed.
void TestGnomeShellX11::shellsLaunchBringsTheWindowBack()
{
    startSession({});
    if (QTest::currentTestFailed())
        return;
    startToskal();
    if (QTest::currentTestFailed())
        return;
    QVERIFY(shell->putAway(SessionRoutes::windowTitle, false));
    QVERIFY2(QTest::qWaitFor([&] { return !windowShown(); }, waitMs), qPrintable(describe()));

    QVERIFY2(shell
                 ->evaluate(QStringLiteral(
                     "imports.gi.Gio.DesktopAppInfo.new('com.toskal.Toskal.desktop').launch([], "
                     "global.create_app_launch_context(global.display.get_current_time_roundtrip(), -1));"))
                 .toBool(),
             qPrintable(shell->errorString()));
    QVERIFY2(app->waitForOutput("The window is brought to the front with the launch's startup notification"),
             qPrintable(app->describe()));
    QVERIFY2(QTest::qWaitFor([&] { return windowShown() && shell->isFocused(SessionRoutes::windowTitle); },
                             waitMs),
             qPrintable(describe()));
}

void TestGnomeShellX11::bannerClickBringsTheWindowBack_data()
{
    QTest::addColumn<bool>("withTray");
    QTest::addColumn<bool>("closed");
    // With the AppIndicator tray a close hides the window; without a tray it
    // minimises it.
    QTest::newRow("AppIndicator tray, closed") << true << true;
    QTest::newRow("AppIndicator tray, minimised") << true << false;
    QTest::newRow("no tray, closed") << false << true;
    QTest::newRow("no tray, minimised") << false << false;
}

// A click on one of Toskal's banners in the shell's message list brings
// back a window the person minimised or closed.
void TestGnomeShellX11::bannerClickBringsTheWindowBack()
{
    QFETCH(bool, withTray);
    QFETCH(bool, closed);
    startSession(withTray ? QStringList{appIndicator} : QStringList{});
    if (QTest::currentTestFailed())
        return;
    startToskal();
    if (QTest::currentTestFailed())
        return;
    QVERIFY2(app->waitForOutput("status -6 ("), qPrintable(app->describe()));
    const QString& banners = SessionRoutes::gnomeShellToskalBanners;
    QVERIFY2(QTest::qWaitFor([&] { return shell->evaluate(banners + QStringLiteral(".length")).toInt() > 0; },
                             waitMs),
             qPrintable(describe()));

    QVERIFY(shell->putAway(SessionRoutes::windowTitle, closed));
    QVERIFY2(QTest::qWaitFor([&] { return !windowShown(); }, waitMs), qPrintable(describe()));
    QVERIFY2(app->isRunning(), qPrintable(app->describe()));

    // What a click on the banner does: the notification's activation.
    QVERIFY(!shell->evaluate(banners + QStringLiteral(".pop().activate()")).isUndefined());
    QVERIFY2(QTest::qWaitFor([&] { return windowShown(); }, waitMs), qPrintable(describe()));
}

QTEST_GUILESS_MAIN(TestGnomeShellX11)
#include "tst_gnomeshellx11.moc"

/*
 * Runs the application inside one Plasma session and checks its tray menu and the ways its window
 * comes back. The session starts once in initTestCase() and is shared, while every case starts its
 * own application through startToskal() and cleanup() ends it. Window state is read from the
 * session's X display by title, tray items and menus over its bus. Because the title is the only
 * mark of a window, a case may begin only after the previous one's window is gone.
 */
#include "applicationrun.h"
#include "plasmasession.h"
#include "sessionroutes.h"
#include "statusnotifierhost.h"

#include <QtTest>

#include <memory>

using SessionRoutes::Route;

namespace
{

// Upper limit in milliseconds for one wait. qWaitFor() returns as soon as its condition holds, so
// only a failing wait takes this long.
const int waitMs = 60000;

} // namespace

// The built application in a whole Plasma session on X11: Plasma's own
// panel and tray, KWin, its notification service.
class TestPlasmaX11 : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();
    void trayShowsTheItemWithOpenToskalFirst();
    void windowComesBack_data();
    void windowComesBack();

private:
    void startToskal();
    QString describe() const;

    // Declared before app, so that on destruction the application goes first and the session it
    // runs in last.
    std::unique_ptr<PlasmaSession> plasma;
    std::unique_ptr<ApplicationRun> app;
};

// One session for all cases, as a person's day has one: a Plasma start
// takes 20 s and more, and on a loaded machine more than a minute.
void TestPlasmaX11::initTestCase()
{
    // A failure here returns with plasma still null; cleanupTestCase() runs all the same, and
    // reset() on an empty pointer does nothing.
    QVERIFY(SessionRoutes::installDesktopEntry(QProcessEnvironment::systemEnvironment()));
    // A login item left by an earlier run would start one more instance at
    // this login: each case starts the application itself.
    QFile::remove(qEnvironmentVariable("XDG_CONFIG_HOME") +
                  QStringLiteral("/autostart/com.toskal.Toskal.desktop"));
    plasma = std::make_unique<PlasmaSession>();
    QVERIFY2(plasma->isReady(), qPrintable(plasma->errorString()));
}

void TestPlasmaX11::init()
{
    // Asked again for each case: when this fails, Qt Test skips the test function, which would
    // otherwise use plasma unchecked.
    QVERIFY(plasma && plasma->isReady());
}

void TestPlasmaX11::cleanup()
{
    app.reset();
    // The next case's window is told from this one's by its title alone.
    QVERIFY2(QTest::qWaitFor(
                 [&] { return plasma->display().windowState(SessionRoutes::windowTitle).isEmpty(); }, waitMs),
             qPrintable(describe()));
}

void TestPlasmaX11::cleanupTestCase()
{
    app.reset();
    plasma.reset();
}

// Needs plasma, but not app: cleanup() calls it after app is reset, and the last part is then
// empty.
QString TestPlasmaX11::describe() const
{
    return QStringLiteral("window state: \"%1\", tray: %2\n%3")
        .arg(plasma->display().windowState(SessionRoutes::windowTitle),
             plasma->trayItems().join(QStringLiteral(", ")), app ? app->describe() : QString());
}

// A failed check returns from this function only, so callers must look at currentTestFailed()
// before they go on.
void TestPlasmaX11::startToskal()
{
    app = std::make_unique<ApplicationRun>(plasma->environment());
    QVERIFY(app->started());
    QVERIFY2(app->waitForOutput("Run Toskal"), qPrintable(app->describe()));
    QVERIFY2(QTest::qWaitFor(
                 [&] {
                     return plasma->display().windowState(SessionRoutes::windowTitle) ==
                            QLatin1String("Normal");
                 },
                 waitMs),
             qPrintable(describe()));
}

void TestPlasmaX11::trayShowsTheItemWithOpenToskalFirst()
{
    startToskal();
    if (QTest::currentTestFailed())
        return;
    QVERIFY2(
        QTest::qWaitFor([&] { return !plasma->trayItemTitled(QStringLiteral("Toskal")).isEmpty(); }, waitMs),
        qPrintable(describe()));
    QList<StatusNotifierHost::MenuEntry> entries;
    for (const StatusNotifierHost::MenuEntry& entry :
         StatusNotifierHost::read(plasma->bus().connection(),
                                  plasma->trayItemTitled(QStringLiteral("Toskal")))
             .menu) {
        // Hidden entries and separators are left out, so "first" means the first entry a user can
        // see.
        if (entry.visible && !entry.separator)
            entries.append(entry);
    }
    QVERIFY(!entries.isEmpty());
    QCOMPARE(entries.first().label, QStringLiteral("Open Toskal"));
}

void TestPlasmaX11::windowComesBack_data()
{
    QTest::addColumn<bool>("closed");
    QTest::addColumn<bool>("byTray");
    QTest::addColumn<Route>("route");
    // Gives ten rows: two ways of putting the window away, each with the tray entry and four
    // routes.
    for (const bool closed : {false, true}) {
        const char* how = closed ? "closed" : "minimised";
        // The route here only fills the column; with byTray set, the test never reads it.
        QTest::addRow("%s, tray's Open Toskal", how) << closed << true << Route::SecondStart;
        for (const Route route :
             {Route::SecondStart, Route::ToskalctlShow, Route::BusActivate, Route::BusShowWindow}) {
            QTest::addRow("%s, %s", how, qPrintable(SessionRoutes::routeName(route)))
                << closed << false << route;
        }
    }
}

// A window minimised, or closed into the tray (as the window manager's
// close does it), comes back by every route.
void TestPlasmaX11::windowComesBack()
{
    QFETCH(bool, closed);
    QFETCH(bool, byTray);
    QFETCH(Route, route);
    startToskal();
    if (QTest::currentTestFailed())
        return;
    // The icon must be in the tray before the close: with no tray the application minimises its
    // window instead of hiding it, and the closed rows would wait in vain.
    QVERIFY2(
        QTest::qWaitFor([&] { return !plasma->trayItemTitled(QStringLiteral("Toskal")).isEmpty(); }, waitMs),
        qPrintable(describe()));

    const QStringList findWindow{QStringLiteral("search"), QStringLiteral("--name"),
                                 QLatin1Char('^') + SessionRoutes::windowTitle + QLatin1Char('$')};
    if (closed) {
        // What the close button of KWin's frame sends.
        QByteArray found;
        // xdotool prints one window id per line and the first is taken; no match leaves empty
        // text, which toUInt() turns into 0.
        plasma->display().runTool(QStringLiteral("xdotool"), findWindow, 30000, &found);
        QVERIFY2(plasma->display().requestClose(found.split('\n').first().trimmed().toUInt()),
                 found.constData());
        QVERIFY2(
            QTest::qWaitFor(
                [&] { return plasma->display().windowState(SessionRoutes::windowTitle).isEmpty(); }, waitMs),
            qPrintable(describe()));
    } else {
        // windowminimize without an id acts on the first window the search found. The exit code is
        // not looked at, as the wait for "Iconic" shows whether it worked.
        plasma->display().runTool(QStringLiteral("xdotool"),
                                  findWindow + QStringList{QStringLiteral("windowminimize")});
        QVERIFY2(QTest::qWaitFor(
                     [&] {
                         return plasma->display().windowState(SessionRoutes::windowTitle) ==
                                QLatin1String("Iconic");
                     },
                     waitMs),
                 qPrintable(describe()));
    }
    // Had the application ended, a second start could open a fresh window with the same title and
    // pass for the old one coming back.
    QVERIFY2(app->isRunning(), qPrintable(app->describe()));

    if (byTray) {
        QVERIFY(StatusNotifierHost::pickMenuEntry(plasma->bus().connection(),
                                                  plasma->trayItemTitled(QStringLiteral("Toskal")),
                                                  QStringLiteral("Open Toskal")));
    } else {
        QString failure;
        QVERIFY2(SessionRoutes::askForWindow(route, plasma->environment(), &failure), qPrintable(failure));
    }
    QVERIFY2(QTest::qWaitFor(
                 [&] {
                     return plasma->display().windowState(SessionRoutes::windowTitle) ==
                            QLatin1String("Normal");
                 },
                 waitMs),
             qPrintable(describe()));
}

QTEST_GUILESS_MAIN(TestPlasmaX11)
#include "tst_plasmax11.moc"

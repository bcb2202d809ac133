#include "applicationrun.h"
#include "plasmadesktop.h"
#include "plasmasession.h"
#include "sessionroutes.h"
#include "statusnotifierhost.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QtTest>

#include <memory>

namespace
{

const int waitMs = 60000;
const QString applicationId = QStringLiteral("com.toskal.Toskal");

// The last line the application printed, without its end.
QByteArray lastLine(const QByteArray& output)
{
    const QList<QByteArray> lines = output.trimmed().split('\n');
    return lines.isEmpty() ? QByteArray() : lines.last().trimmed();
}

} // namespace

// The built application in a Plasma session on X11 as its user lives in it
// from login to logout: its banners filed by Plasma's own notification
// service, and the session manager's logout and the next login. The cases
// share one session (a Plasma start takes 20 s and more under load); the
// logout, which ends it, comes last.
class TestPlasmaSession : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();
    void cleanupTestCase();
    void bannerIsFiledUnderToskal();
    void fontResolutionTakesEffectAtTheNextStart();
    void saveDiagnosticsOpensKdesDialog();
    void bannerClickBringsTheWindowBack_data();
    void bannerClickBringsTheWindowBack();
    void logoutEndsToskalAndTheNextLoginStartsItOnce();

private:
    void startToskal();
    // Waits until the window's state (as xprop tells it: "Normal", "Iconic",
    // empty without a window) is state.
    bool windowReaches(const QString& state) const;
    QStringList bannerPopups() const;
    QString describe() const;

    std::unique_ptr<PlasmaSession> plasma;
    std::unique_ptr<ApplicationRun> app;
};

void TestPlasmaSession::initTestCase()
{
    // Installed before the session starts, so its service cache knows the
    // application as the installed one.
    QVERIFY(SessionRoutes::installDesktopEntry(QProcessEnvironment::systemEnvironment()));
    QFile::remove(qEnvironmentVariable("XDG_CONFIG_HOME") + QStringLiteral("/autostart/") + applicationId +
                  QStringLiteral(".desktop"));
    plasma = std::make_unique<PlasmaSession>();
    QVERIFY2(plasma->isReady(), qPrintable(plasma->errorString()));
}

void TestPlasmaSession::cleanup()
{
    app.reset();
}

void TestPlasmaSession::cleanupTestCase()
{
    app.reset();
    plasma.reset();
}

QString TestPlasmaSession::describe() const
{
    return QStringLiteral("window state: \"%1\", session manager: \"%2\"\n%3")
        .arg(plasma->display().windowState(SessionRoutes::windowTitle),
             PlasmaDesktop::sessionManagerAddress(plasma->bus().connection()),
             app ? app->describe() : QString());
}

bool TestPlasmaSession::windowReaches(const QString& state) const
{
    return QTest::qWaitFor([&] { return plasma->display().windowState(SessionRoutes::windowTitle) == state; },
                           waitMs);
}

// Started by hand in the session, as after its installation: with the
// session's environment, its session manager's address included.
void TestPlasmaSession::startToskal()
{
    QVERIFY(plasma && plasma->isReady());
    QString sessionManager;
    QVERIFY2(QTest::qWaitFor(
                 [&] {
                     sessionManager = PlasmaDesktop::sessionManagerAddress(plasma->bus().connection());
                     return !sessionManager.isEmpty();
                 },
                 waitMs),
             qPrintable(describe()));
    QProcessEnvironment environment = plasma->environment();
    environment.insert(QStringLiteral("SESSION_MANAGER"), sessionManager);
    app = std::make_unique<ApplicationRun>(environment);
    QVERIFY(app->started());
    QVERIFY2(app->waitForOutput("Run Toskal"), qPrintable(app->describe()));
    QVERIFY2(windowReaches(QStringLiteral("Normal")), qPrintable(describe()));
}

// Without a calibration the engine reports -6: a banner, which Plasma's
// notification service files under the installed application (it then
// shows the application's name and icon, and lists it in the notification
// settings, where the person sets its behaviour), not as an unknown sender.
void TestPlasmaSession::bannerIsFiledUnderToskal()
{
    startToskal();
    if (QTest::currentTestFailed())
        return;
    QVERIFY2(app->waitForOutput("status -6 ("), qPrintable(app->describe()));
    QVERIFY2(
        QTest::qWaitFor(
            [&] {
                return PlasmaDesktop::notificationApplications(plasma->environment()).contains(applicationId);
            },
            waitMs),
        qPrintable(PlasmaDesktop::notificationApplications(plasma->environment()).join(QStringLiteral(", ")) +
                   QLatin1Char('\n') + describe()));
}

// Plasma's font settings force a resolution of 144 dpi: the application
// started then has its scene at that resolution, all of it inside its
// window, and back at the design's resolution after the setting is undone.
// (Plasma 5.27 tells running programs of the toolkit nothing of the change:
// it sends the X resource, which the toolkit reads at its start only, and
// gives the settings service only the toolkit of GNOME's resolution; its
// font page says the change reaches newly started programs.)
void TestPlasmaSession::fontResolutionTakesEffectAtTheNextStart()
{
    auto undo = qScopeGuard(
        [&] { PlasmaDesktop::setFontResolution(plasma->bus().connection(), plasma->environment(), 0); });
    const QList<std::pair<int, QSize>> steps{{144, QSize(675, 360)}, {0, QSize(450, 240)}};
    for (const auto& [dpi, scene] : steps) {
        QVERIFY(PlasmaDesktop::setFontResolution(plasma->bus().connection(), plasma->environment(), dpi));
        startToskal();
        if (QTest::currentTestFailed())
            return;
        QTRY_COMPARE_WITH_TIMEOUT(SessionRoutes::windowSize(plasma->display(), true), scene, waitMs);
        const QSize around = SessionRoutes::windowSize(plasma->display());
        QVERIFY2(around.width() >= scene.width() && around.height() > scene.height(),
                 qPrintable(QStringLiteral("%1x%2 around a scene of %3x%4")
                                .arg(around.width())
                                .arg(around.height())
                                .arg(scene.width())
                                .arg(scene.height())));
        app.reset();
        QVERIFY2(windowReaches(QString()), qPrintable(describe()));
    }
}

// The tray menu's Save Diagnostics opens KDE's own file dialog, which the
// person answers, and the archive is written. (KDE's dialog keeps its own
// settings in the session's kdeglobals, which the toolkit's never writes.)
void TestPlasmaSession::saveDiagnosticsOpensKdesDialog()
{
    startToskal();
    if (QTest::currentTestFailed())
        return;
    QVERIFY2(
        QTest::qWaitFor([&] { return !plasma->trayItemTitled(QStringLiteral("Toskal")).isEmpty(); }, waitMs),
        qPrintable(describe()));
    QVERIFY(StatusNotifierHost::pickMenuEntry(plasma->bus().connection(),
                                              plasma->trayItemTitled(QStringLiteral("Toskal")),
                                              QStringLiteral("Save Diagnostics...")));
    const QString title = QStringLiteral("Save Diagnostics");
    QVERIFY2(
        QTest::qWaitFor([&] { return !SessionRoutes::windowId(plasma->display(), title).isEmpty(); }, waitMs),
        qPrintable(describe()));

    const QString path = QDir::temp().filePath(QStringLiteral("plasma-diagnostics.tar.gz"));
    // The name without its extension typed over the one offered.
    QVERIFY(SessionRoutes::answerFileDialog(plasma->display(), title, path.chopped(int(qstrlen(".tar.gz"))),
                                            SessionRoutes::Typing::OverSelection));
    QVERIFY2(app->waitForOutput("Diagnostics saved to " + path.toLocal8Bit()), qPrintable(app->describe()));
    QFile archive(path);
    QVERIFY(archive.open(QIODevice::ReadOnly));
    QCOMPARE(archive.read(2), QByteArray("\x1f\x8b"));
    QFile kdeSettings(plasma->environment().value(QStringLiteral("XDG_CONFIG_HOME")) +
                      QStringLiteral("/kdeglobals"));
    QVERIFY2(QTest::qWaitFor(
                 [&] {
                     kdeSettings.close();
                     return kdeSettings.open(QIODevice::ReadOnly) &&
                            kdeSettings.readAll().contains("\n[KFileDialog Settings]\n");
                 },
                 waitMs),
             "the toolkit's own dialog was shown");
}

// The notification service's popups now shown (Plasma's shell shows each
// banner in a window of its own), newest last.
QStringList TestPlasmaSession::bannerPopups() const
{
    QByteArray ids;
    plasma->display().runTool(QStringLiteral("xdotool"),
                              {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                               QStringLiteral("--class"), QStringLiteral("plasmashell")},
                              30000, &ids);
    QStringList popups;
    for (const QByteArray& id : ids.split('\n')) {
        const QString window = QString::fromLatin1(id.trimmed());
        if (!window.isEmpty() &&
            SessionRoutes::windowProperty(plasma->display(), window, QStringLiteral("_NET_WM_WINDOW_TYPE"))
                .contains(QLatin1String("_NET_WM_WINDOW_TYPE_NOTIFICATION")))
            popups.append(window);
    }
    return popups;
}

void TestPlasmaSession::bannerClickBringsTheWindowBack_data()
{
    QTest::addColumn<bool>("closed");
    QTest::newRow("minimised") << false;
    QTest::newRow("closed") << true;
}

// A click on Toskal's banner as Plasma shows it brings back the window the
// person minimised or closed.
void TestPlasmaSession::bannerClickBringsTheWindowBack()
{
    QFETCH(bool, closed);
    // Earlier runs' banners may still be shown.
    const QStringList earlier = bannerPopups();
    startToskal();
    if (QTest::currentTestFailed())
        return;
    QVERIFY2(
        QTest::qWaitFor([&] { return !plasma->trayItemTitled(QStringLiteral("Toskal")).isEmpty(); }, waitMs),
        qPrintable(describe()));
    const QStringList findWindow{QStringLiteral("search"), QStringLiteral("--name"),
                                 QLatin1Char('^') + SessionRoutes::windowTitle + QLatin1Char('$')};
    // After the -6 report, which itself brings back a minimised window.
    QVERIFY2(app->waitForOutput("status -6 ("), qPrintable(app->describe()));
    if (closed) {
        QVERIFY(plasma->display().requestClose(
            SessionRoutes::windowId(plasma->display(), SessionRoutes::windowTitle).toUInt()));
        QVERIFY2(windowReaches(QString()), qPrintable(describe()));
    } else {
        plasma->display().runTool(QStringLiteral("xdotool"),
                                  findWindow + QStringList{QStringLiteral("windowminimize")});
        QVERIFY2(windowReaches(QStringLiteral("Iconic")), qPrintable(describe()));
    }
    // A banner that comes after: the input chosen through the bus, which
    // Toskal reports.
    QByteArray said;
    QCOMPARE(SessionRoutes::run(
                 QFileInfo(ApplicationRun::program()).absolutePath() + QStringLiteral("/toskalctl"),
                 {QStringLiteral("input"), QStringLiteral("stylus")}, plasma->environment(), waitMs, &said),
             0);
    // A click in the middle of this run's newest banner (windows are
    // numbered as they are made), on its text. The popups come and go on
    // their own: one that went before the click took it is clicked again.
    const auto clickNewestBanner = [&] {
        quint32 popup = 0;
        for (const QString& shown : bannerPopups()) {
            if (!earlier.contains(shown))
                popup = std::max(popup, shown.toUInt());
        }
        if (popup == 0)
            return false;
        QByteArray geometry;
        plasma->display().runTool(
            QStringLiteral("xdotool"),
            {QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"), QString::number(popup)}, 30000,
            &geometry);
        QMap<QByteArray, int> at;
        for (const QByteArray& line : geometry.split('\n')) {
            const int equals = line.indexOf('=');
            if (equals > 0)
                at.insert(line.left(equals), line.mid(equals + 1).toInt());
        }
        if (!at.contains("WIDTH"))
            return false;
        return plasma->display().runTool(QStringLiteral("xdotool"),
                                         {QStringLiteral("mousemove"),
                                          QString::number(at.value("X") + at.value("WIDTH") / 2),
                                          QString::number(at.value("Y") + at.value("HEIGHT") / 2),
                                          QStringLiteral("click"), QStringLiteral("1")}) == 0;
    };
    const auto windowIsBack = [&] {
        return plasma->display().windowState(SessionRoutes::windowTitle) == QLatin1String("Normal");
    };
    QVERIFY2(
        QTest::qWaitFor([&] { return clickNewestBanner() && QTest::qWaitFor(windowIsBack, 3000); }, waitMs),
        qPrintable(describe()));
}

// The session manager's logout ends the application in order (exit code
// 0, its log complete); the next login starts it from its login item,
// once.
void TestPlasmaSession::logoutEndsToskalAndTheNextLoginStartsItOnce()
{
    startToskal();
    if (QTest::currentTestFailed())
        return;
    const QString loginItem = qEnvironmentVariable("XDG_CONFIG_HOME") + QStringLiteral("/autostart/") +
                              applicationId + QStringLiteral(".desktop");
    QVERIFY(QFile::exists(loginItem));

    QVERIFY(PlasmaDesktop::logOut(plasma->bus().connection()));
    QVERIFY2(app->waitForEnd(), qPrintable(app->describe()));
    QVERIFY2(app->endedNormallyWith(0), qPrintable(app->describe()));
    QVERIFY2(app->output().contains("Quit Toskal clicked"), qPrintable(app->describe()));
    // Everything it printed up to its end is in its log file too.
    QFile log(qEnvironmentVariable("XDG_STATE_HOME") + QStringLiteral("/Toskal/Toskal.log"));
    QVERIFY2(log.open(QIODevice::ReadOnly), qPrintable(log.fileName()));
    const QByteArray last = lastLine(app->output());
    QVERIFY2(lastLine(log.readAll()).endsWith(last), last.constData());
    QVERIFY2(QTest::qWaitFor([&] { return !PlasmaDesktop::isRunning(plasma->bus().connection()); }, waitMs),
             qPrintable(describe()));
    app.reset();
    plasma.reset();
    QTRY_COMPARE_WITH_TIMEOUT(SessionRoutes::toskalProcesses(), 0, waitMs);

    // The next login in the same HOME.
    plasma = std::make_unique<PlasmaSession>();
    QVERIFY2(plasma->isReady(), qPrintable(plasma->errorString()));
    QTRY_VERIFY_WITH_TIMEOUT(plasma->bus().hasOwner(applicationId), waitMs);
    QCOMPARE(SessionRoutes::toskalProcesses(), 1);
    // Started from its login item, it waits in the tray.
    QVERIFY2(
        QTest::qWaitFor([&] { return !plasma->trayItemTitled(QStringLiteral("Toskal")).isEmpty(); }, waitMs),
        qPrintable(plasma->trayItems().join(QStringLiteral(", "))));
    QCOMPARE(SessionRoutes::toskalProcesses(), 1);
}

QTEST_GUILESS_MAIN(TestPlasmaSession)
#include "tst_plasmasession.moc"

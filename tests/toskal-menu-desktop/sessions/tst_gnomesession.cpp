#include "applicationrun.h"
#include "gnomeshellsession.h"
#include "sessionroutes.h"
#include "xvfbsession.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHostInfo>
#include <QtTest>

#include <memory>

Q_DECLARE_METATYPE(GnomeShellSession::Mode)

namespace
{

const int waitMs = 60000;

} // namespace

// A GNOME session as its session manager runs it: a logout ends the
// application cleanly (on X11 the session manager's word reaches the toolkit,
// on Wayland the application hears it on the bus), and the next login starts
// it once, from its login item.
class TestGnomeSession : public QObject
{
    Q_OBJECT
private slots:
    void logoutEndsToskalAndTheNextLoginStartsItOnce_data();
    void logoutEndsToskalAndTheNextLoginStartsItOnce();
    void windowFollowsTheTextScaleAtRunTime();
    void saveDiagnosticsOpensGtksDialog();
};

void TestGnomeSession::logoutEndsToskalAndTheNextLoginStartsItOnce_data()
{
    QTest::addColumn<GnomeShellSession::Mode>("mode");
    // Whether the application takes the session's end from the bus.
    QTest::addColumn<bool>("onTheBus");
    QTest::newRow("X11") << GnomeShellSession::X11WithSessionManager << false;
    // Where the toolkit knows no session manager, and the compositor's end
    // would take the application down with code 1.
    QTest::newRow("Wayland") << GnomeShellSession::HeadlessWaylandWithSessionManager << true;
}

void TestGnomeSession::logoutEndsToskalAndTheNextLoginStartsItOnce()
{
    QFETCH(GnomeShellSession::Mode, mode);
    QFETCH(bool, onTheBus);
    // The last row's login item would start one more instance here.
    QFile::remove(qEnvironmentVariable("XDG_CONFIG_HOME") +
                  QStringLiteral("/autostart/com.toskal.Toskal.desktop"));
    QVERIFY(SessionRoutes::installDesktopEntry(QProcessEnvironment::systemEnvironment()));
    auto session = std::make_unique<GnomeShellSession>(mode);
    QVERIFY2(session->isReady(), qPrintable(session->errorString()));
    QProcessEnvironment environment = session->environment();
    if (mode == GnomeShellSession::X11WithSessionManager) {
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(session->sessionManagerAddress()), waitMs);
        environment.insert(
            QStringLiteral("SESSION_MANAGER"),
            QStringLiteral("unix/%1:%2").arg(QHostInfo::localHostName(), session->sessionManagerAddress()));
    }

    // Started by hand, as after its installation; it signs in with the
    // session manager and leaves its login item.
    ApplicationRun app(environment);
    QVERIFY(app.started());
    QVERIFY2(app.waitForOutput("Run Toskal"), qPrintable(app.describe()));
    QVERIFY(QTest::qWaitFor([&] { return !session->window(SessionRoutes::windowTitle).toObject().isEmpty(); },
                            waitMs));

    QVERIFY2(session->logOut(), qPrintable(session->logTail()));
    QVERIFY2(app.waitForEnd(), qPrintable(app.describe()));
    QVERIFY2(app.endedNormallyWith(0), qPrintable(app.describe()));
    QVERIFY2(app.output().contains("Quit Toskal clicked"), qPrintable(app.describe()));
    QCOMPARE(app.output().contains("Registered with the session manager on the bus"), onTheBus);
    QCOMPARE(app.output().contains("The session ends"), onTheBus);
    // Everything it printed up to its end is in its log file.
    QFile log(environment.value(QStringLiteral("XDG_STATE_HOME")) + QStringLiteral("/Toskal/Toskal.log"));
    QVERIFY2(log.open(QIODevice::ReadOnly), qPrintable(log.fileName()));
    // Less the note of the session manager's broken connection, which comes
    // after the log's end and goes to standard error alone.
    QList<QByteArray> lines = app.output().trimmed().split('\n');
    lines.removeAll(QByteArrayLiteral("The connection to the session manager is broken at the end"));
    QVERIFY(!lines.isEmpty());
    const QByteArray last = lines.last().trimmed();
    QVERIFY2(log.readAll().trimmed().endsWith(last), last.constData());
    QVERIFY2(QTest::qWaitFor([&] { return !session->isRunning(); }, waitMs), qPrintable(session->logTail()));
    session.reset();
    QTRY_COMPARE_WITH_TIMEOUT(SessionRoutes::toskalProcesses(), 0, waitMs);

    // The next login: the session manager starts the login item, once.
    session = std::make_unique<GnomeShellSession>(mode);
    QVERIFY2(session->isReady(), qPrintable(session->errorString()));
    QTRY_COMPARE_WITH_TIMEOUT(SessionRoutes::toskalProcesses(), 1, waitMs);
    QTRY_VERIFY_WITH_TIMEOUT(session->bus().hasOwner(QStringLiteral("com.toskal.Toskal")), waitMs);
    QCOMPARE(SessionRoutes::toskalProcesses(), 1);
    QVERIFY2(session->logOut(), qPrintable(session->logTail()));
    QTRY_COMPARE_WITH_TIMEOUT(SessionRoutes::toskalProcesses(), 0, waitMs);
}

// GNOME's text scaling changed while the application runs, as its settings
// do it: the session's settings daemon hands the new font resolution to the
// X programs, and the window follows its scene both ways (nothing cut off;
// back at 1.0, the window is as it was at the start).
void TestGnomeSession::windowFollowsTheTextScaleAtRunTime()
{
    // The last case's login item would start one more instance here.
    QFile::remove(qEnvironmentVariable("XDG_CONFIG_HOME") +
                  QStringLiteral("/autostart/com.toskal.Toskal.desktop"));
    QVERIFY(SessionRoutes::installDesktopEntry(QProcessEnvironment::systemEnvironment()));
    GnomeShellSession session(GnomeShellSession::X11WithSessionManager);
    QVERIFY2(session.isReady(), qPrintable(session.errorString()));
    QVERIFY(session.setSetting(QStringLiteral("org.gnome.desktop.interface"),
                               QStringLiteral("text-scaling-factor"), QStringLiteral("1.0")));
    ApplicationRun app(session.environment());
    QVERIFY(app.started());
    QVERIFY2(app.waitForOutput("Run Toskal"), qPrintable(app.describe()));
    const XvfbSession& display = *session.xDisplay();
    QTRY_COMPARE_WITH_TIMEOUT(SessionRoutes::windowSize(display, true), QSize(450, 240), waitMs);
    const QSize designed = SessionRoutes::windowSize(display);

    const QList<std::pair<QString, QSize>> steps{{QStringLiteral("1.5"), QSize(675, 360)},
                                                 {QStringLiteral("1.0"), QSize(450, 240)}};
    for (const auto& [factor, scene] : steps) {
        QVERIFY(session.setSetting(QStringLiteral("org.gnome.desktop.interface"),
                                   QStringLiteral("text-scaling-factor"), factor));
        QTRY_COMPARE_WITH_TIMEOUT(SessionRoutes::windowSize(display, true), scene, waitMs);
        const auto fits = [&, scene = scene] {
            const QSize around = SessionRoutes::windowSize(display);
            return around.width() >= scene.width() && around.height() > scene.height() &&
                   (scene != QSize(450, 240) || around == designed);
        };
        QTRY_VERIFY2_WITH_TIMEOUT(fits(),
                                  qPrintable(QStringLiteral("%1x%2 around a scene of %3x%4")
                                                 .arg(SessionRoutes::windowSize(display).width())
                                                 .arg(SessionRoutes::windowSize(display).height())
                                                 .arg(scene.width())
                                                 .arg(scene.height())),
                                  waitMs);
    }
}

// The desktop entry's Save Diagnostics (as the app grid's menu runs it)
// opens GTK's own file dialog, which the person answers, and the archive
// is written.
void TestGnomeSession::saveDiagnosticsOpensGtksDialog()
{
    QFile::remove(qEnvironmentVariable("XDG_CONFIG_HOME") +
                  QStringLiteral("/autostart/com.toskal.Toskal.desktop"));
    GnomeShellSession session(GnomeShellSession::X11WithSessionManager);
    QVERIFY2(session.isReady(), qPrintable(session.errorString()));
    ApplicationRun app(session.environment());
    QVERIFY(app.started());
    QVERIFY2(app.waitForOutput("Run Toskal"), qPrintable(app.describe()));
    QCOMPARE(SessionRoutes::run(QStringLiteral("gapplication"),
                                {QStringLiteral("action"), QStringLiteral("com.toskal.Toskal"),
                                 QStringLiteral("save-diagnostics")},
                                session.environment()),
             0);
    const XvfbSession& display = *session.xDisplay();
    const QString title = QStringLiteral("Save Diagnostics");
    QString dialog;
    QVERIFY2(QTest::qWaitFor(
                 [&] {
                     dialog = SessionRoutes::windowId(display, title);
                     return !dialog.isEmpty();
                 },
                 waitMs),
             qPrintable(app.describe()));
    QCOMPARE(SessionRoutes::windowProperty(display, dialog, QStringLiteral("WM_WINDOW_ROLE")),
             QStringLiteral("\"GtkFileChooserDialog\""));

    // The shell opens the session with its overview, whose search would
    // take the keys; the person leaves it first.
    QVERIFY(!session.evaluate(QStringLiteral("Main.overview.hide()")).isUndefined());
    QVERIFY(QTest::qWaitFor(
        [&] { return !session.evaluate(QStringLiteral("Main.overview.visible")).toBool(); }, waitMs));
    const QString path = QDir::temp().filePath(QStringLiteral("gnome-diagnostics.tar.gz"));
    QVERIFY(SessionRoutes::answerFileDialog(display, title, path, SessionRoutes::Typing::OverWholeName));
    QVERIFY2(app.waitForOutput("Diagnostics saved to " + path.toLocal8Bit()), qPrintable(app.describe()));
    QFile archive(path);
    QVERIFY(archive.open(QIODevice::ReadOnly));
    QCOMPARE(archive.read(2), QByteArray("\x1f\x8b"));
}

QTEST_GUILESS_MAIN(TestGnomeSession)
#include "tst_gnomesession.moc"

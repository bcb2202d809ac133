#include "applicationrun.h"
#include "notificationserver.h"
#include "sessionbus.h"
#include "toskalbusclient.h"
#include "westonsession.h"

#include <QtTest>

#include <csignal>
#include <memory>

namespace
{

const int waitMs = 60000;
const QString windowTitle = QStringLiteral("Toskal - QV");

} // namespace

// The built application on a Wayland desktop (the reference compositor,
// headless), natively through the toolkit's Wayland plug-in: it starts, shows
// its window and draws its scene, takes a second start as a request to show the window,
// and ends in order on SIGTERM.
class TestWayland : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void runsNatively();
    void minimisedWindowComesBack_data();
    void minimisedWindowComesBack();
    void tokenWithoutTheProtocol_data();
    void tokenWithoutTheProtocol();

private:
    // A run as the login item starts it, on a bus of its own with a
    // notification service: hidden, and without a tray minimised once the
    // compositor has mapped it.
    struct HiddenStart {
        SessionBus bus;
        std::unique_ptr<NotificationServer> notifications;
        QProcessEnvironment environment;
        std::unique_ptr<ApplicationRun> app;
    };
    void startHiddenAndMinimised(HiddenStart& start);

    std::unique_ptr<WestonSession> compositor;
};

void TestWayland::initTestCase()
{
    compositor = std::make_unique<WestonSession>();
    QVERIFY2(compositor->isRunning(), qPrintable(compositor->errorString()));
}

void TestWayland::runsNatively()
{
    QProcessEnvironment environment = compositor->environment();
    // The toolkit's scene graph says so for every frame it has drawn.
    environment.insert(QStringLiteral("QT_LOGGING_RULES"),
                       QStringLiteral("qt.scenegraph.time.renderloop=true"));
    ApplicationRun app(environment);
    QVERIFY(app.started());
    QVERIFY2(app.waitForOutput("Run Toskal"), qPrintable(app.describe()));
    // The scene inside the window draws (the plug-in leaves the embedded
    // view unexposed, so nothing of it would ever be drawn).
    QVERIFY2(app.waitForOutput("Frame rendered with"), qPrintable(app.describe()));
    // The engine reports through the scene: status -6 without calibration.
    QVERIFY2(app.waitForOutput("status -6 ("), qPrintable(app.describe()));
    QVERIFY2(!app.output().contains("Could not load the Qt platform plugin"), qPrintable(app.describe()));
    QVERIFY2(!app.output().contains("could not connect"), qPrintable(app.describe()));
    QVERIFY2(!app.output().contains("qrc:/qml/"), qPrintable(app.describe()));

    // A second start asks the first to show its window, then shows its box
    // (which nothing answers here: it is ended once it has asked).
    {
        ApplicationRun second(environment);
        QVERIFY(second.started());
        QVERIFY2(app.waitForOutput("Pressed on dock icon, app should expand now"),
                 qPrintable(app.describe()));
        QVERIFY2(!second.output().contains("Run Toskal"), qPrintable(second.describe()));
    }
    QVERIFY(app.isRunning());

    ::kill(pid_t(app.pid()), SIGTERM);
    QVERIFY2(app.waitForEnd(), qPrintable(app.describe()));
    QVERIFY2(app.endedNormallyWith(0), qPrintable(app.describe()));
    QVERIFY(app.output().contains("Quit Toskal clicked"));
}

void TestWayland::startHiddenAndMinimised(HiddenStart& start)
{
    QVERIFY2(start.bus.isRunning(), qPrintable(start.bus.errorString()));
    start.notifications = std::make_unique<NotificationServer>(start.bus.connection());
    QVERIFY(start.notifications->isRegistered());
    start.environment = start.bus.environment(compositor->environment());
    start.app = std::make_unique<ApplicationRun>(start.environment, QStringList{QStringLiteral("--hidden")});
    ApplicationRun& app = *start.app;
    QVERIFY(app.started());
    QVERIFY2(app.waitForOutput("The window is minimised now that it is shown"), qPrintable(app.describe()));
    QTRY_VERIFY2_WITH_TIMEOUT(!compositor->showsWindow(windowTitle), qPrintable(compositor->sceneGraph()),
                              waitMs);
}

void TestWayland::minimisedWindowComesBack_data()
{
    QTest::addColumn<QString>("route");
    QTest::newRow("second start") << QStringLiteral("second start");
    QTest::newRow("toskalctl show") << QStringLiteral("toskalctl");
    // As the desktop's launcher and "gapplication launch" ask.
    QTest::newRow("bus Activate") << QStringLiteral("Activate");
    QTest::newRow("notification click") << QStringLiteral("notification");
}

// A Wayland compositor neither lets a program raise or activate its window
// nor tells it that the window is minimised: every route by which the user
// asks for the window must still bring a minimised one back on the screen.
void TestWayland::minimisedWindowComesBack()
{
    QFETCH(QString, route);
    HiddenStart start;
    startHiddenAndMinimised(start);
    if (QTest::currentTestFailed())
        return;
    SessionBus& bus = start.bus;
    NotificationServer& notifications = *start.notifications;
    const QProcessEnvironment& environment = start.environment;
    ApplicationRun& app = *start.app;

    if (route == QLatin1String("second start")) {
        ApplicationRun second(environment);
        QVERIFY(second.started());
        QVERIFY2(second.waitForEnd(), qPrintable(second.describe()));
        QVERIFY2(second.endedNormallyWith(0), qPrintable(second.describe()));
    } else if (route == QLatin1String("toskalctl")) {
        QProcess toskalctl;
        toskalctl.setProcessEnvironment(environment);
        toskalctl.start(qEnvironmentVariable("TOSKAL_BUNDLE_DIR") +
                            QStringLiteral("/Contents/MacOS/toskalctl"),
                        {QStringLiteral("show")});
        QVERIFY(toskalctl.waitForFinished(waitMs));
        QVERIFY2(toskalctl.exitCode() == 0, toskalctl.readAllStandardError().constData());
    } else if (route == QLatin1String("Activate")) {
        ToskalBusClient client(bus.connection());
        QTRY_VERIFY_WITH_TIMEOUT(bus.hasOwner(QStringLiteral("com.toskal.Toskal")), waitMs);
        const QDBusMessage reply = client.callInterface(QStringLiteral("org.freedesktop.Application"),
                                                        QStringLiteral("Activate"), {QVariantMap()});
        QVERIFY2(reply.type() == QDBusMessage::ReplyMessage, qPrintable(reply.errorMessage()));
    } else {
        // Without a calibration the engine reports -6: a notification.
        QTRY_VERIFY_WITH_TIMEOUT(!notifications.received().isEmpty(), waitMs);
        notifications.click(notifications.received().first().id);
    }
    QTRY_VERIFY2_WITH_TIMEOUT(compositor->showsWindow(windowTitle), qPrintable(app.describe()), waitMs);
    // Under the installed application's name.
    QVERIFY2(compositor->sceneGraph().contains(QStringLiteral("'%1' of com.toskal.Toskal").arg(windowTitle)),
             qPrintable(compositor->sceneGraph()));
    QVERIFY2(!app.output().contains("Wayland does not support QWindow::requestActivate()"),
             qPrintable(app.describe()));
    QVERIFY(app.isRunning());
}

void TestWayland::tokenWithoutTheProtocol_data()
{
    QTest::addColumn<QString>("route");
    QTest::newRow("second start with a token") << QStringLiteral("second start");
    QTest::newRow("bus Activate with a token") << QStringLiteral("activation-token");
    // GLib's launchers before 2.76 hand the token as the startup id only.
    QTest::newRow("bus Activate with a startup id") << QStringLiteral("desktop-startup-id");
    QTest::newRow("notification click with a token") << QStringLiteral("notification");
}

// Requests that carry an activation token, on a compositor that does not
// offer the activation protocol (this one): the token reaches the window,
// which still comes back the way it does without one.
void TestWayland::tokenWithoutTheProtocol()
{
    QFETCH(QString, route);
    HiddenStart start;
    startHiddenAndMinimised(start);
    if (QTest::currentTestFailed())
        return;
    SessionBus& bus = start.bus;
    NotificationServer& notifications = *start.notifications;
    const QProcessEnvironment& environment = start.environment;
    ApplicationRun& app = *start.app;
    const QString token = QStringLiteral("token-of-the-test_TIME0");

    if (route == QLatin1String("second start")) {
        QProcessEnvironment withToken = environment;
        withToken.insert(QStringLiteral("XDG_ACTIVATION_TOKEN"), token);
        ApplicationRun second(withToken);
        QVERIFY(second.started());
        QVERIFY2(second.waitForEnd(), qPrintable(second.describe()));
        QVERIFY2(second.endedNormallyWith(0), qPrintable(second.describe()));
    } else if (route == QLatin1String("notification")) {
        QTRY_VERIFY_WITH_TIMEOUT(!notifications.received().isEmpty(), waitMs);
        notifications.click(notifications.received().first().id, token);
    } else {
        ToskalBusClient client(bus.connection());
        QTRY_VERIFY_WITH_TIMEOUT(bus.hasOwner(QStringLiteral("com.toskal.Toskal")), waitMs);
        const QDBusMessage reply =
            client.callInterface(QStringLiteral("org.freedesktop.Application"), QStringLiteral("Activate"),
                                 {QVariantMap{{route, token}}});
        QVERIFY2(reply.type() == QDBusMessage::ReplyMessage, qPrintable(reply.errorMessage()));
    }
    QVERIFY2(app.waitForOutput("The compositor takes no activation token: the window comes up without it"),
             qPrintable(app.describe()));
    QVERIFY2(app.output().contains("The compositor offers no activation tokens"), qPrintable(app.describe()));
    QTRY_VERIFY2_WITH_TIMEOUT(compositor->showsWindow(windowTitle), qPrintable(app.describe()), waitMs);
    QVERIFY(app.isRunning());
}

QTEST_GUILESS_MAIN(TestWayland)
#include "tst_wayland.moc"

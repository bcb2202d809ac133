#include "applicationrun.h"
#include "westonsession.h"

#include <QtTest>

#include <csignal>
#include <memory>

namespace
{

const int waitMs = 60000;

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

private:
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

QTEST_GUILESS_MAIN(TestWayland)
#include "tst_wayland.moc"

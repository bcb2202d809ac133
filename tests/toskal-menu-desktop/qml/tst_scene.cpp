// Runs the scene's Qt Quick Test suites with stand-ins for what the controller
// publishes to the scene: "mainwindow", "sdk" and "operatingSystem"; and the
// real state objects the scene binds to, which the suites drive as the
// application does.
#include "enginestate.h"
#include "enginestatus.h"
#include "logcapture.h"
#include "scenecontract.h"
#include "scenestandins.h"
#include "scenestate.h"

#include <QQmlContext>
#include <QQmlEngine>
#include <QVariantList>
#include <QtQuickTest>

// The scene's log lines. Created on first use, once the test log has taken
// over message output, so that both see every message; it is never destroyed,
// because the test log puts its own predecessor back when it ends.
static LogCapture* sceneLog()
{
    static LogCapture* capture = new LogCapture;
    return capture;
}

// What the suites need beyond the fakes: switching the operating system the
// scene is told about, the scene's log lines, and the state objects as they
// are before start-up tells them anything.
class SceneHost : public QObject
{
    Q_OBJECT
public:
    SceneHost(QQmlContext* context, EngineState* engineState, SceneState* sceneState)
        : context(context)
        , engineState(engineState)
        , sceneState(sceneState)
    {
    }

    // The state objects live as long as the engine, across the suite's
    // cases: each case starts from nothing known, through what the
    // application can do.
    Q_INVOKABLE void resetState()
    {
        // StartingUp says "Starting up..."; Unknown keeps the words and ends
        // the busy sign.
        engineState->setStatus(EngineStatus::StartingUp);
        engineState->setStatus(EngineStatus::Unknown);
        engineState->setTouch(true);
        sceneState->showStartSettings(QString(), true, 0);
        sceneState->showGreaterEqualsWin8(false);
        sceneState->showProcessorMode(false, false);
        sceneState->showCalibrationPaused(false);
        sceneState->showSceneShown(true);
        sceneState->showEngineFailure(false, QString(), QString());
    }

    Q_INVOKABLE void setOperatingSystem(const QString& name)
    {
        context->setContextProperty(QStringLiteral("operatingSystem"), name);
    }
    Q_INVOKABLE int logCount(const QString& fragment) const { return sceneLog()->count(fragment); }
    Q_INVOKABLE QStringList logLines() const { return sceneLog()->lines(); }
    Q_INVOKABLE void clearLog() { sceneLog()->clear(); }

private:
    QQmlContext* context;
    EngineState* engineState;
    SceneState* sceneState;
};

class Setup : public QObject
{
    Q_OBJECT
public slots:
    void applicationAvailable()
    {
        Q_INIT_RESOURCE(res);
        SceneContract::registerTypes();
    }

    // Called once per test file, each with an engine of its own.
    void qmlEngineAvailable(QQmlEngine* engine)
    {
        auto* mainWindow = new FakeMainWindow(engine);
        auto* sdk = new FakeSdk(engine);
        auto* engineState = new EngineState(nullptr, engine);
        auto* sceneState = new SceneState(engine);
        auto* host = new SceneHost(engine->rootContext(), engineState, sceneState);
        host->setParent(engine);
        SceneContract::provideState(engine, engineState, sceneState);
        QQmlContext* context = engine->rootContext();
        context->setContextProperty(QStringLiteral("mainwindow"), mainWindow);
        context->setContextProperty(QStringLiteral("sdk"), sdk);
        context->setContextProperty(QStringLiteral("operatingSystem"), QStringLiteral("mac"));
        context->setContextProperty(QStringLiteral("sceneHost"), host);
    }
};

QUICK_TEST_MAIN_WITH_SETUP(tst_scene, Setup)

#include "tst_scene.moc"

// Runs the scene's Qt Quick Test suites with stand-ins for what the controller
// publishes to the scene: "mainwindow", "sdk" and "operatingSystem".
#include "logcapture.h"
#include "scenecontract.h"
#include "scenestandins.h"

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
// scene is told about, and the scene's log lines.
class SceneHost : public QObject
{
    Q_OBJECT
public:
    explicit SceneHost(QQmlContext* context)
        : context(context)
    {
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
        auto* mainWindow = new FakeMainWindow;
        auto* sdk = new FakeSdk;
        auto* host = new SceneHost(engine->rootContext());
        for (QObject* object :
             {static_cast<QObject*>(mainWindow), static_cast<QObject*>(sdk), static_cast<QObject*>(host)})
            object->setParent(engine);
        QQmlContext* context = engine->rootContext();
        context->setContextProperty(QStringLiteral("mainwindow"), mainWindow);
        context->setContextProperty(QStringLiteral("sdk"), sdk);
        context->setContextProperty(QStringLiteral("operatingSystem"), QStringLiteral("mac"));
        context->setContextProperty(QStringLiteral("sceneHost"), host);
    }
};

QUICK_TEST_MAIN_WITH_SETUP(tst_scene, Setup)

#include "tst_scene.moc"

/*
 * Calls the setters of a SceneState directly, with no window or scene, and checks what a scene
 * bound to it would see: property values read by name and signals counted by spies. Two of the
 * tests run once per row of a table filled by the function of the same name ending in _data. Every
 * test or row builds a fresh SceneState, so each starts from the defaults and none depends on
 * another's order.
 */
#include "scenestate.h"

#include <QtTest>

#include <functional>

class TestSceneState : public QObject
{
    Q_OBJECT
private slots:
    void startSettingsSetOnlyTheSavedMode_data();
    void startSettingsSetOnlyTheSavedMode();
    void signalsOnlyRealChanges_data();
    void signalsOnlyRealChanges();
    void processorModesAreWrittenTogether();
    void asksTheSceneForTheAspectRatioCheck();
};

void TestSceneState::startSettingsSetOnlyTheSavedMode_data()
{
    // The column names and types must match the QFETCH lines of the test, which look the values up
    // by name.
    QTest::addColumn<int>("cpuState");
    QTest::addColumn<bool>("isDisableCpuIdle");
    QTest::addColumn<bool>("isKeepACpuRunning");

    QTest::newRow("normal") << 0 << false << false;
    QTest::newRow("idle disabled") << 1 << true << false;
    QTest::newRow("stress") << 2 << false << true;
    // A number with no mode of its own sets neither flag, the same result as 0.
    QTest::newRow("unknown mode") << 5 << false << false;
}

void TestSceneState::startSettingsSetOnlyTheSavedMode()
{
    QFETCH(int, cpuState);
    QFETCH(bool, isDisableCpuIdle);
    QFETCH(bool, isKeepACpuRunning);

    SceneState scene;
    // The scene's defaults before start-up tells.
    QCOMPARE(scene.isAutoStart(), true);
    QCOMPARE(scene.isSceneShown(), true);
    // Auto-start is passed as false because it starts out true: the check below then fails if the
    // argument is not taken over.
    scene.showStartSettings(QStringLiteral("1.4.59"), false, cpuState);
    QCOMPARE(scene.property("versionText").toString(), QStringLiteral("1.4.59"));
    QCOMPARE(scene.property("autoStart").toBool(), false);
    QCOMPARE(scene.property("greaterEqualsWin8").toBool(), false);
    QCOMPARE(scene.property("disableCpuIdle").toBool(), isDisableCpuIdle);
    QCOMPARE(scene.property("keepACpuRunning").toBool(), isKeepACpuRunning);
}

using Change = std::function<void(SceneState&)>;
// Lets a std::function travel in a QVariant, which the test table needs. It has to stand at global
// scope and before the first addColumn<Change>.
Q_DECLARE_METATYPE(Change)

void TestSceneState::signalsOnlyRealChanges_data()
{
    QTest::addColumn<QByteArray>("property");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<Change>("change");

    // The value in each row must differ from the property's default, or the first call would
    // change nothing and the spy would count 0 instead of 1.
    QTest::newRow("version") << QByteArray("versionText") << QVariant(QStringLiteral("2.0"))
                             << Change([](SceneState& s) {
                                    s.showStartSettings(QStringLiteral("2.0"), true, 0);
                                });
    QTest::newRow("autostart") << QByteArray("autoStart") << QVariant(false)
                               << Change([](SceneState& s) { s.showAutoStart(false); });
    QTest::newRow("windows 8") << QByteArray("greaterEqualsWin8") << QVariant(true)
                               << Change([](SceneState& s) { s.showGreaterEqualsWin8(true); });
    QTest::newRow("paused") << QByteArray("calibrationPaused") << QVariant(true)
                            << Change([](SceneState& s) { s.showCalibrationPaused(true); });
    QTest::newRow("not seen") << QByteArray("sceneShown") << QVariant(false)
                              << Change([](SceneState& s) { s.showSceneShown(false); });
    // This row and the next pin the order of the arguments: idle disabled comes first, keeping the
    // processor running second.
    QTest::newRow("idle disabled") << QByteArray("disableCpuIdle") << QVariant(true)
                                   << Change([](SceneState& s) { s.showProcessorMode(true, false); });
    QTest::newRow("stress") << QByteArray("keepACpuRunning") << QVariant(true)
                            << Change([](SceneState& s) { s.showProcessorMode(false, true); });
    QTest::newRow("cannot start") << QByteArray("engineCannotStart") << QVariant(true)
                                  << Change([](SceneState& s) {
                                         // The three failure rows each fill one argument and leave
                                         // the others false or empty, so a mix-up between them
                                         // shows as a wrong value.
                                         s.showEngineFailure(true, QString(), QString());
                                     });
    QTest::newRow("failure") << QByteArray("engineFailure")
                             << QVariant(QStringLiteral("The engine program is missing."))
                             << Change([](SceneState& s) {
                                    s.showEngineFailure(
                                        false, QStringLiteral("The engine program is missing."), QString());
                                });
    QTest::newRow("output") << QByteArray("engineOutput") << QVariant(QStringLiteral("last line\n"))
                            << Change([](SceneState& s) {
                                   s.showEngineFailure(false, QString(), QStringLiteral("last line\n"));
                               });
}

// The scene binds to the properties: each change is signalled once, and the
// same value again is no change.
void TestSceneState::signalsOnlyRealChanges()
{
    QFETCH(QByteArray, property);
    QFETCH(QVariant, value);
    QFETCH(Change, change);

    SceneState scene;
    // An unknown name gives index -1 and an invalid property without a notify signal, so a
    // misspelt row stops at the next check, before the spy is attached.
    const QMetaProperty meta = scene.metaObject()->property(scene.metaObject()->indexOfProperty(property));
    QVERIFY(meta.hasNotifySignal());
    QSignalSpy spy(&scene, meta.notifySignal());
    change(scene);
    QCOMPARE(scene.property(property), value);
    QCOMPARE(spy.count(), 1);
    // The count must stay at 1: a setter that emits without comparing would bring it to 2.
    change(scene);
    QCOMPARE(spy.count(), 1);
}

// The two modes exclude each other: each switch writes both.
void TestSceneState::processorModesAreWrittenTogether()
{
    SceneState scene;
    QSignalSpy spy(&scene, &SceneState::processorModeChanged);
    scene.showProcessorMode(true, false);
    QVERIFY(scene.isCpuIdleDisabled() && !scene.isKeepingACpuRunning());
    scene.showProcessorMode(false, true);
    QVERIFY(!scene.isCpuIdleDisabled() && scene.isKeepingACpuRunning());
    scene.showProcessorMode(false, false);
    QVERIFY(!scene.isCpuIdleDisabled() && !scene.isKeepingACpuRunning());
    // Three calls give three signals. The second call flips both flags and still counts once, so a
    // listener never hears of a half-made switch between the modes.
    QCOMPARE(spy.count(), 3);
}

// Each request is a check of its own, also the same one again.
void TestSceneState::asksTheSceneForTheAspectRatioCheck()
{
    SceneState scene;
    QSignalSpy spy(&scene, &SceneState::aspectRatioCheckRequested);
    scene.checkAspectRatio();
    scene.checkAspectRatio();
    // A request holds no value to compare, so the repeat is not swallowed as it is with the
    // properties.
    QCOMPARE(spy.count(), 2);
}

QTEST_GUILESS_MAIN(TestSceneState)
#include "tst_scenestate.moc"

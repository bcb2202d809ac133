/*
 * Checks that SceneState writes what it is asked to show into the root object of a QML scene and
 * keeps the last status it could show. The scene text goes to a file once; each test, or each data
 * row of one, loads it into a new view, so no property value carries over. The tests call
 * SceneState, then read the properties back from the root. The last test starts with a view that
 * has no root yet, where the calls are dropped.
 */
#include "enginestatus.h"
#include "scenestate.h"

#include <QFile>
#include <QQuickItem>
#include <QQuickView>
#include <QTemporaryDir>
#include <QtTest>

namespace
{

// The root properties of the main scene that the controller writes, with
// defaults that differ from what start-up writes, and a count of the
// aspect-ratio checks.
const char* const sceneText = R"(
import QtQuick 2.5
Item {
    property int status: -99
    property bool isLoading: false
    property bool pauseCalib: false
    property bool isTouch: false
    property string versionText: ""
    property bool isAutoStart: false
    property bool isGreaterEqualsWin8: true
    property bool isDisableCpuIdle: false
    property bool isKeepACpuRunning: false
    property bool engineCannotStart: false
    property string engineFailure: ""
    property string engineOutput: ""
    property int aspectRatioChecks: 0
    function checkAspectRatio() { aspectRatioChecks += 1 }
}
)";

} // namespace

class TestSceneState : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void startSettingsSetOnlyTheSavedMode_data();
    void startSettingsSetOnlyTheSavedMode();
    void showsWhatItIsAskedFor();
    void remembersTheShownStatus_data();
    void remembersTheShownStatus();
    void writesARepeatTheSceneNoLongerShows();
    void dropsEverythingBeforeTheRootExists();

private:
    // Reads the live value from the current root, which must exist; init() checks that. A name the
    // root lacks gives an invalid QVariant, which converts to false, 0 or an empty string, so a
    // misspelt name can look like a cleared property.
    QVariant property(const char* name) const { return view->rootObject()->property(name); }

    QTemporaryDir folder;
    QUrl sceneUrl;
    QQuickView* view = nullptr;
};

void TestSceneState::initTestCase()
{
    QVERIFY(folder.isValid());
    QFile file(folder.filePath(QStringLiteral("scene.qml")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(sceneText);
    // Closing flushes the text to disk before a view opens the file by its URL.
    file.close();
    sceneUrl = QUrl::fromLocalFile(file.fileName());
}

void TestSceneState::init()
{
    view = new QQuickView();
    view->setSource(sceneUrl);
    // A local file is loaded within setSource(), so a missing root here means the load failed, and
    // the first error becomes the message.
    QVERIFY2(view->rootObject(),
             qPrintable(view->errors().isEmpty() ? QString() : view->errors().first().toString()));
}

void TestSceneState::cleanup()
{
    delete view;
    view = nullptr;
}

void TestSceneState::startSettingsSetOnlyTheSavedMode_data()
{
    QTest::addColumn<int>("cpuState");
    QTest::addColumn<bool>("isDisableCpuIdle");
    QTest::addColumn<bool>("isKeepACpuRunning");

    // Modes 1 and 2 each turn on one flag; 0 and the unlisted 5 must leave both off.
    QTest::newRow("normal") << 0 << false << false;
    QTest::newRow("idle disabled") << 1 << true << false;
    QTest::newRow("stress") << 2 << false << true;
    QTest::newRow("unknown mode") << 5 << false << false;
}

void TestSceneState::startSettingsSetOnlyTheSavedMode()
{
    QFETCH(int, cpuState);
    QFETCH(bool, isDisableCpuIdle);
    QFETCH(bool, isKeepACpuRunning);

    SceneState scene(view);
    scene.showStartSettings(true, QStringLiteral("1.4.59"), true, cpuState);
    QCOMPARE(property("isTouch").toBool(), true);
    QCOMPARE(property("versionText").toString(), QStringLiteral("1.4.59"));
    QCOMPARE(property("isAutoStart").toBool(), true);
    // No argument carries this value. The scene starts it at true, so reading false shows that the
    // call wrote it.
    QCOMPARE(property("isGreaterEqualsWin8").toBool(), false);
    QCOMPARE(property("isDisableCpuIdle").toBool(), isDisableCpuIdle);
    QCOMPARE(property("isKeepACpuRunning").toBool(), isKeepACpuRunning);
    // Nothing shown yet.
    QCOMPARE(property("status").toInt(), int(EngineStatus::Unknown));
    QCOMPARE(scene.shownStatus(), int(EngineStatus::Unknown));
}

void TestSceneState::showsWhatItIsAskedFor()
{
    SceneState scene(view);

    // The two modes exclude each other: each switch writes both.
    scene.showProcessorMode(true, false);
    QVERIFY(property("isDisableCpuIdle").toBool() && !property("isKeepACpuRunning").toBool());
    scene.showProcessorMode(false, true);
    QVERIFY(!property("isDisableCpuIdle").toBool() && property("isKeepACpuRunning").toBool());
    scene.showProcessorMode(false, false);
    QVERIFY(!property("isDisableCpuIdle").toBool() && !property("isKeepACpuRunning").toBool());

    scene.showLoading();
    QCOMPARE(property("isLoading").toBool(), true);
    // True goes first because both properties are false at this point, so each pass makes a
    // visible change.
    for (bool on : {true, false}) {
        scene.showCalibrationPaused(on);
        QCOMPARE(property("pauseCalib").toBool(), on);
        scene.showAutoStart(on);
        QCOMPARE(property("isAutoStart").toBool(), on);
    }

    scene.showEngineFailure(true, QStringLiteral("The engine program is missing."),
                            QStringLiteral("last line\n"));
    QCOMPARE(property("engineCannotStart").toBool(), true);
    QCOMPARE(property("engineFailure").toString(), QStringLiteral("The engine program is missing."));
    QCOMPARE(property("engineOutput").toString(), QStringLiteral("last line\n"));
    // Cleared once the engine runs again.
    scene.showEngineFailure(false, QString(), QString());
    QCOMPARE(property("engineCannotStart").toBool(), false);
    QCOMPARE(property("engineFailure").toString(), QString());
    QCOMPARE(property("engineOutput").toString(), QString());

    scene.checkAspectRatio();
    scene.checkAspectRatio();
    QCOMPARE(property("aspectRatioChecks").toInt(), 2);
}

void TestSceneState::remembersTheShownStatus_data()
{
    QTest::addColumn<QList<int>>("statuses");

    QTest::newRow("starting up") << QList<int>{1};
    QTest::newRow("not calibrated, ready") << QList<int>{-6, 0};
    QTest::newRow("repeats") << QList<int>{-12, -12, 0, 0};
    QTest::newRow("back to an earlier one") << QList<int>{-1, 0, -1};
    // The number 7 must reach the scene and shownStatus() as it is, not be replaced by a known
    // status.
    QTest::newRow("a code without a name") << QList<int>{0, 7};
}

void TestSceneState::remembersTheShownStatus()
{
    QFETCH(QList<int>, statuses);

    SceneState scene(view);
    for (int status : statuses) {
        scene.showStatus(status);
        QCOMPARE(property("status").toInt(), status);
        QCOMPARE(scene.shownStatus(), status);
    }
}

// The scene reacts to changes of its status only; the status is written again
// even when it equals the one remembered, so a scene that was given another
// value meanwhile shows it again.
void TestSceneState::writesARepeatTheSceneNoLongerShows()
{
    SceneState scene(view);
    scene.showStatus(-6);
    // The spy starts after the first write, so it counts two changes: -6 to 0 by the direct write
    // below, which SceneState is not told of, and 0 back to -6. If showStatus() skipped the
    // repeat, the count would stay at 1 and the scene at 0.
    QSignalSpy changes(view->rootObject(), SIGNAL(statusChanged()));
    view->rootObject()->setProperty("status", 0);
    scene.showStatus(-6);
    QCOMPARE(property("status").toInt(), -6);
    QCOMPARE(changes.count(), 2);
    QCOMPARE(scene.shownStatus(), -6);
}

void TestSceneState::dropsEverythingBeforeTheRootExists()
{
    QQuickView empty;
    // Created before the view has a root, so SceneState cannot rely on a root found at
    // construction.
    SceneState scene(&empty);
    QVERIFY(!empty.rootObject());

    // Nothing to write to, nothing to check: nothing counts as shown.
    scene.showStartSettings(true, QStringLiteral("1.4.59"), true, 2);
    scene.showPlatform();
    scene.showStatus(-12);
    scene.showLoading();
    scene.showProcessorMode(true, false);
    scene.showEngineFailure(true, QStringLiteral("missing"), QString());
    scene.checkAspectRatio();
    QCOMPARE(scene.shownStatus(), int(EngineStatus::Unknown));

    // Once the scene is there, it is written.
    empty.setSource(sceneUrl);
    QVERIFY(empty.rootObject());
    // The scene text sets status to -99, so a different value here comes from a write made as the
    // root appeared, before the next showStatus(). The dropped -12 is not replayed.
    QCOMPARE(empty.rootObject()->property("status").toInt(), int(EngineStatus::Unknown));
    scene.showStatus(0);
    QCOMPARE(empty.rootObject()->property("status").toInt(), 0);
    QCOMPARE(scene.shownStatus(), 0);
}

// Provides the application object that QQuickView needs.
QTEST_MAIN(TestSceneState)
#include "tst_scenestate.moc"

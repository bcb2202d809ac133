#include "enginestate.h"
#include "enginestatus.h"
#include "sdkhelper.h"

#include <QtTest>

namespace
{

const QString startingUp = QStringLiteral("Starting up...");
const QString kept = QStringLiteral("Started and ready");

// Every property's change signal, counted.
struct Spies {
    explicit Spies(EngineState& state)
        : status(&state, &EngineState::statusChanged)
        , text(&state, &EngineState::statusTextChanged)
        , ready(&state, &EngineState::readyChanged)
        , loading(&state, &EngineState::loadingChanged)
        , touch(&state, &EngineState::touchChanged)
        , reported(&state, &EngineState::reported)
    {
    }

    int total() const
    {
        return status.count() + text.count() + ready.count() + loading.count() + touch.count() +
               reported.count();
    }

    QSignalSpy status;
    QSignalSpy text;
    QSignalSpy ready;
    QSignalSpy loading;
    QSignalSpy touch;
    QSignalSpy reported;
};

} // namespace

class TestEngineState : public QObject
{
    Q_OBJECT
private slots:
    void startsUnready();
    void statusDecidesTextAndReadiness_data();
    void statusDecidesTextAndReadiness();
    void signalsOnlyRealChanges();
    void busySignAndReadinessAreCurrentOnTheStatusChange();
    void aCommandIsBusyUntilTheStatusChanges();
    void reportsEveryNotificationShowsOnlyChanges();
    void followsTheEngineReports();
};

void TestEngineState::startsUnready()
{
    EngineState state;
    QCOMPARE(state.status(), int(EngineStatus::Unknown));
    QCOMPARE(state.statusText(), startingUp);
    QCOMPARE(state.isLoading(), false);
    QCOMPARE(state.isReady(), false);
    QCOMPARE(state.isTouch(), true);
    QCOMPARE(state.isEngineRunning(), false);
}

void TestEngineState::statusDecidesTextAndReadiness_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("loading");
    QTest::addColumn<bool>("ready");

    QTest::newRow("0") << 0 << kept << false << true;
    QTest::newRow("-1") << -1 << "Not connected to Toskal.<br>Please connect the USB cable." << false
                        << false;
    QTest::newRow("-2") << -2 << "Light disturbance detected." << false << true;
    QTest::newRow("-3") << -3 << "Calibration aborted." << false << true;
    QTest::newRow("-4") << -4 << "Calibration failed, please try again." << false << true;
    QTest::newRow("-6") << -6 << "Started, Toskal not calibrated." << false << true;
    QTest::newRow("-10") << -10 << "A problem occured, please wait..." << false << false;
    QTest::newRow("-11 keeps the text") << -11 << kept << true << false;
    QTest::newRow("-12") << -12 << "A problem occured, please restart Toskal." << false << false;
    QTest::newRow("-13") << -13 << "Last action failed please try again." << false << true;
    QTest::newRow("1") << 1 << startingUp << true << false;
    QTest::newRow("-5 keeps the text") << -5 << kept << false << true;
    QTest::newRow("-14 keeps the text") << -14 << kept << false << true;
    QTest::newRow("42 keeps the text") << 42 << kept << false << true;
    QTest::newRow("-99 keeps the text") << -99 << kept << false << false;
}

// From a ready engine busy with a command, on a code without words: every
// code but -11 ends the busy sign; the codes with words replace the text,
// the others keep it.
void TestEngineState::statusDecidesTextAndReadiness()
{
    QFETCH(int, status);
    QFETCH(QString, text);
    QFETCH(bool, loading);
    QFETCH(bool, ready);

    EngineState state;
    state.report(EngineStatus::Ready);
    state.report(7);
    state.startLoading();
    QVERIFY(!state.isReady());

    state.report(status);
    QCOMPARE(state.status(), status);
    QCOMPARE(state.statusText(), text);
    QCOMPARE(state.isLoading(), loading);
    QCOMPARE(state.isReady(), ready);
    QCOMPARE(state.property("statusText").toString(), text);
    QCOMPARE(state.property("ready").toBool(), ready);
    QCOMPARE(state.property("loading").toBool(), loading);
}

void TestEngineState::signalsOnlyRealChanges()
{
    EngineState state;
    Spies spies(state);

    // Text, readiness and status change; the busy sign was off already.
    state.setStatus(EngineStatus::Ready);
    QCOMPARE(spies.status.count(), 1);
    QCOMPARE(spies.text.count(), 1);
    QCOMPARE(spies.ready.count(), 1);
    QCOMPARE(spies.loading.count(), 0);

    // The same again is no change at all.
    state.setStatus(EngineStatus::Ready);
    QCOMPARE(spies.total(), 3);

    // A code without words and ready as before: only the status.
    state.setStatus(-5);
    QCOMPARE(spies.status.count(), 2);
    QCOMPARE(spies.total(), 4);

    // Not ready any more, and words of its own.
    state.setStatus(EngineStatus::NotConnected);
    QCOMPARE(spies.ready.count(), 2);
    QCOMPARE(spies.text.count(), 2);

    // Busy while not ready: the busy sign changes, readiness does not.
    state.startLoading();
    QCOMPARE(spies.loading.count(), 1);
    QCOMPARE(spies.ready.count(), 2);
    state.startLoading();
    QCOMPARE(spies.loading.count(), 1);

    state.setTouch(true);
    QCOMPARE(spies.touch.count(), 0);
    state.setTouch(false);
    state.setTouch(false);
    QCOMPARE(spies.touch.count(), 1);
    QCOMPARE(state.property("touch").toBool(), false);
    QVERIFY(state.setProperty("touch", true));
    QCOMPARE(spies.touch.count(), 2);
}

// Whoever reacts to the status (the scene's aspect-ratio check) finds the
// busy sign and readiness that go with it.
void TestEngineState::busySignAndReadinessAreCurrentOnTheStatusChange()
{
    EngineState state;
    state.setStatus(EngineStatus::NotConnected);
    state.startLoading();
    QList<bool> readyOnChange;
    connect(&state, &EngineState::statusChanged, this, [&] { readyOnChange.append(state.isReady()); });
    state.setStatus(EngineStatus::Ready);
    QCOMPARE(readyOnChange, QList<bool>{true});
}

void TestEngineState::aCommandIsBusyUntilTheStatusChanges()
{
    EngineState state;
    state.report(EngineStatus::Ready);
    QSignalSpy ready(&state, &EngineState::readyChanged);
    state.startLoading();
    QVERIFY(state.isLoading());
    QVERIFY(!state.isReady());
    QCOMPARE(ready.count(), 1);

    // The same status again does not end it.
    state.report(EngineStatus::Ready);
    QVERIFY(state.isLoading());
    // A new one does.
    state.report(EngineStatus::NotCalibrated);
    QVERIFY(!state.isLoading());
    QVERIFY(state.isReady());
    QCOMPARE(ready.count(), 2);
}

// The window presents every notification (the notification of a missing
// calibration each time), the state shows only what changed; a status set
// at a restart is no notification.
void TestEngineState::reportsEveryNotificationShowsOnlyChanges()
{
    EngineState state;
    QSignalSpy reported(&state, &EngineState::reported);
    QSignalSpy changed(&state, &EngineState::statusChanged);
    for (int id : {-6, -6, -12, -12})
        state.report(id);
    state.setStatus(EngineStatus::StartingUp);
    QCOMPARE(reported.count(), 4);
    QCOMPARE(reported.at(1).first().toInt(), -6);
    QCOMPARE(reported.at(3).first().toInt(), -12);
    QCOMPARE(changed.count(), 3);
    QCOMPARE(state.status(), int(EngineStatus::StartingUp));
}

// The supervisor's own codes (GaveUp) reach the state without the window.
void TestEngineState::followsTheEngineReports()
{
    SdkHelper* engine = SdkHelper::instance(this);
    EngineState state(engine);
    QSignalSpy reported(&state, &EngineState::reported);
    emit engine->statusChanged(EngineStatus::GaveUp);
    QCOMPARE(reported.count(), 1);
    QCOMPARE(state.status(), int(EngineStatus::GaveUp));
    QCOMPARE(state.statusText(), QStringLiteral("A problem occured, please restart Toskal."));
    QVERIFY(!state.isReady());
    delete engine;
}

QTEST_GUILESS_MAIN(TestEngineState)
#include "tst_enginestate.moc"

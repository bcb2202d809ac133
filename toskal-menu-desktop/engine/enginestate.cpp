/*
 * Turns the stream of engine status codes into the values the scene binds to. Codes from the
 * engine helper and the status listener meet in report(), which passes them through setStatus(),
 * drops the pending command and then announces the report. The busy flag is shared: commands turn
 * it on through startLoading(), and a changed status sets it afresh. Readiness is not stored but
 * computed from code and busy flag, so whoever changes either must compare it before and after.
 */
#include "enginestate.h"

#include "enginestatus.h"
#include "sdkhelper.h"
#include "statuslistener.h"

#include <QCoreApplication>

namespace
{

// Must equal the context given in the QT_TRANSLATE_NOOP entries below, or the lookup finds no
// translation and the English text is shown.
constexpr const char* context = "EngineState";

// The words for the codes that have some; any other code keeps the text
// shown before.
struct StatusWords {
    int code;
    const char* text;
};

const StatusWords statusWords[] = {
    {EngineStatus::Ready, QT_TRANSLATE_NOOP("EngineState", "Started and ready")},
    {EngineStatus::NotConnected,
     QT_TRANSLATE_NOOP("EngineState", "Not connected to Toskal.<br>Please connect the USB cable.")},
    {EngineStatus::LightDisturbance, QT_TRANSLATE_NOOP("EngineState", "Light disturbance detected.")},
    {EngineStatus::CalibrationAborted, QT_TRANSLATE_NOOP("EngineState", "Calibration aborted.")},
    {EngineStatus::CalibrationFailed,
     QT_TRANSLATE_NOOP("EngineState", "Calibration failed, please try again.")},
    {EngineStatus::NotCalibrated, QT_TRANSLATE_NOOP("EngineState", "Started, Toskal not calibrated.")},
    {EngineStatus::Recovering, QT_TRANSLATE_NOOP("EngineState", "A problem occured, please wait...")},
    {EngineStatus::GaveUp, QT_TRANSLATE_NOOP("EngineState", "A problem occured, please restart Toskal.")},
    {EngineStatus::LastActionFailed,
     QT_TRANSLATE_NOOP("EngineState", "Last action failed please try again.")},
    {EngineStatus::StartingUp, QT_TRANSLATE_NOOP("EngineState", "Starting up...")},
};

const char* wordsFor(int code)
{
    for (const StatusWords& words : statusWords) {
        if (words.code == code)
            return words.text;
    }
    // Busy and CalibrationMissing end up here, so setStatus() leaves the earlier text standing.
    return nullptr;
}

} // namespace

// The text already says "Starting up..." while the code is still Unknown (-99). A first StartingUp
// (1) therefore counts as a change and turns the busy sign on.
EngineState::EngineState(SdkHelper* engine, QObject* parent)
    : QObject(parent)
    , engine(engine)
    , code(EngineStatus::Unknown)
    , text(QCoreApplication::translate(context, wordsFor(EngineStatus::StartingUp)))
{
    if (!engine)
        return;
    connect(engine, &SdkHelper::statusChanged, this, &EngineState::report);
    connect(engine, &SdkHelper::engineStateChanged, this, &EngineState::followEngineProcess);
    // Read directly, because an engine started before the connections were made sends no signal
    // for it.
    running = engine->isEngineRunning();
}

void EngineState::follow(StatusListener* listener)
{
    connect(listener, &StatusListener::statusChanged, this, &EngineState::report);
}

// StartingUp passes this test; it is the busy sign set along with it that keeps isReady() false.
bool EngineState::allowsCommands(int status)
{
    return status != EngineStatus::Unknown && status != EngineStatus::NotConnected &&
           status != EngineStatus::Recovering && status != EngineStatus::GaveUp;
}

void EngineState::report(int id)
{
    // A repeated code returns early from setStatus(), yet the pending command is still dropped and
    // reported() still emitted.
    setStatus(id);
    if (engine)
        engine->resetLastAction();
    emit reported(id);
}

void EngineState::setStatus(int id)
{
    // The same code again changes nothing: not even a busy sign that a
    // command turned on meanwhile ends.
    if (id == code)
        return;
    // Taken before code and busy flag change. Going from Ready (0) to Busy (-11) keeps the text,
    // turns readiness from true to false, and emits loadingChanged, readyChanged and statusChanged
    // in that order.
    const bool wasReady = isReady();
    const QString textBefore = text;
    code = id;
    // Every code but Busy ends the busy sign; StartingUp turns it on anew.
    const bool busy = id == EngineStatus::Busy || id == EngineStatus::StartingUp;
    if (const char* words = wordsFor(id))
        text = QCoreApplication::translate(context, words);
    // What follows the status comes first: whoever reacts to the status
    // finds it all current.
    setLoading(busy);
    if (text != textBefore)
        emit statusTextChanged();
    if (isReady() != wasReady)
        emit readyChanged();
    emit statusChanged();
}

void EngineState::startLoading()
{
    const bool wasReady = isReady();
    setLoading(true);
    if (isReady() != wasReady)
        emit readyChanged();
}

// Does not signal readiness, although it can change it; both callers do that themselves.
void EngineState::setLoading(bool on)
{
    if (loading == on)
        return;
    loading = on;
    emit loadingChanged();
}

void EngineState::setTouch(bool isTouch)
{
    if (touch == isTouch)
        return;
    touch = isTouch;
    emit touchChanged();
}

void EngineState::followEngineProcess()
{
    // The process also reports its step from starting to running. Both count as running, so that
    // step is filtered out below.
    const bool now = engine->isEngineRunning();
    if (running == now)
        return;
    running = now;
    emit engineRunningChanged();
}

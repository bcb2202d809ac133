/*
 * Maps engine status codes to translated notification texts and holds back repeats. tell() gets
 * the wording from textFor() and takes an empty text as "no failure"; otherwise it compares the
 * code with the one told last.
 */
#include "failurenotice.h"

#include "enginestatus.h"

QString FailureNotice::textFor(int status)
{
    switch (status) {
    case EngineStatus::NotConnected:
        return tr("Toskal is not connected. Please connect the USB cable.");
    case EngineStatus::LightDisturbance:
        return tr("Toskal detected a light disturbance.");
    case EngineStatus::CalibrationAborted:
        return tr("The calibration was aborted.");
    case EngineStatus::CalibrationFailed:
        return tr("The calibration failed, please try again.");
    case EngineStatus::Recovering:
        return tr("The Toskal engine stopped and is being started again.");
    case EngineStatus::GaveUp:
        return tr("The Toskal engine stopped too often and was given up. Please restart Toskal.");
    case EngineStatus::LastActionFailed:
        return tr("The last action failed, please try again.");
    // A status without a case here counts as ordinary in tell(), so it stays silent.
    default:
        return QString();
    }
}

QString FailureNotice::tell(int status)
{
    const QString text = textFor(status);
    if (text.isEmpty()) {
        // Only an engine that runs again ends the failure; "starting up"
        // between two ends does not.
        if (status == EngineStatus::Ready || status == EngineStatus::NotCalibrated)
            hasTold = false;
        return QString();
    }
    // Only the latest code is remembered: CalibrationFailed, LastActionFailed, CalibrationFailed
    // gives three texts, while CalibrationFailed twice running gives one.
    if (hasTold && lastTold == status)
        return QString();
    hasTold = true;
    lastTold = status;
    return text;
}

.pragma library

// The engine status codes the scene treats specially; the application names
// the same codes in enginestatus.h. Any other value may arrive too.
var unknown = -99 // nothing read yet
var startingUp = 1
var ready = 0
var notConnected = -1
var lightDisturbance = -2
var calibrationAborted = -3
var calibrationFailed = -4
var notCalibrated = -6
var recovering = -10 // the engine ended and is being started again
var busy = -11 // loading indicator on, text kept
var gaveUp = -12 // the engine ended too often; no more restarts
var lastActionFailed = -13

// Nothing known yet, not connected or engine trouble: commands would only
// queue up, so the buttons are off.
function allowsCommands(status) {
    return [unknown, notConnected, recovering, gaveUp].indexOf(status) < 0
}

// Settled and calibrated: only then is a warning about the screen worth the
// user's attention.
function allowsAspectRatioCheck(status) {
    return allowsCommands(status) && status !== notCalibrated
}

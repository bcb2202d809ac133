.pragma library
.import Toskal.Engine 1.0 as Engine

// What the scene decides from an engine status code. The codes themselves are
// the application's (EngineStatus in enginestatus.h, registered with the
// scene's engine); any other value may arrive too.

// Nothing known yet, not connected or engine trouble: commands would only
// queue up, so the buttons are off.
function allowsCommands(status) {
    var codes = Engine.EngineStatus
    return [codes.Unknown, codes.NotConnected, codes.Recovering, codes.GaveUp].indexOf(status) < 0
}

// Settled and calibrated: only then is a warning about the screen worth the
// user's attention.
function allowsAspectRatioCheck(status) {
    return allowsCommands(status) && status !== Engine.EngineStatus.NotCalibrated
}

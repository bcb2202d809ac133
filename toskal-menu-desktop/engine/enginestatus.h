#ifndef ENGINESTATUS_H
#define ENGINESTATUS_H

// The engine status codes that some part of the application treats specially.
// A code travels as a plain int (the status signals, the scene's "status"
// property), and any other value may arrive too. The scene names the same
// codes in qml/statuscodes.js.
namespace EngineStatus
{

constexpr int Unknown = -99; // nothing read yet
constexpr int StartingUp = 1;
constexpr int Ready = 0;
constexpr int NotConnected = -1;
constexpr int LightDisturbance = -2;
constexpr int CalibrationAborted = -3;
constexpr int CalibrationFailed = -4;
constexpr int NotCalibrated = -6;
constexpr int Recovering = -10; // the engine ended and is being started again
constexpr int Busy = -11;       // loading indicator on, text kept
constexpr int GaveUp = -12;     // the engine ended too often; no more restarts
constexpr int LastActionFailed = -13;
constexpr int CalibrationMissing = -14; // a notification only, no text of its own

// Starting up, not connected or recovering from an engine end: a command
// handed to the command tool now would be lost, so it waits.
constexpr bool canTakeCommands(int status)
{
    return status != Recovering && status != NotConnected && status != Unknown;
}

} // namespace EngineStatus

#endif // ENGINESTATUS_H

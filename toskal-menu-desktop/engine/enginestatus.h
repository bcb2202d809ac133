#ifndef ENGINESTATUS_H
#define ENGINESTATUS_H

#include <QObject>

// The engine status codes that some part of the application treats specially.
// A code travels as a plain int (the status signals, the scene's "status"
// property), and any other value may arrive too. The scene reads the same
// codes from here: the enumeration is registered with its engine (see
// scenecontract.h), so the numbers live in this file alone.
namespace EngineStatus
{
Q_NAMESPACE

enum Code {
    Unknown = -99, // nothing read yet
    StartingUp = 1,
    Ready = 0,
    NotConnected = -1,
    LightDisturbance = -2,
    CalibrationAborted = -3,
    CalibrationFailed = -4,
    NotCalibrated = -6,
    Recovering = -10, // the engine ended and is being started again
    Busy = -11,       // loading indicator on, text kept
    GaveUp = -12,     // the engine ended too often; no more restarts
    LastActionFailed = -13,
    CalibrationMissing = -14 // a notification only, no text of its own
};
Q_ENUM_NS(Code)

// Starting up, not connected or recovering from an engine end: a command
// handed to the command tool now would be lost, so it waits.
constexpr bool canTakeCommands(int status)
{
    return status != Recovering && status != NotConnected && status != Unknown;
}

} // namespace EngineStatus

#endif // ENGINESTATUS_H

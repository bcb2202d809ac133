#ifndef ENGINECOMMANDS_H
#define ENGINECOMMANDS_H

#include <QObject>
#include <QString>
#include <QVector>

// The engine's commands, each described once: its code, the command tool's
// letter for it, the statuses in which it is not given at all, how the bus
// (com.toskal.Toskal1) and toskalctl offer it, and toskalctl's help line.
// The command channel, the controller, the bus, toskalctl and the scene
// (which names the codes as Command.X, see scenecontract.h) all read it from
// here. Needs QtCore alone, so toskalctl can use it.
//
// Every command also waits, once given, while the engine cannot take
// commands (EngineStatus::canTakeCommands); that rule is the channel's and
// the same for all.
namespace EngineCommand
{
Q_NAMESPACE

// The codes travel as plain ints (the scene's calls, the remembered
// command); a code without a row below has no letter and sends nothing.
enum Action {
    AutoCalibration = 0,
    ManualCalibration = 1,
    SensorViewer = 2,
    ParallaxCorrection = 4,
    StylusInput = 9,
    FingerInput = 10,
    ResetCalibration = 11,
    PauseResumeCalibration = 12,
    SinglePointerMode = 14,
    MultiPointerMode = 15,
    ScanrailCalibration = 16,
    OffsetCorrection = 17,
};
Q_ENUM_NS(Action)

struct Entry {
    Action action;
    // The command tool's one-character argument.
    QString letter;
    // Statuses shown in which the window and the bus do not give it.
    QVector<int> refusedWhen;
    // The bus method that gives it, empty where the bus does not offer it;
    // where several commands share a method, its one argument (busArgument)
    // chooses among them.
    QString busMethod;
    QString busArgument;
    // toskalctl's command for it: the name, followed by busArgument where
    // there is one; the help line. Empty where toskalctl does not offer it.
    QString ctlName;
    QString help;
};

// Every command, in the order toskalctl lists them.
const QVector<Entry>& table();
// The row of a code; null when it has none.
const Entry* find(int action);
// The command tool's argument for a code; empty when the code has none.
QString letterFor(int action);
// Whether the window and the bus leave the command out while this status is
// shown.
bool isRefusedIn(int action, int shownStatus);
// The command a bus call gives; null when none matches.
const Entry* forBusCall(const QString& method, const QString& argument);
// The rows a bus method gives, in table order.
QVector<const Entry*> forBusMethod(const QString& method);

} // namespace EngineCommand

#endif // ENGINECOMMANDS_H

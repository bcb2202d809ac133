/*
 * Answers each lookup by walking one static table of commands from the top. Callers come in either
 * with an action code or with a bus method and argument, and get pointers into the table itself.
 * These stay usable for as long as the table lives, since it is const once built. Codes and
 * methods without a row are no error: they give null, an empty string, false or an empty list.
 */
#include "enginecommands.h"

#include "enginestatus.h"

namespace EngineCommand
{

// The rows are built once, on the first call, even if several threads arrive together.
const QVector<Entry>& table()
{
    // Action, letter, refused while shown, bus method, its argument,
    // toskalctl name, help.
    static const QVector<Entry> commands{
        {ManualCalibration,
         QStringLiteral("m"),
         {},
         QStringLiteral("Calibrate"),
         QString(),
         QStringLiteral("calibrate"),
         QStringLiteral("start a touch calibration")},
        {ResetCalibration,
         QStringLiteral("0"),
         {EngineStatus::NotConnected, EngineStatus::GaveUp},
         QStringLiteral("Reset"),
         QString(),
         QStringLiteral("reset"),
         QStringLiteral("reset the calibration")},
        {FingerInput,
         QStringLiteral("f"),
         {},
         QStringLiteral("SetInput"),
         QStringLiteral("finger"),
         QStringLiteral("input"),
         QStringLiteral("choose finger input")},
        {StylusInput,
         QStringLiteral("s"),
         {},
         QStringLiteral("SetInput"),
         QStringLiteral("stylus"),
         QStringLiteral("input"),
         QStringLiteral("choose stylus input")},
        {AutoCalibration, QStringLiteral("a"), {}, {}, {}, {}, {}},
        {SensorViewer, QStringLiteral("v"), {}, {}, {}, {}, {}},
        {ParallaxCorrection, QStringLiteral("t"), {}, {}, {}, {}, {}},
        {PauseResumeCalibration, QStringLiteral("8"), {}, {}, {}, {}, {}},
        {SinglePointerMode, QStringLiteral("5"), {}, {}, {}, {}, {}},
        {MultiPointerMode, QStringLiteral("6"), {}, {}, {}, {}, {}},
        {ScanrailCalibration, QStringLiteral("4"), {}, {}, {}, {}, {}},
        {OffsetCorrection, QStringLiteral("7"), {}, {}, {}, {}, {}},
    };
    return commands;
}

const Entry* find(int action)
{
    for (const Entry& entry : table()) {
        if (entry.action == action)
            return &entry;
    }
    return nullptr;
}

QString letterFor(int action)
{
    const Entry* entry = find(action);
    return entry ? entry->letter : QString();
}

bool isRefusedIn(int action, int shownStatus)
{
    const Entry* entry = find(action);
    // A code without a row counts as not refused. ResetCalibration with NotConnected (-1) gives
    // true, while ManualCalibration has an empty list and gives false for whatever status.
    return entry && entry->refusedWhen.contains(shownStatus);
}

const Entry* forBusCall(const QString& method, const QString& argument)
{
    for (const Entry& entry : table()) {
        // Rows the bus does not offer have an empty method and argument, so without the isEmpty()
        // test an empty call would match AutoCalibration.
        if (!method.isEmpty() && entry.busMethod == method && entry.busArgument == argument)
            return &entry;
    }
    return nullptr;
}

QVector<const Entry*> forBusMethod(const QString& method)
{
    QVector<const Entry*> entries;
    for (const Entry& entry : table()) {
        // "SetInput" gives two rows here, FingerInput and then StylusInput.
        if (!method.isEmpty() && entry.busMethod == method)
            entries.append(&entry);
    }
    return entries;
}

} // namespace EngineCommand

// The user settings reader: any bytes as user.ini. What was read must also
// survive a save and a second load unchanged.
#include "fuzzsupport.h"
#include "globalsettings.h"

#include <QDir>

#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzSupport::setUp();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    GS first;
    first.userIniPath = FuzzSupport::writeInput("user.ini", data, size).toStdString();
    first.loadUserSettings();

    first.userIniPath = QDir::temp().filePath(QStringLiteral("user-saved.ini")).toStdString();
    first.saveUserSettings();
    GS second;
    second.userIniPath = first.userIniPath;
    second.loadUserSettings();

    if (second.inputMode != first.inputMode || second.profile != first.profile ||
        second.autoStart != first.autoStart || second.pointerMode != first.pointerMode ||
        second.cpuState != first.cpuState.load())
        std::abort();
    return 0;
}

#include "simpaths.h"

#include "globalsettings.h"

#include <QDir>
#include <QFileInfo>

SimPaths SimPaths::fromSettings()
{
    const GS* settings = GS::instance();
    SimPaths paths;
    paths.statusFile = QString::fromStdString(settings->penSettingsPath);
    paths.workingDirectory = QFileInfo(paths.statusFile).absolutePath();
    // Without a configuration file the settings name no pipes; keep them
    // beside the status file then.
    const QDir directory(paths.workingDirectory);
    // Each pipe falls back on its own: with only fifoPath set, the reply pipe alone becomes
    // "refifo" in the working directory.
    paths.commandPipe =
        settings->fifoPath.isEmpty() ? directory.filePath(QStringLiteral("fifo1")) : settings->fifoPath;
    paths.replyPipe =
        settings->refifoPath.isEmpty() ? directory.filePath(QStringLiteral("refifo")) : settings->refifoPath;
    paths.stylusCalibration = QString::fromStdString(settings->stylusIniPath);
    paths.fingerCalibration = QString::fromStdString(settings->fingerIniPath);
    return paths;
}

#include "notalinesdkhelper.h"

#include <QFileInfo>
#include <QProcess>

NotalineSDKHelper::NotalineSDKHelper()
    : process(std::make_unique<QProcess>())
    , hideToolbarCommand(QStringLiteral("SDK\\Notaline\\Notaline_SDK_HideAnnotationWindow.exe"))
    , showToolbarCommand(QStringLiteral("SDK\\Notaline\\Notaline_SDK_ShowAnnotationWindow.exe"))
{
}

NotalineSDKHelper::~NotalineSDKHelper() = default;

void NotalineSDKHelper::hideNotalineAnnotationToolbar()
{
    if (fileExists(hideToolbarCommand))
        startCommand(hideToolbarCommand);
}

void NotalineSDKHelper::showNotalineAnnotationToolbar()
{
    if (fileExists(showToolbarCommand))
        startCommand(showToolbarCommand);
}

bool NotalineSDKHelper::fileExists(QString path)
{
    const QFileInfo info(path);
    return info.exists() && info.isFile();
}

void NotalineSDKHelper::startCommand(const QString& command)
{
    // Start the very file that was checked: a bare name would otherwise be
    // looked up on the search path, and the whole text is the program's name,
    // never split into arguments.
    process->start(QFileInfo(command).absoluteFilePath(), QStringList(), QIODevice::ReadWrite);
}

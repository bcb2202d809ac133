#include "filehelper.h"

#include "globalsettings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

#include <cstdio>
#include <fstream>

void FileHelper::cleanWorkingDirectory()
{
    const QString directory = workingDirectory();
    // These two lines go to standard output directly, not through the log.
    std::printf("directory %s \n", directory.toUtf8().constData());
    if (!QFileInfo(directory).isDir()) {
        std::printf("creating directory \n");
        QDir().mkdir(directory);
    }
    std::fflush(stdout);

    for (const char* pipeName : {"fifo1", "fifo2", "refifo"})
        QFile::remove(directory + QDir::separator() + QLatin1String(pipeName));
}

bool FileHelper::fileExists(const char* path)
{
    if (!path)
        return false;
    std::ifstream file(path);
    return file.good();
}

void FileHelper::cleanToskalCalibFiles()
{
    GS* settings = GS::instance();
    for (const std::string* path : {&settings->stylusIniPath, &settings->fingerIniPath}) {
        if (fileExists(path->c_str()))
            std::remove(path->c_str());
    }
}

QString FileHelper::workingDirectory()
{
    // The first existing documents directory, with its trailing "/".
    const QString documents =
        QStandardPaths::locate(QStandardPaths::DocumentsLocation, QString(), QStandardPaths::LocateDirectory);
    return documents + QStringLiteral("Toskal");
}

bool FileHelper::replaceIfChanged(const QString& path, const QByteArray& content)
{
    QFile current(path);
    if (current.open(QIODevice::ReadOnly) && current.size() == content.size() && current.readAll() == content)
        return true;
    current.close();

    QSaveFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size() && file.commit();
}

#include "filehelper.h"

#include "globalsettings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QStandardPaths>

#include <cstdio>
#include <fstream>

#include <unistd.h>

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

namespace
{

// The file a save writes: a link is followed to the file it names.
QFileInfo saveTarget(const QString& path)
{
    QFileInfo target(path);
    for (int depth = 0; depth < 128 && target.isSymLink(); ++depth)
        target.setFile(target.symLinkTarget());
    return target;
}

QString saveCopyName(const QFileInfo& target)
{
    static const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    QString name = FileHelper::saveCopyPrefix(target.absoluteFilePath());
    for (int i = 0; i < 6; ++i)
        name += QLatin1Char(letters[QRandomGenerator::global()->bounded(int(sizeof letters) - 1)]);
    return target.absoluteDir().filePath(name);
}

void removeLeftoverSaveCopies(const QFileInfo& target)
{
    const QDir directory = target.absoluteDir();
    const QString prefix = FileHelper::saveCopyPrefix(target.absoluteFilePath());
    const QRegularExpression leftover(QStringLiteral("^") + QRegularExpression::escape(prefix) +
                                      QStringLiteral("[A-Za-z0-9]{6}$"));
    const QStringList candidates =
        directory.entryList({prefix + QStringLiteral("??????")}, QDir::Files | QDir::Hidden);
    for (const QString& name : candidates) {
        const QFileInfo candidate(directory.filePath(name));
        if (leftover.match(name).hasMatch() && !candidate.isSymLink())
            QFile::remove(candidate.filePath());
    }
}

bool holdsExactly(const QFileInfo& target, const QByteArray& content)
{
    QFile file(target.absoluteFilePath());
    return file.open(QIODevice::ReadOnly) && file.size() == content.size() && file.readAll() == content;
}

// Writes content to a fresh temporary copy and renames it over the file.
bool replaceFile(const QFileInfo& target, const QByteArray& content)
{
    if (target.isSymLink() || target.isDir() || (target.exists() && !target.isWritable()))
        return false;
    QFile copy;
    for (int attempt = 0; attempt < 16 && !copy.isOpen(); ++attempt) {
        copy.setFileName(saveCopyName(target));
        // A name that is taken is tried again; a folder that takes no file
        // ends the save.
        if (!copy.open(QIODevice::WriteOnly | QIODevice::NewOnly) && !copy.exists())
            return false;
    }
    if (!copy.isOpen())
        return false;
    const bool written = (!target.exists() || copy.setPermissions(target.permissions())) &&
                         copy.write(content) == content.size() && copy.flush() && ::fsync(copy.handle()) == 0;
    copy.close();
    if (written && std::rename(QFile::encodeName(copy.fileName()).constData(),
                               QFile::encodeName(target.absoluteFilePath()).constData()) == 0)
        return true;
    copy.remove();
    return false;
}

} // namespace

QString FileHelper::saveCopyPrefix(const QString& path)
{
    return QLatin1Char('.') + QFileInfo(path).fileName() + QStringLiteral(".toskal-save-");
}

bool FileHelper::replaceIfChanged(const QString& path, const QByteArray& content)
{
    const QFileInfo target = saveTarget(path);
    removeLeftoverSaveCopies(target);
    return holdsExactly(target, content) || replaceFile(target, content);
}

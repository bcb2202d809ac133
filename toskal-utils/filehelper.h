#ifndef FILEHELPER_H
#define FILEHELPER_H

#include <QByteArray>
#include <QString>

class FileHelper
{
public:
    // Creates the working directory when missing and removes stale pipe files.
    static void cleanWorkingDirectory();
    static bool fileExists(const char* path);
    static void cleanToskalCalibFiles();

    // "<documents>/Toskal", or "Toskal" relative to the current directory when
    // the user has no documents directory.
    static QString workingDirectory();

    // Makes the file at path hold exactly content. A file that holds it
    // already is left untouched (files saved at every start would otherwise
    // be written to the disk again and again for nothing); any other is
    // replaced whole through a temporary file, so a crash never leaves half
    // of it. Returns whether the file holds content now.
    static bool replaceIfChanged(const QString& path, const QByteArray& content);
};

#endif // FILEHELPER_H

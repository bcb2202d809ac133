#ifndef FILEHELPER_H
#define FILEHELPER_H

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
};

#endif // FILEHELPER_H

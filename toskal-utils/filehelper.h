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
    // replaced whole through a temporary copy beside it, so a crash never
    // leaves half of it. A link is followed to the file it names; a file that
    // may not be written is left alone, and its permissions are kept. The
    // copies that interrupted saves left behind are removed first. Returns
    // whether the file holds content now.
    static bool replaceIfChanged(const QString& path, const QByteArray& content);

    // The name pattern of those temporary copies: hidden, beside the file,
    // ".<name>.toskal-save-" and six letters or digits. No person gives a file
    // of their own such a name, so a leftover can be told from, say, a
    // "user.ini.backup" that must never be touched.
    static QString saveCopyPrefix(const QString& path);
};

#endif // FILEHELPER_H

#ifndef FILEHELPER_H
#define FILEHELPER_H

#include <QByteArray>
#include <QString>

class QFile;

class FileHelper
{
public:
    // Creates the working directory when missing (with the documents folder
    // above it where that is missing too) and removes stale pipe files.
    static void cleanWorkingDirectory();
    static bool fileExists(const char* path);
    // Deletes the two calibration files the settings name (defined with the
    // settings, in globalsettings.cpp).
    static void cleanToskalCalibFiles();

    // "<documents>/Toskal", always absolute: the first existing documents
    // directory, or where none exists yet the one the desktop's user folders
    // name (~/Documents unless they say otherwise), which
    // cleanWorkingDirectory creates. The application and the engine find the
    // same folder whatever their current directories.
    static QString workingDirectory();

    // Makes the file at path hold exactly content. A file that holds it
    // already is left untouched (files saved at every start would otherwise
    // be written to the disk again and again for nothing); any other is
    // replaced whole through a temporary copy beside it, so a crash never
    // leaves half of it. A link is followed to the file it names only where
    // it is the person's own and lies in a folder nobody else may change
    // (not writable by others, or sticky, and the person's or the system's);
    // any other link, and anything but a regular file at the end (a pipe, a
    // device), is left alone with the reason in problem. A file that may not
    // be written is left alone, and its permissions are kept. The
    // copies that interrupted saves left behind are removed first. Returns
    // whether the file holds content now.
    // problem, when given, receives why the file could not be replaced.
    static bool replaceIfChanged(const QString& path, const QByteArray& content, QString* problem = nullptr);

    // Opens a file that another program or the person writes for reading,
    // so that whatever lies at path can neither stall nor flood the reader:
    // the open does not block (a pipe without a writer, a device), and only
    // a regular file is taken; anything else counts as missing. On success
    // file is open read-only (not in text mode) on the file's own descriptor.
    // Otherwise problem, when given, receives why in a few words ("missing",
    // "not a regular file: a pipe", the system's reason), the same words for
    // the same cause, so a caller can log a change once.
    static bool openRegularFile(QFile* file, const QString& path, QString* problem = nullptr);

    // The name pattern of those temporary copies: hidden, beside the file,
    // ".<name>.toskal-save-" and six letters or digits. No person gives a file
    // of their own such a name, so a leftover can be told from, say, a
    // "user.ini.backup" that must never be touched.
    static QString saveCopyPrefix(const QString& path);

    // Whether name is prefix followed by exactly tailLength characters, each
    // one of the ASCII characters in allowed. A plain comparison: start-up
    // looks for leftovers this way without loading the regular expression
    // library's pages.
    static bool isPrefixAndTail(const QString& name, const QString& prefix, int tailLength,
                                const char* allowed);
};

#endif // FILEHELPER_H

#ifndef ATOMICFILEWRITER_H
#define ATOMICFILEWRITER_H

#include <QString>
#include <QStringList>

// Writes a file whole or not at all. The content goes into a new file in the
// target's folder (created exclusively, mode 0600, never through a link),
// every write is checked, the file is flushed to the disk, and only then is
// it renamed onto the target's name: a link at that name is replaced, never
// followed. Any failure removes the new file and leaves whatever was at the
// name as it was.
class AtomicFileWriter
{
public:
    enum class Existing {
        Refuse, // the commit fails if anything is at the name by then
        Replace,
    };

    AtomicFileWriter(const QString& path, Existing existing);
    // Removes the new file unless it was committed.
    ~AtomicFileWriter();

    AtomicFileWriter(const AtomicFileWriter&) = delete;
    AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

    // Before open(): the new file is recorded in folder (made with mode 0700
    // where missing) for as long as it exists, in a record that this
    // process holds locked. A process killed mid-save leaves a record nobody
    // holds, by which removeLeftovers finds the new file.
    void setJournalFolder(const QString& folder);
    // Removes the new files of saves whose process ended before it put them
    // in place or removed them, and their records; returns their paths.
    // Records still held (a save under way) are left alone.
    static QStringList removeLeftovers(const QString& journalFolder);

    bool open();
    // All of size bytes, or false.
    bool write(const char* data, qint64 size);
    // The content on the disk and the new file closed; the target's name is
    // not touched yet. commit() does it where it was not done before.
    bool sync();
    // Puts the new file in place at the target's name.
    bool commit();
    void cancel();

    // What went wrong first, in words for the user.
    QString errorString() const { return error; }
    const QString& temporaryPath() const { return temporary; }
    // The new file's name beside the target: this and eight hexadecimal
    // digits.
    static QString temporaryPrefix();

private:
    bool fail(const QString& what, int number);
    // The same for the target's folder; a refusal names whose it is.
    bool failInFolder(const QString& what, int number);
    // Records newFile in the journal (or the record follows it there).
    void record(const QString& newFile);
    void releaseRecord();

    const QString path;
    const Existing existing;
    QString temporary;
    int folderFd = -1;
    int fd = -1;
    QString journalFolder;
    QString recordPath;
    int recordFd = -1;
    bool synced = false;
    bool failed = false;
    QString error;
};

#endif // ATOMICFILEWRITER_H

#ifndef FILEREADCOUNTER_H
#define FILEREADCOUNTER_H

#include <QByteArray>
#include <QString>

// Counts how often a file was opened without writing and closed again (by any
// process), from the moment this object exists. A test that polls a file can
// so wait until the file has been read, instead of guessing at timing.
class FileReadCounter
{
public:
    explicit FileReadCounter(const QString& path);
    ~FileReadCounter();

    FileReadCounter(const FileReadCounter&) = delete;
    FileReadCounter& operator=(const FileReadCounter&) = delete;

    bool isValid() const { return fd >= 0; }
    int count();

private:
    QByteArray fileName;
    int fd = -1;
    int reads = 0;
};

#endif // FILEREADCOUNTER_H

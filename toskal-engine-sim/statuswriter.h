#ifndef STATUSWRITER_H
#define STATUSWRITER_H

#include <QString>

// Writes the engine status file: "Result=" and the code on the first line.
// Every write replaces the whole file at once (temporary file and rename), so
// a reader never sees half a line.
class StatusWriter
{
public:
    explicit StatusWriter(QString path);

    bool write(int code);
    QString path() const { return filePath; }

private:
    QString filePath;
};

#endif // STATUSWRITER_H

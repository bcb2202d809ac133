#ifndef STDOUTCAPTURE_H
#define STDOUTCAPTURE_H

#include <QByteArray>
#include <QTemporaryFile>

// Sends standard output of this process to a temporary file while it exists.
class StdoutCapture
{
public:
    StdoutCapture();
    ~StdoutCapture();

    StdoutCapture(const StdoutCapture&) = delete;
    StdoutCapture& operator=(const StdoutCapture&) = delete;

    // Ends the capture and returns what was written meanwhile.
    QByteArray contents();

private:
    void restore();

    QTemporaryFile file;
    int saved = -1;
};

#endif // STDOUTCAPTURE_H

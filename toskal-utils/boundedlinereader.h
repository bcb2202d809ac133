#ifndef BOUNDEDLINEREADER_H
#define BOUNDEDLINEREADER_H

#include <QByteArray>
#include <QtGlobal>

class QIODevice;

// Reads the first lines of a file that another program or the user writes,
// within fixed bounds whatever the file holds: at most maxLines lines, of
// which at most maxLineLength bytes each are kept. A longer line reads as an
// empty line (the rest of it is skipped), and no more than
// maxLines * (maxLineLength + 1) bytes are read in all: a file of in-bound
// lines always fits, and past the bytes a longer line used up the file seems
// to end. Memory and time stay small even for a file of gigabytes without a
// line feed.
class BoundedLineReader
{
public:
    BoundedLineReader(QIODevice* device, int maxLines, int maxLineLength);

    // The next line, without its line feed. False when nothing is left: at the
    // end of the device (an empty remainder after the last line feed is not a
    // line), after maxLines lines, or once the bound of bytes is reached.
    bool readLine(QByteArray* line);
    // Whether the line last read was longer than maxLineLength (and so empty).
    bool lineTooLong() const { return tooLong; }
    qint64 bytesRead() const { return consumed; }
    qint64 maximumBytes() const { return maxBytes; }

private:
    QIODevice* device;
    int linesLeft;
    int maxLineLength;
    qint64 maxBytes;
    qint64 consumed = 0;
    bool tooLong = false;
};

#endif // BOUNDEDLINEREADER_H

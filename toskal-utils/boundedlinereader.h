#ifndef BOUNDEDLINEREADER_H
#define BOUNDEDLINEREADER_H

#include <QByteArray>
#include <QtGlobal>

class QIODevice;

// Reads the first lines of a file that another program or the user writes,
// within fixed bounds whatever the file holds: at most maxLines lines, of
// which at most maxLineLength bytes each are kept. A longer line reads as an
// empty line and the rest of it is skipped, so the lines after it are read as
// usual. Each line is bounded on its own: no more than lineScanLimit bytes
// (its line feed included) are looked through for its end; a line that runs
// on past that ends the reading, and the file seems to end there. So no more
// than maxLines * lineScanLimit bytes are read in all, and memory and time
// stay small even for a file of gigabytes without a line feed.
class BoundedLineReader
{
public:
    // How far a too long line is looked through for its end by default, in
    // lines of the bound.
    static constexpr int defaultScanFactor = 64;

    // lineScanLimit 0 means defaultScanFactor * (maxLineLength + 1); it is
    // never less than maxLineLength + 1.
    BoundedLineReader(QIODevice* device, int maxLines, int maxLineLength, qint64 lineScanLimit = 0);

    // The next line, without its line feed. False when nothing is left: at the
    // end of the device (an empty remainder after the last line feed is not a
    // line), after maxLines lines, or after a line that ran on past
    // lineScanLimit.
    bool readLine(QByteArray* line);
    // Whether the line last read was longer than maxLineLength (and so empty).
    bool lineTooLong() const { return tooLong; }
    qint64 bytesRead() const { return consumed; }
    qint64 maximumBytes() const { return maxBytes; }
    qint64 lineScanLimit() const { return scanLimit; }

private:
    QIODevice* device;
    int linesLeft;
    int maxLineLength;
    qint64 scanLimit;
    qint64 maxBytes;
    qint64 consumed = 0;
    bool tooLong = false;
    bool endless = false;
};

#endif // BOUNDEDLINEREADER_H

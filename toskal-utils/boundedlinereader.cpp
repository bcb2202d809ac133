/*
 * Hands out lines one by one under limits on lines and bytes fixed at construction. An overlong
 * line is read on in chunks without being stored; once one reaches the scan limit, endless stays
 * set and later calls return false.
 */
#include "boundedlinereader.h"

#include <QIODevice>

BoundedLineReader::BoundedLineReader(QIODevice* device, int maxLines, int maxLineLength, qint64 lineScanLimit)
    : device(device)
    , linesLeft(qMax(0, maxLines))
    , maxLineLength(qMax(0, maxLineLength))
{
    // With maxLineLength 10 and no scan limit given, smallest is 11 and scanLimit 704; 5 lines
    // then allow 3520 bytes.
    const qint64 smallest = qint64(this->maxLineLength) + 1;
    scanLimit = lineScanLimit > 0 ? qMax(lineScanLimit, smallest) : smallest * defaultScanFactor;
    maxBytes = qint64(linesLeft) * scanLimit;
}

bool BoundedLineReader::readLine(QByteArray* line)
{
    line->clear();
    tooLong = false;
    if (linesLeft <= 0 || endless || !device || !device->isReadable())
        return false;

    char chunk[4096];
    bool any = false;
    bool ended = false;
    qint64 lineBytes = 0;
    while (!ended) {
        // The size passed to the device counts a closing zero byte, hence one more than the bytes
        // wanted.
        const qint64 room = scanLimit - lineBytes;
        if (room <= 0) {
            // What is left of this line, and whatever follows it, is unknown.
            tooLong = true;
            endless = true;
            break;
        }
        // Reads up to and including the next line feed, never past it.
        const qint64 got = device->readLine(chunk, qMin<qint64>(room, qint64(sizeof chunk) - 1) + 1);
        if (got <= 0)
            break;
        any = true;
        consumed += got;
        lineBytes += got;
        ended = chunk[got - 1] == '\n';
        const int kept = int(got) - (ended ? 1 : 0);
        if (!tooLong && line->size() + kept > maxLineLength)
            tooLong = true;
        if (!tooLong)
            line->append(chunk, kept);
    }
    if (tooLong)
        line->clear();
    // Overlong lines use up the allowance too.
    if (any)
        --linesLeft;
    return any;
}

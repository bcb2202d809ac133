#include "boundedlinereader.h"

#include <QIODevice>

BoundedLineReader::BoundedLineReader(QIODevice* device, int maxLines, int maxLineLength)
    : device(device)
    , linesLeft(qMax(0, maxLines))
    , maxLineLength(qMax(0, maxLineLength))
    , maxBytes(qint64(qMax(0, maxLines)) * (qint64(qMax(0, maxLineLength)) + 1))
{
}

bool BoundedLineReader::readLine(QByteArray* line)
{
    line->clear();
    tooLong = false;
    if (linesLeft <= 0 || !device || !device->isReadable())
        return false;

    char chunk[4096];
    bool any = false;
    bool ended = false;
    while (!ended) {
        const qint64 room = maxBytes - consumed;
        if (room <= 0) {
            // The bound ends inside this line: what is left of it is unknown.
            tooLong = any;
            break;
        }
        // Reads up to and including the next line feed, never past it.
        const qint64 got = device->readLine(chunk, qMin<qint64>(room, qint64(sizeof chunk) - 1) + 1);
        if (got <= 0)
            break;
        any = true;
        consumed += got;
        ended = chunk[got - 1] == '\n';
        const int kept = int(got) - (ended ? 1 : 0);
        if (!tooLong && line->size() + kept > maxLineLength)
            tooLong = true;
        if (!tooLong)
            line->append(chunk, kept);
    }
    if (tooLong)
        line->clear();
    if (any)
        --linesLeft;
    return any;
}

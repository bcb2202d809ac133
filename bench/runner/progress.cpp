/*
 * Turns a QString into a flushed line on standard output.
 */
#include "progress.h"

#include <QString>

#include <cstdio>

void progress(const QString& text)
{
    std::printf("%s\n", text.toLocal8Bit().constData());
    // Output to a pipe or file is otherwise held back in a buffer.
    std::fflush(stdout);
}

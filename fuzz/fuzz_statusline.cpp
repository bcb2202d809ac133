// The status file's first line, read as the status listener reads it.
#include "fuzzsupport.h"
#include "statuslistener.h"

#include <QBuffer>
#include <QRegularExpression>

#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzSupport::setUp();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    QByteArray bytes(reinterpret_cast<const char*>(data), int(size));
    QBuffer file(&bytes);
    file.open(QIODevice::ReadOnly);
    int value = 0;
    QString text;
    const bool converted = StatusListener::readStatusLine(&file, &value, &text);

    // Only the first line counts, and a code is accepted only from a line
    // that is a plain decimal number once the markers are gone.
    if (text.contains(QLatin1Char('\n')))
        std::abort();
    static const QRegularExpression decimal(QStringLiteral("^[+-]?[0-9]+$"));
    if (converted && !decimal.match(text.trimmed()).hasMatch())
        std::abort();
    // Whatever the file holds, no more than its first line's bound is read.
    if (file.pos() > StatusListener::maximumLineLength + 1)
        std::abort();
    return 0;
}

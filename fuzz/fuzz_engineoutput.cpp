// The engine's standard output as the supervisor splits it into log lines.
#include "fuzzsupport.h"
#include "sdkhelper.h"

#include <QBuffer>

#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzSupport::setUp();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    QByteArray bytes(reinterpret_cast<const char*>(data), int(size));
    QBuffer output(&bytes);
    output.open(QIODevice::ReadOnly);
    const QStringList lines = SdkHelper::engineOutputLines(&output);

    // Everything is drained and nothing is lost or invented: the pieces put
    // together are the whole output, each piece but the last ends with its
    // line end, and no piece holds a line end anywhere else.
    if (!output.atEnd() || lines.join(QString()) != QString::fromUtf8(bytes.constData(), bytes.size()))
        std::abort();
    for (int i = 0; i < lines.size(); ++i) {
        const QString& line = lines.at(i);
        const int lineEnd = line.indexOf(QLatin1Char('\n'));
        if (line.isEmpty() || (lineEnd >= 0 && lineEnd != line.size() - 1) ||
            (i + 1 < lines.size() && lineEnd < 0))
            std::abort();
    }
    return 0;
}

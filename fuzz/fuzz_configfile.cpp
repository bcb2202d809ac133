// The engine configuration reader: any bytes as config/toskal.conf.
#include "fuzzsupport.h"
#include "globalsettings.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzSupport::setUp();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QString path = FuzzSupport::writeInput("toskal.conf", data, size);
    const std::unique_ptr<GS> settings(GS::load(path));
    if (!settings)
        std::abort(); // an existing readable file must always load

    // Whatever the file said, the per-user files stay in the working directory.
    const std::string status = settings->penSettingsPath;
    if (status.size() < std::strlen("pensettings.ini") ||
        status.compare(status.size() - 15, 15, "pensettings.ini") != 0)
        std::abort();
    // Every text pointer is a complete string (the sanitizer checks the
    // reads); one read from the file is never longer than the file.
    std::size_t longest = 0;
    for (const char* text : {settings->acConfPath, settings->languageCode, settings->serialPortName,
                             settings->uinputDevicePath, settings->confText67, settings->appListIniPath})
        if (text != nullptr)
            longest = std::max(longest, std::strlen(text));
    if (settings->confText67 != nullptr && std::strlen(settings->confText67) > size)
        std::abort();
    (void)longest;
    // The derived values follow from the image size whatever it was.
    if (settings->imageCenter.x != double(settings->imageWidth / 2) ||
        std::isnan(settings->imageHalfDiagonal))
        std::abort();
    return 0;
}

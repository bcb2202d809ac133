/*
 * Lists the font families on a second thread, joined on destruction.
 */
#include "fontwarmup.h"

#include <QFontDatabase>

FontWarmUp::FontWarmUp()
    : thread([] { QFontDatabase().families(); })
{
}

FontWarmUp::~FontWarmUp()
{
    thread.join();
}

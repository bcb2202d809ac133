/*
 * Gives the desktop presentation calls their Linux form, which does nothing.
 */
#include "presence.h"

namespace platform
{

void showAsForegroundApplication() {}

bool raiseAboveDesktopBars(QWindow*)
{
    return false;
}

} // namespace platform

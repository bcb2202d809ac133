#include "processwindow.h"

namespace platform
{

// Every process with a window already is a foreground application here: the
// desktop lists it by its windows, and there is no separate dock to join.
OSStatus transformProcessType(quint32, quint32, ProcessTransform)
{
    return noErr;
}

// This desktop has no dock or global menu bar whose levels windows would have
// to clear; the levels only keep their order.
int windowLevelForKey(WindowLevelKey key)
{
    switch (key) {
    case MainMenuWindowLevelKey:
        return 24;
    }
    return 0;
}

bool setWindowLevel(quintptr, int)
{
    return false;
}

} // namespace platform

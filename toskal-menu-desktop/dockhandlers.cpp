#include "dockhandlers.h"

bool setupDockClickHandler()
{
    return false;
}

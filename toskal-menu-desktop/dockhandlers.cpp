#include "dockhandlers.h"

#include "oshelper.h"

#include "notalinesdkhelper.h"

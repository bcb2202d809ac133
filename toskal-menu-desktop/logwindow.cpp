#include "logwindow.h"

#include "mywidget.h"

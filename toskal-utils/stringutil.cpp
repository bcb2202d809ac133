#include "stringutil.h"

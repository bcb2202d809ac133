#include "exitlistener.h"

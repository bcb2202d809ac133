#include "linuxtrayiconmanager.h"

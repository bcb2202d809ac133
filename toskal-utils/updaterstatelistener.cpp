#include "updaterstatelistener.h"

#include "evector.h"

EVector::EVector(double x, double y)
    : x(x)
    , y(y)
{
}

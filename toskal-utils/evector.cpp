#include "evector.h"

#include <cmath>

EVector::EVector(double x, double y)
    : x(x)
    , y(y)
{
}

EVector EVector::Clone() const
{
    return EVector(x, y);
}

EVector EVector::altPoint() const
{
    EVector alt(altX, altY);
    alt.altAux1 = altAux1;
    alt.altAux2 = altAux2;
    return alt;
}

EVector EVector::operator+(EVector o) const
{
    return EVector(x + o.x, y + o.y);
}

EVector EVector::operator-(EVector o) const
{
    return EVector(x - o.x, y - o.y);
}

EVector EVector::operator*(EVector o) const
{
    return EVector(x * o.x, y * o.y);
}

EVector EVector::operator*(double s) const
{
    return EVector(x * s, y * s);
}

EVector EVector::operator/(double s) const
{
    return EVector(x / s, y / s);
}

EVector EVector::operator/(EVector o) const
{
    // A divisor with any zero component yields the zero vector as a whole.
    if (o.x == 0.0 || o.y == 0.0)
        return EVector(0.0, 0.0);
    return EVector(x / o.x, y / o.y);
}

void EVector::operator+=(EVector o)
{
    x += o.x;
    y += o.y;
}

void EVector::operator-=(EVector o)
{
    x -= o.x;
    y -= o.y;
}

void EVector::operator*=(EVector o)
{
    x *= o.x;
    y *= o.y;
}

void EVector::operator*=(double s)
{
    x *= s;
    y *= s;
}

void EVector::operator/=(double s)
{
    x /= s;
    y /= s;
}

double EVector::cross(EVector o) const
{
    return x * o.y - y * o.x;
}

double EVector::length() const
{
    return std::sqrt(std::pow(x, 2) + std::pow(y, 2));
}

double EVector::angle(EVector o) const
{
    const double dot = x * o.x + y * o.y;
    double degrees = Angle::toDegrees(std::acos(dot / (length() * o.length())));
    if (cross(o) < 0)
        degrees = -degrees;
    // Zero-length operands (0/0) and a cosine pushed just past +-1 by rounding.
    if (std::isnan(degrees))
        return 0.0;
    return degrees;
}

bool EVector::segmentsIntersect(EVectorSegment s1, EVectorSegment s2)
{
    const EVector p1 = s1.start;
    const EVector p2 = s1.end;
    const EVector q1 = s2.start;
    const EVector q2 = s2.end;

    // Sides of p1 and p2 relative to the line q1-q2, and of q1 and q2 relative
    // to the line p1-p2. Only a strict change of side on both counts: touching,
    // collinear and degenerate segments do not intersect.
    const double c1 = (q1 - p1).cross(q1 - q2);
    const double c2 = (q1 - p2).cross(q1 - q2);
    const double c3 = (p1 - q1).cross(p1 - p2);
    const double c4 = (p1 - q2).cross(p1 - p2);
    return c1 * c2 < 0 && c3 * c4 < 0;
}

double Angle::toDegrees(double radians)
{
    return (180.0 * radians) / 3.141592653589793;
}

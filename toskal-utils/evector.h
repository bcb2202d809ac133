/*
 * Plain 2D arithmetic on pairs of doubles. The binary operators build a fresh value from x and y
 * alone, so the attributes survive only when a whole object is copied, while the compound forms
 * change x and y in place and leave the rest as it was.
 */
#ifndef EVECTOR_H
#define EVECTOR_H

#include <cstdint>

struct EVectorSegment;

// Point and vector value type. Besides the coordinates it carries a block of
// per-point attributes; arithmetic results never inherit them.
class EVector
{
public:
    EVector(double x, double y);

    // Copies x and y only; the attributes start again at their defaults, unlike in a plain copy.
    EVector Clone() const;
    EVector altPoint() const;

    EVector operator+(EVector o) const;
    EVector operator-(EVector o) const;
    EVector operator*(EVector o) const;
    EVector operator*(double s) const;
    EVector operator/(double s) const;
    EVector operator/(EVector o) const;

    void operator+=(EVector o);
    void operator-=(EVector o);
    void operator*=(EVector o);
    void operator*=(double s);
    void operator/=(double s);

    double cross(EVector o) const;
    double length() const;
    // Signed degrees from this vector to o, negative when cross(o) is below zero: (1, 0) to (0, 1)
    // gives 90, the reverse -90.
    double angle(EVector o) const;

    static bool segmentsIntersect(EVectorSegment s1, EVectorSegment s2);

    double x;
    double y;
    double aux1 = 0.0;
    double aux2 = 0.0;
    double aux3 = 0.0;
    double aux4 = 0.0;
    std::int64_t aux5 = 0;
    std::int64_t aux6 = 0;
    std::int64_t aux7 = 0;
    bool auxFlag1 = false;
    double aux8 = 0.0;
    std::int32_t auxInt1 = 0;
    double altX = 0.0;
    double altY = 0.0;
    double altAux1 = 0.0;
    double altAux2 = 0.0;
    double aux9 = 0.0;
    bool auxFlag2 = false;
    bool auxFlag3 = false;
    std::int32_t auxInt2 = 0;
};

struct EVectorSegment {
    EVector start;
    EVector end;
};

class Angle
{
public:
    static double toDegrees(double radians);
};

#endif // EVECTOR_H

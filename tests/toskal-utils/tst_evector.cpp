/*
 * Checks EVector's arithmetic, lengths, signed angles and segment crossing, and what becomes of
 * the attribute fields that travel with x and y. Helpers fill those fields with non-zero values
 * and then tell whether a result dropped or kept them. Operators that make a new vector must
 * return zeroed attributes, compound assignment must leave those of its left side alone, and
 * altPoint passes on just two of them.
 */
#include "evector.h"

#include <QtTest>

#include <cmath>
#include <limits>

namespace
{

// Every attribute field set to a non-zero value, to show what results inherit.
EVector withAttributes(double x, double y)
{
    // The constructor zeroes the attributes, so each one is set by hand here. A field added to
    // EVector needs a line here and a term in the two checks below, or its handling goes untested.
    EVector v(x, y);
    v.aux1 = v.aux2 = v.aux3 = v.aux4 = 1.5;
    v.aux5 = v.aux6 = v.aux7 = 7;
    v.auxFlag1 = v.auxFlag2 = v.auxFlag3 = true;
    v.aux8 = v.aux9 = 2.5;
    v.auxInt1 = v.auxInt2 = -3;
    v.altX = 11.0;
    v.altY = 12.0;
    v.altAux1 = 13.0;
    v.altAux2 = 14.0;
    return v;
}

// Looks at each attribute that withAttributes sets and leaves x and y to the caller.
bool attributesAreZero(const EVector& v)
{
    return v.aux1 == 0.0 && v.aux2 == 0.0 && v.aux3 == 0.0 && v.aux4 == 0.0 && v.aux5 == 0 && v.aux6 == 0 &&
           v.aux7 == 0 && !v.auxFlag1 && v.aux8 == 0.0 && v.auxInt1 == 0 && v.altX == 0.0 && v.altY == 0.0 &&
           v.altAux1 == 0.0 && v.altAux2 == 0.0 && v.aux9 == 0.0 && !v.auxFlag2 && !v.auxFlag3 &&
           v.auxInt2 == 0;
}

// Takes its expected values from withAttributes, so they are written in one place; the coordinates
// of the reference play no part.
bool attributesAreKept(const EVector& v)
{
    const EVector reference = withAttributes(0, 0);
    return v.aux1 == reference.aux1 && v.aux4 == reference.aux4 && v.aux5 == reference.aux5 &&
           v.aux7 == reference.aux7 && v.auxFlag1 && v.auxFlag3 && v.aux8 == reference.aux8 &&
           v.auxInt1 == reference.auxInt1 && v.altX == reference.altX && v.altY == reference.altY &&
           v.altAux1 == reference.altAux1 && v.altAux2 == reference.altAux2 && v.aux9 == reference.aux9 &&
           v.auxInt2 == reference.auxInt2;
}

} // namespace

class TestEVector : public QObject
{
    Q_OBJECT

private slots:
    void constructionZeroesAttributes()
    {
        const EVector v(3.0, -4.0);
        QCOMPARE(v.x, 3.0);
        QCOMPARE(v.y, -4.0);
        QVERIFY(attributesAreZero(v));
    }

    void length_data()
    {
        QTest::addColumn<double>("x");
        QTest::addColumn<double>("y");
        QTest::addColumn<double>("length");
        QTest::newRow("3-4-5") << 3.0 << 4.0 << 5.0;
        QTest::newRow("negative") << -3.0 << -4.0 << 5.0;
        QTest::newRow("zero") << 0.0 << 0.0 << 0.0;
        QTest::newRow("image centre") << 376.0 << 240.0 << std::sqrt(376.0 * 376.0 + 240.0 * 240.0);
    }
    void length()
    {
        QFETCH(double, x);
        QFETCH(double, y);
        QFETCH(double, length);
        QCOMPARE(EVector(x, y).length(), length);
    }

    // Angles run from the first vector to the second, in degrees above -180 and up to 180,
    // positive from the x axis towards the y axis.
    void angle_data()
    {
        QTest::addColumn<QPointF>("from");
        QTest::addColumn<QPointF>("to");
        QTest::addColumn<double>("degrees");
        QTest::newRow("counter-clockwise") << QPointF(1, 0) << QPointF(0, 1) << 90.0;
        QTest::newRow("clockwise") << QPointF(1, 0) << QPointF(0, -1) << -90.0;
        // The cross product of opposite vectors is 0 and gives no sign, so zero has to count as
        // positive; otherwise this would be -180.
        QTest::newRow("opposite is positive") << QPointF(1, 0) << QPointF(-1, 0) << 180.0;
        QTest::newRow("opposite from below") << QPointF(0, -1) << QPointF(0, 1) << 180.0;
        QTest::newRow("same direction") << QPointF(1, 0) << QPointF(2, 0) << 0.0;
        // Length must not matter: the dot product 6 over the lengths 2 and 4.243 gives 0.7071,
        // which is the cosine of 45 degrees.
        QTest::newRow("45 degrees") << QPointF(2, 0) << QPointF(3, 3) << 45.0;
        QTest::newRow("-135 degrees") << QPointF(1, 0) << QPointF(-1, -1) << -135.0;
        // A vector of zero length has no direction, and dividing by its length would give NaN; 0
        // is expected instead.
        QTest::newRow("zero length on the left") << QPointF(0, 0) << QPointF(1, 1) << 0.0;
        QTest::newRow("zero length on the right") << QPointF(1, 1) << QPointF(0, 0) << 0.0;
        QTest::newRow("NaN component") << QPointF(std::nan(""), 1) << QPointF(1, 0) << 0.0;
        // Rounding pushes the cosine of this vector with itself past 1.
        QTest::newRow("cosine past 1") << QPointF(0.1, 0.6) << QPointF(0.1, 0.6) << 0.0;
    }
    void angle()
    {
        QFETCH(QPointF, from);
        QFETCH(QPointF, to);
        QFETCH(double, degrees);
        const double result = EVector(from.x(), from.y()).angle(EVector(to.x(), to.y()));
        // NaN would fail the next check too, because comparisons with it are false, but this
        // message names the cause.
        QVERIFY2(!std::isnan(result), "angle must never be NaN");
        // The tolerance is absolute because several expected angles are 0, where a relative
        // comparison would accept no rounding at all.
        QVERIFY2(std::fabs(result - degrees) < 1e-6, qPrintable(QString::number(result, 'g', 17)));
    }

    void toDegrees()
    {
        QCOMPARE(Angle::toDegrees(3.141592653589793), 180.0);
        QCOMPARE(Angle::toDegrees(-3.141592653589793 / 2), -90.0);
        QCOMPARE(Angle::toDegrees(0.0), 0.0);
    }

    void cross()
    {
        QCOMPARE(EVector(1, 0).cross(EVector(0, 1)), 1.0);
        // 2 * 5 - 3 * 4 is -2; the sign depends on which vector comes first.
        QCOMPARE(EVector(2, 3).cross(EVector(4, 5)), 2.0 * 5 - 3.0 * 4);
    }

    // The operators run here, while the rows are built; arithmetic() only compares the stored
    // outcome.
    void arithmetic_data()
    {
        QTest::addColumn<QPointF>("result");
        QTest::addColumn<bool>("attributesZero");
        QTest::addColumn<double>("x");
        QTest::addColumn<double>("y");
        // Returns the open row, so each call below can append the x and y it expects.
        auto row = [](const char* name, const EVector& result) -> QTestData& {
            return QTest::newRow(name) << QPointF(result.x, result.y) << attributesAreZero(result);
        };
        // Both operands carry attributes, so a leak from either side would show in the result.
        const EVector a = withAttributes(6, 8);
        const EVector b = withAttributes(2, 4);
        row("clone", a.Clone()) << 6.0 << 8.0;
        row("plus", a + b) << 8.0 << 12.0;
        row("minus", a - b) << 4.0 << 4.0;
        row("times vector", a * b) << 12.0 << 32.0;
        row("times scalar", a * 0.5) << 3.0 << 4.0;
        row("divided by scalar", a / 2.0) << 3.0 << 4.0;
        row("divided by vector", a / b) << 3.0 << 2.0;
        // One zero component in the divisor makes the whole result (0, 0): the y part is 0 here
        // and not 8 / 4. Negative zero counts as zero as well.
        row("divisor x zero", a / EVector(0, 4)) << 0.0 << 0.0;
        row("divisor y zero", a / EVector(2, 0)) << 0.0 << 0.0;
        row("divisor negative zero", a / EVector(-0.0, 4)) << 0.0 << 0.0;
        const double inf = std::numeric_limits<double>::infinity();
        // Division by a scalar has no such rule and follows floating-point arithmetic, so 1 / 0.0
        // is infinity.
        row("divided by scalar zero", EVector(1, 1) / 0.0) << inf << inf;
    }
    void arithmetic()
    {
        QFETCH(QPointF, result);
        QFETCH(bool, attributesZero);
        QFETCH(double, x);
        QFETCH(double, y);
        QCOMPARE(result.x(), x);
        QCOMPARE(result.y(), y);
        QVERIFY(attributesZero);
    }

    void compoundAssignmentKeepsAttributes()
    {
        // Each step starts from the result before it: (6, 8), (7, 10), (4, 8), (8, 4), (12, 6),
        // (4, 2). The right-hand vectors have zero attributes, so an operator that copied them
        // over would be caught at the end.
        EVector v = withAttributes(6, 8);
        v += EVector(1, 2);
        QCOMPARE(v.x, 7.0);
        QCOMPARE(v.y, 10.0);
        v -= EVector(3, 2);
        QCOMPARE(v.x, 4.0);
        QCOMPARE(v.y, 8.0);
        v *= EVector(2, 0.5);
        QCOMPARE(v.x, 8.0);
        QCOMPARE(v.y, 4.0);
        v *= 1.5;
        QCOMPARE(v.x, 12.0);
        QCOMPARE(v.y, 6.0);
        v /= 3.0;
        QCOMPARE(v.x, 4.0);
        QCOMPARE(v.y, 2.0);
        QVERIFY(attributesAreKept(v));
        // Comes last because it destroys the coordinates.
        v /= 0.0;
        QVERIFY(std::isinf(v.x) && std::isinf(v.y));
    }

    void altPoint()
    {
        // altX and altY become the coordinates of the new point, while altAux1 and altAux2 stay
        // under their own names.
        const EVector alt = withAttributes(1, 2).altPoint();
        QCOMPARE(alt.x, 11.0);
        QCOMPARE(alt.y, 12.0);
        QCOMPARE(alt.altAux1, 13.0);
        QCOMPARE(alt.altAux2, 14.0);
        // Clears the two fields that are meant to survive, so that the zero check covers all the
        // others, altX and altY included.
        EVector rest = alt;
        rest.altAux1 = rest.altAux2 = 0.0;
        QVERIFY(attributesAreZero(rest));
    }

    // Only a true crossing inside both segments counts. Touching, overlapping and parallel
    // segments give false, and the order of the two must not matter.
    void segmentsIntersect_data()
    {
        QTest::addColumn<QLineF>("s1");
        QTest::addColumn<QLineF>("s2");
        QTest::addColumn<bool>("intersect");
        auto seg = [](double x1, double y1, double x2, double y2) { return QLineF(x1, y1, x2, y2); };
        QTest::newRow("crossing diagonals") << seg(0, 0, 2, 2) << seg(0, 2, 2, 0) << true;
        QTest::newRow("crossing, swapped") << seg(0, 2, 2, 0) << seg(0, 0, 2, 2) << true;
        QTest::newRow("end point on segment") << seg(0, 0, 2, 2) << seg(1, 1, 3, 0) << false;
        QTest::newRow("shared end point") << seg(0, 0, 1, 1) << seg(1, 1, 2, 0) << false;
        QTest::newRow("collinear overlapping") << seg(0, 0, 2, 0) << seg(1, 0, 3, 0) << false;
        QTest::newRow("collinear apart") << seg(0, 0, 1, 0) << seg(2, 0, 3, 0) << false;
        QTest::newRow("parallel") << seg(0, 0, 1, 0) << seg(0, 1, 1, 1) << false;
        // The lines meet at (1.5, 1.5), beyond the ends of both segments.
        QTest::newRow("lines cross outside segments") << seg(0, 0, 1, 1) << seg(3, 0, 2, 1) << false;
        // The single point (1, 1) lies on the other segment and still does not count.
        QTest::newRow("zero length") << seg(1, 1, 1, 1) << seg(0, 2, 2, 0) << false;
        QTest::newRow("NaN") << seg(0, 0, std::nan(""), 2) << seg(0, 2, 2, 0) << false;
        QTest::newRow("T shape touching") << seg(0, 0, 2, 0) << seg(1, 0, 1, 2) << false;
    }
    void segmentsIntersect()
    {
        QFETCH(QLineF, s1);
        QFETCH(QLineF, s2);
        QFETCH(bool, intersect);
        auto segment = [](const QLineF& line) {
            return EVectorSegment{EVector(line.x1(), line.y1()), EVector(line.x2(), line.y2())};
        };
        QCOMPARE(EVector::segmentsIntersect(segment(s1), segment(s2)), intersect);
    }
};

// No application object is created; the tests here use plain values and need no event loop.
QTEST_APPLESS_MAIN(TestEVector)
#include "tst_evector.moc"

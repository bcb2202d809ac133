/*
 * Computes each statistic afresh from the stored values, which stay in the order they were added;
 * with no values, the result is NaN.
 */
#include "samples.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

double Samples::min() const
{
    if (values.isEmpty())
        return std::numeric_limits<double>::quiet_NaN();
    return *std::min_element(values.cbegin(), values.cend());
}

double Samples::max() const
{
    if (values.isEmpty())
        return std::numeric_limits<double>::quiet_NaN();
    return *std::max_element(values.cbegin(), values.cend());
}

double Samples::percentile(double p) const
{
    if (values.isEmpty())
        return std::numeric_limits<double>::quiet_NaN();
    QVector<double> sorted = values;
    std::sort(sorted.begin(), sorted.end());
    // A fractional index into the sorted values: for 10, 20, 30, 40 and p = 50 it is 0.5 * 3 =
    // 1.5, so the result lies halfway between 20 and 30, at 25.
    const double rank = std::clamp(p, 0.0, 100.0) / 100.0 * double(sorted.size() - 1);
    const int below = int(std::floor(rank));
    const int above = std::min(below + 1, sorted.size() - 1);
    const double fraction = rank - double(below);
    return sorted.at(below) + (sorted.at(above) - sorted.at(below)) * fraction;
}

double Samples::mean() const
{
    if (values.isEmpty())
        return std::numeric_limits<double>::quiet_NaN();
    return std::accumulate(values.cbegin(), values.cend(), 0.0) / double(values.size());
}

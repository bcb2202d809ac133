#ifndef SAMPLES_H
#define SAMPLES_H

#include <QVector>

// A set of measurements of one figure, with the order statistics the
// benchmark table reports.
class Samples
{
public:
    void append(double value) { values.append(value); }
    void append(const Samples& other) { values += other.values; }
    int count() const { return values.size(); }
    bool isEmpty() const { return values.isEmpty(); }
    const QVector<double>& all() const { return values; }

    double min() const;
    double max() const;
    double median() const { return percentile(50.0); }
    // Linear interpolation between the closest ranks; p from 0 to 100.
    double percentile(double p) const;
    double mean() const;

private:
    QVector<double> values;
};

#endif // SAMPLES_H

#ifndef REPORT_H
#define REPORT_H

#include "samples.h"

#include <QString>
#include <QStringList>
#include <QVector>

// The benchmark table: one row per figure, with the reference it is set
// against, the ratio, the target and whether the target is met.
class Report
{
public:
    enum Verdict { Met, NotMet, Informational, Failed };

    struct Row {
        QString figure;
        QString measured;
        QString reference;
        QString ratio;
        QString target;
        Verdict verdict = Informational;
    };

    void add(const Row& row) { rows.append(row); }
    void addFailure(const QString& figure, const QString& reason);
    void addNote(const QString& note) { notes.append(note); }
    void addDetail(const QString& detail) { details.append(detail); }

    // "412 ms (380–450)": median with min and max.
    static QString spread(const Samples& samples, int decimals, const QString& unit);
    static QString number(double value, int decimals);
    static QString verdictText(Verdict verdict);

    // A Markdown document: heading lines, the table, the notes.
    QString markdown(const QStringList& heading) const;
    bool allRan() const;
    int unmet() const;

private:
    QVector<Row> rows;
    QStringList notes;
    QStringList details;
};

#endif // REPORT_H

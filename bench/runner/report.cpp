/*
 * Collects result rows, notes and details and renders them as one Markdown text. Numbers become
 * strings before they enter a row, through the static helpers, so rendering only fills empty cells
 * with a dash. A failure is kept twice: as a row whose verdict decides allRan(), and as a note
 * that carries the reason.
 */
#include "report.h"

#include <cmath>

void Report::addFailure(const QString& figure, const QString& reason)
{
    Row row;
    row.figure = figure;
    row.measured = QStringLiteral("could not be measured");
    row.verdict = Failed;
    rows.append(row);
    // Further lines of the reason are indented by four spaces, which keeps them inside the note's
    // Markdown list item. The copy is needed because replace() works in place.
    notes.append(QStringLiteral("%1: %2").arg(
        figure, QString(reason).replace(QLatin1Char('\n'), QStringLiteral("\n    "))));
}

QString Report::number(double value, int decimals)
{
    // NaN stands for a figure without a value and is shown as a dash.
    if (std::isnan(value))
        return QStringLiteral("–");
    return QString::number(value, 'f', decimals);
}

QString Report::spread(const Samples& samples, int decimals, const QString& unit)
{
    if (samples.isEmpty())
        return QStringLiteral("–");
    const QString suffix = unit.isEmpty() ? QString() : QStringLiteral(" ") + unit;
    // With one sample the minimum and maximum would just repeat the value, so the range is left
    // out.
    if (samples.count() == 1)
        return number(samples.median(), decimals) + suffix;
    return QStringLiteral("%1%2 (%3–%4)")
        .arg(number(samples.median(), decimals), suffix, number(samples.min(), decimals),
             number(samples.max(), decimals));
}

QString Report::verdictText(Verdict verdict)
{
    switch (verdict) {
    case Met:
        return QStringLiteral("met");
    case NotMet:
        return QStringLiteral("**not met**");
    case Failed:
        return QStringLiteral("**failed**");
    case Informational:
        break;
    }
    return QStringLiteral("–");
}

QString Report::markdown(const QStringList& heading) const
{
    QString text;
    for (const QString& line : heading)
        text += line + QLatin1Char('\n');
    text += QStringLiteral("\n| Figure | Toskal | Reference | Ratio | Target | Result |\n"
                           "|---|---|---|---|---|---|\n");
    for (const Row& row : rows) {
        // One arg() call with all six strings replaces the placeholders in a single pass, so text
        // such as "%1" inside a cell stays as it is.
        text +=
            QStringLiteral("| %1 | %2 | %3 | %4 | %5 | %6 |\n")
                .arg(row.figure, row.measured, row.reference.isEmpty() ? QStringLiteral("–") : row.reference,
                     row.ratio.isEmpty() ? QStringLiteral("–") : row.ratio,
                     row.target.isEmpty() ? QStringLiteral("–") : row.target, verdictText(row.verdict));
    }
    if (!notes.isEmpty()) {
        text += QStringLiteral("\n");
        for (const QString& note : notes)
            text += QStringLiteral("- ") + note + QLatin1Char('\n');
    }
    if (!details.isEmpty()) {
        text += QStringLiteral("\n");
        for (const QString& detail : details)
            text += detail + QLatin1Char('\n');
    }
    return text;
}

bool Report::allRan() const
{
    // NotMet does not count here: the figure was measured, it just missed its target. A report
    // without rows counts as complete.
    for (const Row& row : rows) {
        if (row.verdict == Failed)
            return false;
    }
    return true;
}

int Report::unmet() const
{
    int count = 0;
    for (const Row& row : rows) {
        if (row.verdict == NotMet)
            ++count;
    }
    return count;
}

#ifndef FAILURENOTICE_H
#define FAILURENOTICE_H

#include <QCoreApplication>
#include <QString>

// What a hidden start tells the person of the engine's failures: its status
// reports do not bring the window up then, so a failure (the sensor not
// connected, the engine recovering from an end or given up, a calibration
// or command that failed) is named in a notification instead. Ordinary
// reports stay quiet, and so does the same failure told again before the
// engine ran again: an engine recovering six times in a row is told once.
class FailureNotice
{
    // The notifications are the controller's texts, in its translation
    // context.
    Q_DECLARE_TR_FUNCTIONS(MainWindow)

public:
    // What the notification says for status; empty for an ordinary report.
    static QString textFor(int status);

    // The text to tell for this report now: empty for an ordinary report
    // and for the failure told last, until the engine reported that it runs
    // (ready, or not calibrated).
    QString tell(int status);

private:
    bool hasTold = false;
    int lastTold = 0;
};

#endif // FAILURENOTICE_H

#ifndef LOGRELAY_H
#define LOGRELAY_H

#include "loglines.h"

#include <QObject>
#include <QString>

class LogWindow;

// Carries finished log lines from any thread to the log window on the user
// interface thread. The window is made when the user first asks for it; until
// then the most recent lines wait here, so it opens with the story so far.
class LogRelay : public QObject
{
    Q_OBJECT
public:
    explicit LogRelay(QObject* parent = nullptr);
    ~LogRelay() override;

    // Takes a finished log line; may be called from any thread.
    void appendText(QString text);
    // Makes the window on first use and shows it.
    void openLogWindow();

private:
    // Called through the meta-object, queued, from any thread.
    Q_INVOKABLE void receiveLogLine(const QString& line);

    LogWindow* logWindow = nullptr;
    LogLines pendingLogLines;
};

#endif // LOGRELAY_H

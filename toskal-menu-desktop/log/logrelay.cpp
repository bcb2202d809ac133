#include "logrelay.h"

#include "logwindow.h"

LogRelay::LogRelay(QObject* parent)
    : QObject(parent)
    // As many as the log window keeps.
    , pendingLogLines(LogWindow::maximumLines, LogWindow::maximumCharacters)
{
}

LogRelay::~LogRelay()
{
    delete logWindow;
}

void LogRelay::openLogWindow()
{
    if (!logWindow) {
        logWindow = new LogWindow();
        // The lines logged so far go in as one block.
        if (!pendingLogLines.isEmpty()) {
            const qint64 last = pendingLogLines.endNumber() - 1;
            logWindow->appendText(
                pendingLogLines.text(pendingLogLines.firstNumber(), 0, last, pendingLogLines.length(last)));
            pendingLogLines.clear();
        }
    }
    logWindow->show();
}

void LogRelay::appendText(QString text)
{
    // Hands the line to the GUI thread, whichever thread logged it. The
    // toolkit copies the line into the queued call and later destroys that
    // copy itself, in step with its event queue.
    QMetaObject::invokeMethod(this, "receiveLogLine", Qt::QueuedConnection, Q_ARG(QString, text));
}

void LogRelay::receiveLogLine(const QString& line)
{
    if (logWindow) {
        logWindow->appendText(line);
        return;
    }
    pendingLogLines.append(line);
}

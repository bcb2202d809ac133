#ifndef COMMANDCLIENT_H
#define COMMANDCLIENT_H

#include <QString>

// The command tool's end of the command channel (see CommandPipe): hands one
// command to the running engine and waits for its answer, never longer than
// the time it is given. Nothing here blocks on a pipe without a partner: the
// pipes are opened without blocking and watched with a time limit.
class CommandClient
{
public:
    enum Result {
        Answered,   // the engine took the command and answered
        NoEngine,   // no engine has the command pipe open
        NoAnswer,   // the command was handed over but no answer came in time
        BadChannel, // a pipe is missing its kind or cannot be used
    };

    CommandClient(QString commandPath, QString replyPath);

    Result send(const QString& command, int timeoutMs);
    // The engine's answer ("ok", "unknown", ...) after Answered; otherwise
    // what went wrong.
    QString detail() const { return lastDetail; }

private:
    QString commandPath;
    QString replyPath;
    QString lastDetail;
};

#endif // COMMANDCLIENT_H

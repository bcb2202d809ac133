#ifndef COMMANDPIPE_H
#define COMMANDPIPE_H

#include <QByteArray>
#include <QObject>
#include <QString>

class QSocketNotifier;
class QTimer;

// The engine's end of the command channel: two named pipes in the working
// directory. Requests arrive on the command pipe as lines "<id> <command>"
// (or just "<command>", which gets no answer); answers go out on the reply
// pipe as "<id> <answer>". The engine holds both pipes open for reading and
// writing, so a tool can always hand over a request while the engine runs,
// and a tool finds no reader (and gives up) once it has ended. The pipes are
// created when missing and created again whenever they disappear.
class CommandPipe : public QObject
{
    Q_OBJECT
public:
    CommandPipe(QString commandPath, QString replyPath, QObject* parent = nullptr);
    ~CommandPipe() override;

    bool open(QString* error);
    void reply(const QString& requestId, const QString& answer);

signals:
    void commandReceived(const QString& requestId, const QString& command);
    void notice(const QString& text);

private slots:
    void readRequests();
    void checkPipes();

private:
    void takeRequests();
    void closePipes();
    static bool isPipeOpenAt(int fd, const QString& path);

    static constexpr int maximumRequestLength = 4096;
    static constexpr qint64 maximumBytesPerActivation = 65536;

    QString commandPath;
    QString replyPath;
    int commandFd = -1;
    int replyFd = -1;
    QSocketNotifier* notifier = nullptr;
    QTimer* checkTimer = nullptr;
    QByteArray pending;
};

#endif // COMMANDPIPE_H

#ifndef PLATFORM_LOCALLISTENER_H
#define PLATFORM_LOCALLISTENER_H

#include <QObject>
#include <QString>

#include <functional>

class QLocalSocket;
class QSocketNotifier;
class QTimer;

namespace platform
{

// A local stream socket that takes one request line per connection from
// processes of this same user, within fixed bounds: at most
// maximumConnections open at once (further ones wait in the system's queue),
// each given idleLimitMs to send its line, lines of at most maximumLineLength
// bytes (a longer one is refused whole, never cut and run). When the system
// refuses to hand over a connection (no descriptors left, no memory), the
// listener says so in the log, pauses, and listens again: it never closes
// itself or removes its socket file.
class LocalListener : public QObject
{
    Q_OBJECT
public:
    static constexpr int maximumConnections = 16;
    static constexpr int idleLimitMs = 5000;
    static constexpr qint64 maximumLineLength = 16384;
    static constexpr int retryAfterErrorMs = 1000;

    // Called with each connection's line, without its line feed. The
    // handler answers through the connection and then ends it with
    // finish(); the connection is deleted once it is closed.
    using LineHandler = std::function<void(QLocalSocket* connection, const QByteArray& line)>;

    explicit LocalListener(LineHandler handler, QObject* parent = nullptr);
    ~LocalListener() override;

    // Listens at path, removing what a process that did not end in order
    // left there. False, with errorString(), when it cannot.
    bool listen(const QString& path);
    bool isListening() const { return fd >= 0; }
    QString errorString() const { return error; }
    int openConnections() const { return connections; }

    // Writes reply and a line feed, then closes the connection.
    static void finish(QLocalSocket* connection, const QByteArray& reply);

private:
    void close();
    void acceptPending();
    void take(int connectionFd);
    void onLineArrived(QLocalSocket* connection, QTimer* idle);
    void connectionGone();
    void updateAccepting();

    LineHandler handler;
    int fd = -1;
    QString path;
    QString error;
    QSocketNotifier* notifier = nullptr;
    QTimer* retry = nullptr;
    int connections = 0;
};

} // namespace platform

#endif // PLATFORM_LOCALLISTENER_H

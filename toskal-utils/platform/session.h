#ifndef PLATFORM_SESSION_H
#define PLATFORM_SESSION_H

#include "launchactivation.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <map>

class QLocalSocket;
class QSocketNotifier;

namespace platform
{

class LocalListener;
class SessionEnd;

// The desktop session as the running application meets it: the requests the
// desktop makes of the application, and the application's answers.
//
// Each request has one handler slot, empty until the application sets it. The
// session does nothing of its own for a request: it never shows a window and
// never ends the program. A request whose slot is empty is dropped, so the
// program ends only through the exit its terminate handler runs.
//
// Where the requests come from:
// - Reopen: another start of the program while this one runs (requestReopen
//   and listenForReopen, over a local socket private to the user);
// - Terminate: SIGTERM, SIGINT or SIGHUP, or the session manager's quit.
class Session : public QObject
{
    Q_OBJECT
public:
    enum class Request {
        Reopen,
        Terminate,
    };
    using Handler = std::function<void()>;

    // The session of this process, made on first use; none while no GUI
    // application object exists.
    static Session* instance();

    // Whether a termination signal has reached this process since the
    // session began to take them, even one whose request the event loop has
    // not delivered yet: a signal sent to the whole process group reaches the
    // program's children at the same moment, and their ends must not be
    // taken for failures.
    static bool terminationSignalled();

    // Tells the desktop's session manager, in every answer to its requests
    // to save, never to start this program again with the next session:
    // the login item starts it. Right after the GUI application object is
    // made, before its first event: a session manager asks a new program
    // to save at once.
    static void askNeverToBeRestarted();

    // Keeps the program running, and its end orderly, when the connection to
    // the X session manager breaks: at the end of a logout the manager often
    // closes its side first, and the protocol library's own handler then
    // ends the program with exit(1) wherever it notices (even while the
    // application object is destroyed, before the log is complete). With
    // this, the broken connection is noted and dropped, and the program goes
    // on to its own end. Right after the GUI application object is made.
    static void outliveTheSessionManager();

    ~Session() override;

    // Whether the handler slot of request is set. Always false while the
    // application does not answer (setAnswering).
    bool hasHandler(Request request) const;
    // Sets the handler slot of request, in place of the handler it held.
    // Refused (false) for an empty handler and while the application does not
    // answer.
    bool setHandler(Request request, Handler handler);

    // Whether the application answers the desktop at all; it does from the
    // start. While it does not, every request is dropped and no handler can
    // be set; the slots keep what they held for when it answers again.
    bool isAnswering() const { return answering; }
    void setAnswering(bool answer);

    // Accepts reopen requests for the single instance identified by key from
    // other processes of the same user, on a local socket in the user's
    // private runtime folder (RuntimeFolder). Returns false, and logs why,
    // when it cannot listen.
    bool listenForReopen(const QString& key);
    // Asks the running instance identified by key to reopen its window and
    // waits up to timeoutMs for its answer. True once the instance has run
    // its reopen handler; otherwise false, with the reason in *problem. The
    // socket must be served by a process of this same user, which is made
    // sure of before anything is sent.
    // What the launcher handed to this start goes with the request
    // (activation): the running instance's window comes to the front in the
    // launcher's name. An instance too old to take it gets the plain
    // request.
    static bool requestReopen(const QString& key, int timeoutMs = 2000, QString* problem = nullptr,
                              const LaunchActivation& activation = LaunchActivation());
    // While the reopen handler runs: what the start that asked handed on
    // (empty for a plain request, and outside the handler).
    const LaunchActivation& reopenActivation() const { return currentReopenActivation; }

    // Other requests on the same socket: a line "<name> <argument>" from a
    // process of the same user is answered with one line, the handler's
    // reply, which the handler hands to reply (at once or later, from the
    // user interface thread). The argument is percent-encoded on the way, so
    // it may hold any character; a line longer than the socket's bound is
    // refused whole.
    using Reply = std::function<void(const QByteArray& reply)>;
    using RequestHandler = std::function<void(const QByteArray& argument, const Reply& reply)>;
    void setRequestHandler(const QByteArray& name, RequestHandler handler);
    // Sends such a request to the running instance identified by key and
    // waits up to timeoutMs for the reply line (without its line feed).
    // Returns false, with the reason in *problem, when no instance of this
    // user took the request.
    static bool sendRequest(const QString& key, const QByteArray& name, const QByteArray& argument,
                            QByteArray* reply, int timeoutMs, QString* problem = nullptr);

signals:
    // Each request as it arrives, after its handler (if any) has run.
    void reopenRequested();
    void terminateRequested();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The session manager on the bus ends the program as a terminate request.
    friend class SessionEnd;

    explicit Session(QObject* parent);
    // Runs the request's handler; whether there was one to run.
    bool receive(Request request);
    void installSignalHandlers();
    void restoreSignalHandlers();
    void onSignalPipeReadable();
    void onRequestLine(QLocalSocket* connection, const QByteArray& line);

    Handler reopenHandler;
    LaunchActivation currentReopenActivation;
    Handler terminateHandler;
    bool answering = true;
    std::map<QByteArray, RequestHandler> requestHandlers;

    QSocketNotifier* signalNotifier = nullptr;
    LocalListener* reopenServer = nullptr;

    static QPointer<Session> sharedInstance;
};

} // namespace platform

#endif // PLATFORM_SESSION_H

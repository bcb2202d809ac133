#ifndef PLATFORM_SESSIONEND_H
#define PLATFORM_SESSIONEND_H

#include <QObject>
#include <QString>

#include <memory>

class QDBusConnection;
class QDBusPendingCallWatcher;

namespace platform
{

class SessionManagerClientProxy;

// The end of the desktop session where the X session manager's word never
// reaches the program (Wayland, or no X session manager at all): the session
// manager on the session bus announces it instead. The program registers
// there as a client; when the session ends (a logout, a shut-down) the end
// becomes the session's terminate request (Session), which runs the
// program's orderly exit, and the manager is told the program is done only
// after it: the log is complete and the settings are saved before the
// manager goes on to take the display down.
//
// Every call on the bus is asynchronous: a frozen bus never holds up the
// user interface thread.
class SessionEnd : public QObject
{
    Q_OBJECT
public:
    // Whether the session's end has to be taken from the bus: false where the
    // toolkit speaks to an X session manager, which tells the program itself.
    // Needs the GUI application object.
    static bool wanted();

    // Takes the launcher's client id out of the environment (the programs
    // this one starts are not the session's client): right after the GUI
    // application object is made.
    explicit SessionEnd(QObject* parent = nullptr);
    ~SessionEnd() override;

    // Registers with the session manager on bus: the first connection, or a
    // new one after the bus came back (the old registration went with the
    // old connection). No session manager on the bus is no error.
    void follow(const QDBusConnection& bus);
    // The connection went away, and the registration with it.
    void drop();

    bool isRegistered() const { return client != nullptr; }

    // After the exit the session's end ran, as the program's last step with
    // the application object (its windows gone, the log written): tells the
    // manager the program is done, waiting at most a second for the bus to
    // take it. Nothing where the session did not end.
    void answerAtTheEnd();

signals:
    // The session manager took the program as its client.
    void registered();
    // There is no session manager on the bus, or it refused the program.
    void noSessionManager();

private:
    void onRegistered(QDBusPendingCallWatcher* call);
    void onQueryEndSession(uint flags);
    void onEndSession(uint flags);
    void onCancelEndSession();
    void onStop();
    // Runs the program's exit through the session's terminate request.
    void endProgram();
    void answer(bool done, const char* what);

    QString startupId;
    std::unique_ptr<QDBusConnection> bus;
    // Bumped with each connection: a late reply of an earlier one is dropped.
    int generation = 0;
    bool ending = false;
    bool owesAnswer = false;
    static constexpr int answerWaitMs = 1000;
    SessionManagerClientProxy* client = nullptr;
};

} // namespace platform

#endif // PLATFORM_SESSIONEND_H

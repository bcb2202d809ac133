#ifndef XSMPSESSIONMANAGER_H
#define XSMPSESSIONMANAGER_H

#include <QHash>
#include <QList>
#include <QObject>
#include <QProcessEnvironment>
#include <QString>

class QSocketNotifier;

// A small X session manager (the protocol every X11 desktop session uses to
// save its programs and end them at logout), speaking to the programs of a
// test over real ICE connections. The test starts a program with
// environment(), waits until it has registered, and ends the session the
// way a desktop does: save with shutdown, then die once every client is done.
// One per process: the protocol library keeps its manager state globally.
class XsmpSessionManager : public QObject
{
    Q_OBJECT
public:
    XsmpSessionManager();
    ~XsmpSessionManager() override;

    bool isListening() const { return !networkIds.isEmpty(); }
    QString errorString() const { return error; }
    // The value of SESSION_MANAGER that leads a program here.
    QString address() const { return networkIds; }
    QProcessEnvironment
    environment(QProcessEnvironment base = QProcessEnvironment::systemEnvironment()) const;

    int registeredClients() const { return clients.size(); }
    // What the clients said in answer to save requests, in order: true for a
    // successful save, false for a failed one.
    const QList<bool>& saveResults() const { return saveDone; }
    // Whether a client asked to cancel the shutdown.
    bool shutdownCancelled() const { return cancelled; }
    int interactionRequests() const { return interactRequests; }
    int closedClients() const { return closed; }

    // A save without ending anything (what the session manager sends a new
    // client, and what a checkpoint of the session sends).
    void checkpoint();
    // The end of the session, first step: every client saves, knowing the
    // session is ending (interaction allowed).
    void saveForShutdown();
    // Second step, once the clients have answered: every client must end.
    void die();
    // The manager gone without a word (it ended, or closed its side right
    // after die(), as desktops' managers do at the end of a logout): every
    // client's connection broken off, without the protocol's close.
    void breakConnections();

signals:
    void clientRegistered();
    void saveAnswered();

private:
    // The protocol library's callbacks.
    struct Client;
    void accept(int listenIndex);
    void watchConnection(void* iceConn);
    void processMessages(void* iceConn);
    void forget(void* smsConn);

    QList<QSocketNotifier*> listeners;
    QHash<void*, QSocketNotifier*> connections; // by ICE connection
    QList<void*> clients;                       // registered client connections
    void* listenObjects = nullptr;
    int listenCount = 0;
    QString networkIds;
    QString error;
    QList<bool> saveDone;
    bool cancelled = false;
    int interactRequests = 0;
    int closed = 0;
    int nextClientNumber = 1;
};

#endif // XSMPSESSIONMANAGER_H

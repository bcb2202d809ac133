/*
 * Acts as an X session manager for the programs of a test, using the ICE and SM libraries on the
 * Qt event loop. Socket notifiers drive everything: a listening socket leads to accept(), an
 * accepted connection to processMessages(), and from there the library calls the functions in
 * Client, which record the answers and emit signals. The connections map holds the notifier of
 * each watched ICE connection, while clients holds the session connections that have registered on
 * top of them. The two are filled at different times, so teardown has to deal with connections
 * that have no client.
 */
#include "xsmpsessionmanager.h"

#include <QByteArray>
#include <QSocketNotifier>

#include <X11/ICE/ICElib.h>
#include <X11/SM/SMlib.h>

#include <cstdlib>

#include <sys/socket.h>

namespace
{

Bool acceptAnyHost(char*)
{
    // Only this user's programs can reach the socket of a test anyway.
    return True;
}

// The library's own handler ends the process when a client's connection
// breaks; here the broken connection is closed when its messages are read.
void ignoreIoError(IceConn) {}

} // namespace

// The protocol library calls plain functions; these find the manager through
// the data pointer they are given.
struct XsmpSessionManager::Client {
    static XsmpSessionManager* of(SmPointer data) { return static_cast<XsmpSessionManager*>(data); }

    // Called for each new session connection, before it registers. The mask has to name exactly
    // the callbacks filled in below, each with the manager as its data pointer; returning 1
    // accepts the client.
    static Status newClient(SmsConn, SmPointer data, unsigned long* mask, SmsCallbacks* callbacks, char**)
    {
        *mask = SmsRegisterClientProcMask | SmsInteractRequestProcMask | SmsInteractDoneProcMask |
                SmsSaveYourselfRequestProcMask | SmsSaveYourselfP2RequestProcMask |
                SmsSaveYourselfDoneProcMask | SmsCloseConnectionProcMask | SmsSetPropertiesProcMask |
                SmsDeletePropertiesProcMask | SmsGetPropertiesProcMask;
        callbacks->register_client = {&registerClient, data};
        callbacks->interact_request = {&interactRequest, data};
        callbacks->interact_done = {&interactDone, data};
        callbacks->save_yourself_request = {&saveYourselfRequest, data};
        callbacks->save_yourself_phase2_request = {&saveYourselfPhase2Request, data};
        callbacks->save_yourself_done = {&saveYourselfDone, data};
        callbacks->close_connection = {&closeConnection, data};
        callbacks->set_properties = {&setProperties, data};
        callbacks->delete_properties = {&deleteProperties, data};
        callbacks->get_properties = {&getProperties, data};
        return 1;
    }

    // A client that sends an earlier id is resumed under that id without a check; one that sends
    // none gets a new id. The library hands over previousId, so it is freed here once copied.
    // Returning 1 tells the library that the id was accepted.
    static Status registerClient(SmsConn smsConn, SmPointer data, char* previousId)
    {
        XsmpSessionManager* self = of(data);
        const bool isNew = previousId == nullptr;
        QByteArray id;
        if (previousId) {
            id = previousId;
            std::free(previousId);
        } else if (char* generated = SmsGenerateClientID(smsConn)) {
            id = generated;
            std::free(generated);
        } else {
            // No host name to build one from: any unique text will do.
            id = "1toskaltest" + QByteArray::number(self->nextClientNumber++);
        }
        SmsRegisterClientReply(smsConn, id.data());
        // Only from here on do checkpoint(), saveForShutdown() and die() reach the client.
        self->clients.append(smsConn);
        // A new client's first save, as the protocol asks of the manager.
        if (isNew)
            SmsSaveYourself(smsConn, SmSaveLocal, False, SmInteractStyleNone, False);
        emit self->clientRegistered();
        return 1;
    }

    static void interactRequest(SmsConn smsConn, SmPointer data, int)
    {
        ++of(data)->interactRequests;
        // Nobody else waits to interact: the client's turn comes at once.
        SmsInteract(smsConn);
    }

    // One client's veto ends the shutdown for all, so every registered client is told, including
    // the one that cancelled. Without a veto there is nothing to pass on.
    static void interactDone(SmsConn, SmPointer data, Bool cancelShutdown)
    {
        if (!cancelShutdown)
            return;
        XsmpSessionManager* self = of(data);
        self->cancelled = true;
        for (void* client : self->clients)
            SmsShutdownCancelled(static_cast<SmsConn>(client));
    }

    // Grants the save to the asking client alone, with the parameters it asked for; other clients
    // are not drawn in.
    static void saveYourselfRequest(SmsConn smsConn, SmPointer, int saveType, Bool shutdown,
                                    int interactStyle, Bool fast, Bool)
    {
        SmsSaveYourself(smsConn, saveType, shutdown, interactStyle, fast);
    }

    static void saveYourselfPhase2Request(SmsConn smsConn, SmPointer) { SmsSaveYourselfPhase2(smsConn); }

    // Adds one result per answer, in the order of arrival, and completes the save for this client
    // at once without waiting for the others. The signal comes last, so a listener finds the
    // result already recorded.
    static void saveYourselfDone(SmsConn smsConn, SmPointer data, Bool success)
    {
        XsmpSessionManager* self = of(data);
        self->saveDone.append(success != False);
        SmsSaveComplete(smsConn);
        emit self->saveAnswered();
    }

    // Counts only clients that say goodbye. Connections that break, or that breakConnections()
    // cuts, do not pass through here and leave the count alone.
    static void closeConnection(SmsConn smsConn, SmPointer data, int count, char** reasons)
    {
        XsmpSessionManager* self = of(data);
        SmFreeReasons(count, reasons);
        ++self->closed;
        self->forget(smsConn);
    }

    // The library passes ownership of the array and of each property in it. Nothing is stored,
    // which is why getProperties() answers with an empty list.
    static void setProperties(SmsConn, SmPointer, int count, SmProp** properties)
    {
        for (int i = 0; i < count; ++i)
            SmFreeProperty(properties[i]);
        std::free(properties);
    }

    static void deleteProperties(SmsConn, SmPointer, int count, char** names)
    {
        for (int i = 0; i < count; ++i)
            std::free(names[i]);
        std::free(names);
    }

    static void getProperties(SmsConn smsConn, SmPointer) { SmsReturnProperties(smsConn, 0, nullptr); }
};

XsmpSessionManager::XsmpSessionManager()
{
    char message[256] = {};
    // Applies to the whole process, not only to this manager's connections.
    IceSetIOErrorHandler(&ignoreIoError);
    // Has to come before listening: this registers the session protocol with the ICE library, and
    // clients could not set it up otherwise.
    if (!SmsInitialize("Toskal tests", "1.0", &Client::newClient, this, &acceptAnyHost, sizeof message,
                       message)) {
        error = QStringLiteral("SmsInitialize: %1").arg(QString::fromLocal8Bit(message));
        return;
    }
    IceListenObj* objects = nullptr;
    if (!IceListenForConnections(&listenCount, &objects, sizeof message, message) || listenCount == 0) {
        error = QStringLiteral("IceListenForConnections: %1").arg(QString::fromLocal8Bit(message));
        return;
    }
    listenObjects = objects;
    for (int i = 0; i < listenCount; ++i) {
        IceSetHostBasedAuthProc(objects[i], &acceptAnyHost);
        // The listening socket becomes readable when a program connects. The lambda keeps the
        // index, which stays valid because the array of listen objects does not change until the
        // destructor.
        auto* notifier =
            new QSocketNotifier(IceGetListenConnectionNumber(objects[i]), QSocketNotifier::Read, this);
        connect(notifier, &QSocketNotifier::activated, this, [this, i] { accept(i); });
        listeners.append(notifier);
    }
    // One text naming all the sockets, in the form SESSION_MANAGER expects. The library allocates
    // it, so it is copied and then freed.
    char* ids = IceComposeNetworkIdList(listenCount, objects);
    networkIds = QString::fromLocal8Bit(ids);
    std::free(ids);
}

XsmpSessionManager::~XsmpSessionManager()
{
    // A copy, because forget() removes from clients. Connections that registered are gone from the
    // map after this loop, so the next one sees only those that never became clients.
    for (void* client : QList<void*>(clients))
        forget(client);
    for (auto it = connections.begin(); it != connections.end(); ++it) {
        delete it.value();
        IceSetShutdownNegotiation(static_cast<IceConn>(it.key()), False);
        IceCloseConnection(static_cast<IceConn>(it.key()));
    }
    // The notifiers go first, as they watch descriptors that freeing the listen objects closes.
    qDeleteAll(listeners);
    if (listenObjects)
        IceFreeListenObjs(listenCount, static_cast<IceListenObj*>(listenObjects));
}

QProcessEnvironment XsmpSessionManager::environment(QProcessEnvironment base) const
{
    base.insert(QStringLiteral("SESSION_MANAGER"), networkIds);
    return base;
}

// Accepting only opens the stream. The handshake and the registration follow as messages, so the
// connection is watched from now on even though it is no client yet.
void XsmpSessionManager::accept(int listenIndex)
{
    IceAcceptStatus status;
    IceConn iceConn = IceAcceptConnection(static_cast<IceListenObj*>(listenObjects)[listenIndex], &status);
    if (iceConn && status == IceAcceptSuccess)
        watchConnection(iceConn);
}

void XsmpSessionManager::watchConnection(void* iceConn)
{
    auto* notifier =
        new QSocketNotifier(IceConnectionNumber(static_cast<IceConn>(iceConn)), QSocketNotifier::Read, this);
    connect(notifier, &QSocketNotifier::activated, this, [this, iceConn] { processMessages(iceConn); });
    connections.insert(iceConn, notifier);
}

void XsmpSessionManager::processMessages(void* connection)
{
    auto* iceConn = static_cast<IceConn>(connection);
    // Runs the Client callbacks. When one of them was closeConnection(), forget() has already
    // taken the notifier from the map and closed the connection, so the take() below finds
    // nothing.
    const IceProcessMessagesStatus status = IceProcessMessages(iceConn, nullptr, nullptr);
    if (status == IceProcessMessagesSuccess)
        return;
    if (QSocketNotifier* notifier = connections.take(connection)) {
        notifier->setEnabled(false);
        notifier->deleteLater();
    }
    // Closed: the library has freed the connection already.
    if (status != IceProcessMessagesIOError)
        return;
    // A client that went away without closing.
    for (void* client : QList<void*>(clients)) {
        // The session layer has to be cleaned up before the ICE connection under it is closed. The
        // client leaves the list first, so that no later message is sent to a freed object.
        if (SmsGetIceConnection(static_cast<SmsConn>(client)) == iceConn) {
            clients.removeAll(client);
            SmsCleanUp(static_cast<SmsConn>(client));
        }
    }
    // Without negotiation the close is immediate; the other side is gone and could not answer.
    IceSetShutdownNegotiation(iceConn, False);
    IceCloseConnection(iceConn);
}

// Ends one client from the manager's side: list, session object, notifier, connection, in that
// order. The ICE connection must be fetched before SmsCleanUp() frees the object that knows it.
void XsmpSessionManager::forget(void* smsConn)
{
    auto* client = static_cast<SmsConn>(smsConn);
    clients.removeAll(smsConn);
    IceConn iceConn = SmsGetIceConnection(client);
    SmsCleanUp(client);
    if (QSocketNotifier* notifier = connections.take(iceConn)) {
        notifier->setEnabled(false);
        // Not deleted directly, because this can run inside the notifier's own activated signal,
        // by way of processMessages() and closeConnection().
        notifier->deleteLater();
    }
    IceSetShutdownNegotiation(iceConn, False);
    IceCloseConnection(iceConn);
}

// Asks every client to save while the session goes on: no shutdown and no questions to the user.
// The answers arrive later through saveYourselfDone().
void XsmpSessionManager::checkpoint()
{
    for (void* client : clients)
        SmsSaveYourself(static_cast<SmsConn>(client), SmSaveBoth, False, SmInteractStyleNone, False);
}

void XsmpSessionManager::saveForShutdown()
{
    // Reset first, so that the flag tells about this shutdown and not an earlier one. Clients may
    // interact here, which gives them the chance to cancel.
    cancelled = false;
    for (void* client : clients)
        SmsSaveYourself(static_cast<SmsConn>(client), SmSaveBoth, True, SmInteractStyleAny, False);
}

// Only sends the request; the list shrinks later, as the clients close their connections.
void XsmpSessionManager::die()
{
    for (void* client : clients)
        SmsDie(static_cast<SmsConn>(client));
}

// Simulates a session manager that vanishes: no message is sent, the stream just ends. The copy is
// needed because the loop empties clients.
void XsmpSessionManager::breakConnections()
{
    for (void* client : QList<void*>(clients)) {
        auto* smsConn = static_cast<SmsConn>(client);
        IceConn iceConn = SmsGetIceConnection(smsConn);
        // Both directions at once: the client reads the end of the stream
        // and its writes fail with a broken pipe.
        ::shutdown(IceConnectionNumber(iceConn), SHUT_RDWR);
        clients.removeAll(client);
        SmsCleanUp(smsConn);
        if (QSocketNotifier* notifier = connections.take(iceConn)) {
            notifier->setEnabled(false);
            notifier->deleteLater();
        }
        IceSetShutdownNegotiation(iceConn, False);
        IceCloseConnection(iceConn);
    }
}

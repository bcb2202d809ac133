#include "sessionbuslink.h"

#include "busdisconnection.h"

#include <QDBusError>
#include <QDebug>
#include <QMetaObject>

#include <dbus/dbus.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

namespace
{

const char addressVariable[] = "DBUS_SESSION_BUS_ADDRESS";
// An address the bus library refuses at once, without trying to reach
// anything.
const char refusedAddress[] = "disabled:";

// A failed attempt is tried again after this long, twice as long after each
// further failure up to the longest; one that waits for a frozen bus goes on
// waiting.
constexpr int retryMs = 2000;
constexpr int longestRetryMs = 30000;

// Whether the first attempt has found out whether the bus answers. Shared
// with the attempt's thread, which may outlive its wait for ever.
struct FirstAnswer {
    std::mutex mutex;
    std::condition_variable changed;
    bool known = false;

    void tell()
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            known = true;
        }
        changed.notify_all();
    }
};

std::shared_ptr<FirstAnswer> firstAnswer = std::make_shared<FirstAnswer>();

// Connects with the bus's own library (which the toolkit's bus module loads
// anyway), waiting on this thread alone, says hello to the bus and closes
// again: true once the bus has answered. Never through the toolkit, whose one
// connecting thread would wait with it and hold every other connection of the
// process behind it.
bool busAnswers(const QByteArray& address, QString* problem)
{
    DBusError error;
    dbus_error_init(&error);
    // Where the environment names no bus, the library finds it as the
    // toolkit does after this, and says hello itself, within its own time
    // limit; a named bus is waited for as long as it stays frozen.
    DBusConnection* bus = address.isEmpty() ? dbus_bus_get_private(DBUS_BUS_SESSION, &error)
                                            : dbus_connection_open_private(address.constData(), &error);
    bool answered = bus != nullptr;
    if (bus) {
        // A bus that goes away must end this attempt, not the process.
        dbus_connection_set_exit_on_disconnect(bus, false);
        if (!address.isEmpty()) {
            DBusMessage* hello =
                dbus_message_new_method_call(DBUS_SERVICE_DBUS, DBUS_PATH_DBUS, DBUS_INTERFACE_DBUS, "Hello");
            DBusMessage* reply =
                hello ? dbus_connection_send_with_reply_and_block(bus, hello, DBUS_TIMEOUT_INFINITE, &error)
                      : nullptr;
            answered = reply != nullptr;
            if (reply)
                dbus_message_unref(reply);
            if (hello)
                dbus_message_unref(hello);
        }
        dbus_connection_close(bus);
        dbus_connection_unref(bus);
    }
    if (!answered)
        *problem = dbus_error_is_set(&error) ? QString::fromUtf8(error.message) : QStringLiteral("no answer");
    dbus_error_free(&error);
    return answered;
}

} // namespace

SessionBusLink* SessionBusLink::instance()
{
    // Never deleted: attempts under way report to it until the process ends.
    static SessionBusLink* const link = new SessionBusLink();
    return link;
}

SessionBusLink::SessionBusLink()
    : address(qgetenv(addressVariable))
    , nextRetryMs(retryMs)
{
    retry.setSingleShot(true);
    connect(&retry, &QTimer::timeout, this, &SessionBusLink::attempt);
}

void SessionBusLink::start()
{
    if (started)
        return;
    started = true;
    attempt();
}

void SessionBusLink::settleToolkit(int limitMs)
{
    start();
    {
        std::unique_lock<std::mutex> lock(firstAnswer->mutex);
        if (firstAnswer->changed.wait_for(lock, std::chrono::milliseconds(limitMs),
                                          [] { return firstAnswer->known; }))
            return;
    }
    qDebug().noquote() << "The session bus has not answered within" << limitMs
                       << "ms: the toolkit's own use of it (accessibility, its tray icon and menus) is off "
                          "for this run; Toskal connects to the bus once it answers";
    // The toolkit makes its one default connection now, to an address that
    // fails at once, and keeps that; the programs Toskal starts get the real
    // address again.
    const bool hadAddress = qEnvironmentVariableIsSet(addressVariable);
    qputenv(addressVariable, refusedAddress);
    QDBusConnection::sessionBus();
    if (hadAddress)
        qputenv(addressVariable, address);
    else
        qunsetenv(addressVariable);
}

void SessionBusLink::attempt()
{
    if (attemptUnderWay)
        return;
    attemptUnderWay = true;
    const QString name = QStringLiteral("toskal-session-bus-%1").arg(++attempts);
    std::thread([this, name, address = address, answer = firstAnswer] {
        QString problem;
        QDBusConnection made{QString()};
        if (busAnswers(address, &problem)) {
            made = address.isEmpty() ? QDBusConnection::connectToBus(QDBusConnection::SessionBus, name)
                                     : QDBusConnection::connectToBus(QString::fromUtf8(address), name);
            if (!made.isConnected())
                problem = made.lastError().message();
        }
        answer->tell();
        QMetaObject::invokeMethod(
            this, [this, made, problem] { onAttemptDone(made, problem); }, Qt::QueuedConnection);
    }).detach();
}

void SessionBusLink::onAttemptDone(const QDBusConnection& made, const QString& problem)
{
    attemptUnderWay = false;
    if (!made.isConnected()) {
        if (!made.name().isEmpty())
            QDBusConnection::disconnectFromBus(made.name());
        if (!failureLogged) {
            qDebug().noquote() << "No session bus:" << problem << "(looking for it again from time to time)";
            failureLogged = true;
        }
        retry.start(nextRetryMs);
        nextRetryMs = qMin(nextRetryMs * 2, longestRetryMs);
        return;
    }
    nextRetryMs = retryMs;
    current = made;
    failureLogged = false;
    qDebug().noquote() << (everConnected ? "Connected to the session bus again"
                                         : "Connected to the session bus");
    everConnected = true;
    watchConnection();
    emit connected(current);
}

void SessionBusLink::watchConnection()
{
    disconnection = new BusDisconnection(current, this);
    connect(disconnection, &BusDisconnection::Disconnected, this, &SessionBusLink::checkConnection);
    // An end that came before the subscription is not told again.
    if (!current.isConnected())
        QMetaObject::invokeMethod(this, &SessionBusLink::checkConnection, Qt::QueuedConnection);
}

void SessionBusLink::checkConnection()
{
    // Only the current connection's end counts; that of one already
    // replaced is old news.
    if (current.isConnected() || !disconnection)
        return;
    disconnection->deleteLater();
    disconnection = nullptr;
    qDebug() << "The session bus went away; Toskal connects to it again once it is back";
    const QString name = current.name();
    current = QDBusConnection(QString());
    emit lost();
    QDBusConnection::disconnectFromBus(name);
    attempt();
}

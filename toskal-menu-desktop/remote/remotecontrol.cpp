#include "remotecontrol.h"

#include "applicationadaptor.h"
#include "diagnostics.h"
#include "enginestate.h"
#include "enginecommands.h"
#include "enginestatus.h"
#include "mainwindow.h"
#include "sdkhelper.h"
#include "sessionbuslink.h"
#include "statuslistener.h"
#include "toskal1adaptor.h"

#include <QCoreApplication>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDebug>
#include <QTimer>

const QString RemoteControl::serviceName = QStringLiteral("com.toskal.Toskal");
const QString RemoteControl::objectPath = QStringLiteral("/com/toskal/Toskal");
const QString RemoteControl::interfaceName = QStringLiteral("com.toskal.Toskal1");

namespace
{

const QString notReadyError = QStringLiteral("com.toskal.Toskal1.Error.NotReady");
const QString invalidArgumentError = QStringLiteral("com.toskal.Toskal1.Error.InvalidArgument");
const QString failedError = QStringLiteral("com.toskal.Toskal1.Error.Failed");

const QString fingerInput = QStringLiteral("finger");
const QString stylusInput = QStringLiteral("stylus");

// The desktop entry's actions.
const QString openAction = QStringLiteral("open");
const QString restartEngineAction = QStringLiteral("restart-engine");
const QString saveDiagnosticsAction = QStringLiteral("save-diagnostics");

// RequestName: fail instead of waiting in the queue for the name.
constexpr uint doNotQueue = 4;
// RequestName replies with a number, and these two values mean the name is ours, newly taken or
// held before. The 4 here is a reply code and has nothing to do with the flag of the same value
// above.
constexpr uint primaryOwner = 1;
constexpr uint alreadyOwner = 4;

} // namespace

RemoteControl::RemoteControl(MainWindow* controller, SdkHelper* engine)
    : QObject(controller)
    , controller(controller)
    , engine(engine)
{
    new Toskal1Adaptor(this);
    new ApplicationAdaptor(this);

    connect(controller, &MainWindow::statusShown, this, &RemoteControl::onStatusShown);
    connect(engine, &SdkHelper::failureChanged, this, &RemoteControl::updateProperties);
    connect(engine, &SdkHelper::engineStateChanged, this, &RemoteControl::updateProperties);
    // The engine's state as the window shows it; its changes reach the bus
    // as they happen, the user's own input choice included.
    EngineState* state = controller->engineState();
    for (auto changed :
         {&EngineState::statusChanged, &EngineState::statusTextChanged, &EngineState::readyChanged,
          &EngineState::touchChanged, &EngineState::engineRunningChanged})
        connect(state, changed, this, &RemoteControl::updateProperties);
    published = properties();
}

void RemoteControl::publish(SessionBusLink* link)
{
    connect(link, &SessionBusLink::connected, this, &RemoteControl::onBusConnected);
    connect(link, &SessionBusLink::lost, this, &RemoteControl::onBusLost);
    if (link->isConnected())
        onBusConnected(link->connection());
    link->start();
}

void RemoteControl::onBusLost()
{
    bus = QDBusConnection(QString());
    qDebug().noquote() << "The session bus went away: Toskal is not reachable as" << serviceName
                       << "until it is back";
}

void RemoteControl::onBusConnected(const QDBusConnection& connection)
{
    bus = connection;
    if (!bus.registerObject(objectPath, this, QDBusConnection::ExportAdaptors)) {
        qDebug().noquote() << "Could not put the object" << objectPath
                           << "on the session bus:" << bus.lastError().message();
        return;
    }
    QDBusMessage request = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("RequestName"));
    request << serviceName << doNotQueue;
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(request), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, &RemoteControl::onNameRequested);
}

void RemoteControl::onNameRequested()
{
    auto* watcher = qobject_cast<QDBusPendingCallWatcher*>(sender());
    if (!watcher)
        return;
    // The watcher is still emitting finished() at this point, so it is deleted later from the
    // event loop and not directly. The reply below shares the finished call and stays readable.
    watcher->deleteLater();
    const QDBusPendingReply<uint> reply = *watcher;
    if (reply.isError()) {
        qDebug().noquote() << "Could not take the name" << serviceName
                           << "on the session bus:" << reply.error().message();
    } else if (reply.value() == primaryOwner || reply.value() == alreadyOwner) {
        qDebug().noquote() << "Reachable on the session bus as" << serviceName;
    } else {
        qDebug().noquote() << "Another program holds the name" << serviceName
                           << "on the session bus: Toskal is not reachable there";
    }
}

// Properties

int RemoteControl::status() const
{
    return controller->engineState()->status();
}

QString RemoteControl::statusText() const
{
    // The window's text is styled; its one tag is the line break.
    QString text = controller->engineState()->statusText();
    text.replace(QLatin1String("<br>"), QLatin1String("\n"));
    return text;
}

bool RemoteControl::isReady() const
{
    // The window's buttons, and the command channel, which would otherwise
    // hold a command back until the engine can take it.
    return controller->engineState()->isReady() && engine->isEngineRunning() &&
           EngineStatus::canTakeCommands(StatusListener::instance()->currentStatus());
}

bool RemoteControl::isEngineRunning() const
{
    return engine->isEngineRunning();
}

QString RemoteControl::input() const
{
    return controller->engineState()->isTouch() ? fingerInput : stylusInput;
}

QVariantMap RemoteControl::properties() const
{
    // The keys have to equal the property names declared in the header, because clients match
    // PropertiesChanged entries by them.
    return {{QStringLiteral("Status"), status()},
            {QStringLiteral("StatusText"), statusText()},
            {QStringLiteral("Ready"), isReady()},
            {QStringLiteral("EngineRunning"), isEngineRunning()},
            {QStringLiteral("Input"), input()}};
}

void RemoteControl::updateProperties()
{
    // Several notify signals may arrive for one change, and comparing with the last values keeps
    // that cheap: when only readiness flips, the first call sends {Ready: true} and the next finds
    // no difference and sends nothing.
    const QVariantMap now = properties();
    QVariantMap changed;
    for (auto it = now.cbegin(); it != now.cend(); ++it) {
        if (published.value(it.key()) != it.value())
            changed.insert(it.key(), it.value());
    }
    // Stored even when nothing can be sent, so changes made before the bus is connected are not
    // announced afterwards.
    published = now;
    if (changed.isEmpty() || !bus.isConnected())
        return;
    // Qt D-Bus does not emit PropertiesChanged for exported properties by itself, so the signal is
    // put together here. The empty list at its end is for properties named without a value; here
    // the new values are always included.
    QDBusMessage signal = QDBusMessage::createSignal(
        objectPath, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("PropertiesChanged"));
    signal << interfaceName << changed << QStringList();
    bus.send(signal);
}

void RemoteControl::onStatusShown(int id)
{
    // The properties first: a listener that reads them on the signal finds
    // them current.
    updateProperties();
    emit StatusChanged(id, statusText());
}

// Methods of com.toskal.Toskal1

void RemoteControl::refuse(const QString& errorName, const QString& sentence)
{
    // After an error reply Qt D-Bus ignores the slot's return value, so callers may return
    // anything once they have refused. A call from inside the program gets no reply, only the log
    // line.
    if (calledFromDBus())
        sendErrorReply(errorName, sentence);
    qDebug().noquote() << "Refused on the session bus:" << sentence;
}

bool RemoteControl::requireReady()
{
    if (isReady())
        return true;
    const QString why = !isEngineRunning() ? QStringLiteral("it is not running.")
                        : controller->engineState()->isLoading() && status() != EngineStatus::StartingUp
                            ? QStringLiteral("it is busy with a command.")
                            : statusText().simplified();
    refuse(notReadyError, QStringLiteral("The engine cannot take commands now: %1").arg(why));
    return false;
}

bool RemoteControl::requireNoneOnItsWay(const QString& method)
{
    // A method's commands wait for each other: which of two went out last
    // would be left to chance (the input's two choices).
    for (const EngineCommand::Entry* command : EngineCommand::forBusMethod(method)) {
        if (engine->isCommandOnItsWay(command->action)) {
            refuse(notReadyError,
                   QStringLiteral("The engine cannot take commands now: it is busy with a command."));
            return false;
        }
    }
    return true;
}

const EngineCommand::Entry* RemoteControl::commandForCall(const QString& method, const QString& argument)
{
    const EngineCommand::Entry* command = EngineCommand::forBusCall(method, argument);
    if (!command) {
        QStringList choices;
        for (const EngineCommand::Entry* other : EngineCommand::forBusMethod(method))
            choices << QStringLiteral("\"%1\"").arg(other->busArgument);
        refuse(invalidArgumentError, QStringLiteral("%1 takes %2, not \"%3\".")
                                         .arg(method, choices.join(QStringLiteral(" or ")), argument));
        return nullptr;
    }
    if (!requireReady() || !requireNoneOnItsWay(method))
        return nullptr;
    return command;
}

void RemoteControl::Calibrate()
{
    const EngineCommand::Entry* command = commandForCall(QStringLiteral("Calibrate"));
    if (!command)
        return;
    qDebug() << "Touch calibration asked for on the session bus";
    controller->runCommand(command->action);
}

void RemoteControl::Reset()
{
    const EngineCommand::Entry* command = commandForCall(QStringLiteral("Reset"));
    if (!command)
        return;
    qDebug() << "Calibration reset asked for on the session bus";
    controller->runCommand(command->action);
}

void RemoteControl::SetInput(const QString& mode)
{
    const EngineCommand::Entry* command = commandForCall(QStringLiteral("SetInput"), mode);
    if (!command)
        return;
    qDebug().noquote() << "Input" << mode << "asked for on the session bus";
    // What the scene's input choice does.
    controller->engineState()->setTouch(command->action == EngineCommand::FingerInput);
    controller->runCommand(command->action);
}

void RemoteControl::RestartEngine()
{
    // The reverse of requireReady(): NotReady is the answer here when the engine does run.
    if (engine->isEngineRunning()) {
        refuse(notReadyError, QStringLiteral("The engine is running; it is started again only once it has "
                                             "been given up or could not be started."));
        return;
    }
    qDebug() << "Engine restart asked for on the session bus";
    controller->restartEngine();
}

QString RemoteControl::SaveDiagnostics(const QString& path)
{
    // Like the menu's save once its dialog has asked: a file at the name is
    // replaced (toskalctl asks for --force before it calls).
    const auto existing = AtomicFileWriter::Existing::Replace;
    // checkTarget() gives back the reason for a refusal, and an empty string means the path is
    // accepted.
    const QString refused = Diagnostics::checkTarget(path, existing);
    if (!refused.isEmpty()) {
        refuse(invalidArgumentError,
               QCoreApplication::translate("MainWindow", "Diagnostics not saved: %1").arg(refused));
        return QString();
    }
    // Answered once written, on the user interface thread: the bus and the
    // window go on meanwhile.
    const bool overBus = calledFromDBus();
    // Has to be set before the slot returns, or Qt D-Bus would send the return value as the answer
    // before anything is written.
    if (overBus)
        setDelayedReply(true);
    // message() is valid only during the call, so the callback gets its own copy, along with the
    // connection. It captures no pointer to this object.
    const QDBusMessage call = overBus ? message() : QDBusMessage();
    QDBusConnection connection = bus;
    controller->saveDiagnosticsTo(
        path, existing, [connection, call, path, overBus](const QString& problem) mutable {
            if (!overBus)
                return;
            connection.send(
                problem.isEmpty()
                    ? call.createReply(path)
                    : call.createErrorReply(
                          failedError, QCoreApplication::translate("MainWindow", "Diagnostics not saved: %1")
                                           .arg(problem)));
        });
    // Over the bus this value is dropped, as the reply is delayed. A caller inside the program
    // gets the path at once, before the outcome of the write is known.
    return overBus ? QString() : path;
}

void RemoteControl::ShowWindow()
{
    controller->showWindow();
}

void RemoteControl::Quit()
{
    qDebug() << "Quit asked for on the session bus";
    if (calledFromDBus()) {
        // The answer goes out before the event loop ends.
        setDelayedReply(true);
        bus.send(message().createReply());
    }
    QTimer::singleShot(0, controller, &MainWindow::exitApp);
}

// Methods of org.freedesktop.Application

namespace
{

// What the desktop's launcher handed over in the call's platform data.
platform::LaunchActivation activationIn(const QVariantMap& platformData)
{
    platform::LaunchActivation activation;
    activation.activationToken = platformData.value(QStringLiteral("activation-token")).toString();
    activation.startupId = platformData.value(QStringLiteral("desktop-startup-id")).toString();
    return activation;
}

} // namespace

void RemoteControl::Activate(const QVariantMap& platformData)
{
    controller->showWindowFor(activationIn(platformData));
}

void RemoteControl::Open(const QStringList&, const QVariantMap&)
{
    refuse(QStringLiteral("org.freedesktop.DBus.Error.NotSupported"),
           QStringLiteral("Toskal opens no files."));
}

void RemoteControl::ActivateAction(const QString& actionName, const QVariantList&,
                                   const QVariantMap& platformData)
{
    if (actionName == openAction) {
        controller->showWindowFor(activationIn(platformData));
    } else if (actionName == restartEngineAction) {
        controller->showWindowFor(activationIn(platformData));
        if (engine->isEngineRunning())
            qDebug() << "Restart Engine from the desktop: the engine runs, nothing to do";
        else
            controller->restartEngine();
    } else if (actionName == saveDiagnosticsAction) {
        controller->showWindowFor(activationIn(platformData));
        // The dialog waits for the user; the desktop's call does not.
        QTimer::singleShot(0, controller, &MainWindow::saveDiagnostics);
    } else {
        refuse(QStringLiteral("org.freedesktop.DBus.Error.InvalidArgs"),
               QStringLiteral("Toskal has no action \"%1\".").arg(actionName));
    }
}

#ifndef REMOTECONTROL_H
#define REMOTECONTROL_H

#include <QDBusConnection>
#include <QDBusContext>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

namespace EngineCommand
{
struct Entry;
}
class MainWindow;
class SdkHelper;
class SessionBusLink;

// The running instance on the session bus, for scripts, assistive tools and
// the desktop: the interface com.toskal.Toskal1 (dbus/com.toskal.Toskal1.xml)
// and org.freedesktop.Application, both on /com/toskal/Toskal under the name
// com.toskal.Toskal. The adaptors generated from the two descriptions call
// the slots and read the properties below by their bus names.
//
// Every method answers at once or through a delayed reply: none waits for
// the engine on the user interface thread. A command the engine cannot take
// now, or one whose kind is still on its way to the engine, is refused,
// never queued.
class RemoteControl : public QObject, protected QDBusContext
{
    Q_OBJECT
    Q_PROPERTY(int Status READ status)
    Q_PROPERTY(QString StatusText READ statusText)
    Q_PROPERTY(bool Ready READ isReady)
    Q_PROPERTY(bool EngineRunning READ isEngineRunning)
    Q_PROPERTY(QString Input READ input)

public:
    static const QString serviceName;
    static const QString objectPath;
    static const QString interfaceName;

    // Lives as long as the controller, its parent.
    RemoteControl(MainWindow* controller, SdkHelper* engine);

    // Exports the object on the link's bus and asks for the name, without
    // waiting for the answer, and again on every new connection after the
    // bus came back. Where there is no bus, or another program holds the
    // name, the instance goes on without the interface and says so in the
    // log.
    void publish(SessionBusLink* link);

    int status() const;
    QString statusText() const;
    bool isReady() const;
    bool isEngineRunning() const;
    QString input() const;

public slots:
    // com.toskal.Toskal1
    void Calibrate();
    void Reset();
    void SetInput(const QString& mode);
    void RestartEngine();
    QString SaveDiagnostics(const QString& path);
    void ShowWindow();
    void Quit();

    // org.freedesktop.Application
    void Activate(const QVariantMap& platformData);
    void Open(const QStringList& uris, const QVariantMap& platformData);
    void ActivateAction(const QString& actionName, const QVariantList& parameter,
                        const QVariantMap& platformData);

signals:
    void StatusChanged(int code, const QString& text);

private slots:
    void onStatusShown(int id);
    // Sends PropertiesChanged for what changed since the last call.
    void updateProperties();
    void onNameRequested();
    void onBusConnected(const QDBusConnection& connection);
    void onBusLost();

private:
    // Refuses the current call with NotReady unless the engine takes
    // commands now; true when it does.
    bool requireReady();
    // Refuses the current call with NotReady while a command of the bus
    // method is on its way; true when none is.
    bool requireNoneOnItsWay(const QString& method);
    // The engine command a call of a method gives (enginecommands.h), once
    // the engine can take it; null, and the call refused, otherwise.
    const EngineCommand::Entry* commandForCall(const QString& method, const QString& argument = QString());
    void refuse(const QString& errorName, const QString& sentence);
    QVariantMap properties() const;

    MainWindow* controller;
    SdkHelper* engine;
    QDBusConnection bus{QString()};
    QVariantMap published;
};

#endif // REMOTECONTROL_H

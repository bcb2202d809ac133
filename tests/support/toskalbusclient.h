#ifndef TOSKALBUSCLIENT_H
#define TOSKALBUSCLIENT_H

#include <QDBusConnection>
#include <QDBusMessage>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

// The running application's bus interface as its users see it, on a test's
// private bus: calls, its properties, and the status signals and property
// changes it has sent since the client was made.
class ToskalBusClient : public QObject
{
    Q_OBJECT
public:
    static const QString service;
    static const QString path;
    static const QString interfaceName;

    explicit ToskalBusClient(QDBusConnection bus);

    QDBusMessage call(const QString& method, const QVariantList& arguments = {}, int timeoutMs = 60000);
    QDBusMessage callInterface(const QString& interface, const QString& method,
                               const QVariantList& arguments = {}, int timeoutMs = 60000);
    QVariantMap properties();
    QVariant property(const QString& name) { return properties().value(name); }
    // The process that owns the name now, or 0.
    uint ownerPid();

    // Received since made, in order.
    QList<QPair<int, QString>> statuses;
    QList<QVariantMap> propertyChanges;
    // Whether some property change set name to value.
    bool sawChange(const QString& name, const QVariant& value) const;

private slots:
    void onStatusChanged(int code, const QString& text);
    void onPropertiesChanged(const QString& interfaceName, const QVariantMap& changed, const QStringList&);

private:
    QDBusConnection bus;
};

#endif // TOSKALBUSCLIENT_H

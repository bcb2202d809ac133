#ifndef STATUSWATCH_H
#define STATUSWATCH_H

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>

// Follows the running Toskal's status on the bus and prints one line for its
// current status and one for every status it shows from then on, as text or
// as JSON objects. Ends the program with 3 when Toskal ends.
class StatusWatch : public QObject
{
    Q_OBJECT
public:
    StatusWatch(QDBusConnection bus, bool json);

    // Subscribes, then prints the current status; false (with the reason on
    // standard error) when Toskal cannot be asked.
    bool start(int* exitCode);

private slots:
    void onStatusChanged(int code, const QString& text);
    void onPropertiesChanged(const QString& interfaceName, const QVariantMap& changed,
                             const QStringList& invalidated);
    void onToskalEnded();

private:
    void print() const;

    QDBusConnection bus;
    bool json;
    QVariantMap properties;
};

#endif // STATUSWATCH_H

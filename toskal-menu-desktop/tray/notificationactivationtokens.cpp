#include "notificationactivationtokens.h"

#include <utility>

NotificationActivationTokens::NotificationActivationTokens(const QDBusConnection& bus, QObject* parent)
    : QDBusAbstractInterface(QStringLiteral("org.freedesktop.Notifications"),
                             QStringLiteral("/org/freedesktop/Notifications"),
                             "org.freedesktop.Notifications", bus, parent)
{
    // Connecting to the interface's own signal subscribes to the service's.
    connect(this, &NotificationActivationTokens::ActivationToken, this,
            [this](uint id, const QString& token) {
                lastId = id;
                lastToken = token;
            });
}

QString NotificationActivationTokens::take(uint id)
{
    if (id != lastId)
        return QString();
    lastId = 0;
    return std::exchange(lastToken, QString());
}

/*
 * Holds the latest activation token with its notification id until take() asks for that id; each
 * new signal overwrites both.
 */
#include "notificationactivationtokens.h"

#include "notificationsinterface.h"

#include <utility>

NotificationActivationTokens::NotificationActivationTokens(OrgFreedesktopNotificationsInterface* service,
                                                           QObject* parent)
    : QObject(parent)
{
    connect(service, &OrgFreedesktopNotificationsInterface::ActivationToken, this,
            [this](uint id, const QString& token) {
                lastId = id;
                lastToken = token;
            });
}

QString NotificationActivationTokens::take(uint id)
{
    if (id != lastId)
        return QString();
    // Id and token are cleared together, so a second take() gets an empty string.
    lastId = 0;
    return std::exchange(lastToken, QString());
}

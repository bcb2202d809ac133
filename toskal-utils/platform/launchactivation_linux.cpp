#include "launchactivation.h"

namespace platform
{

LaunchActivation LaunchActivation::fromEnvironment()
{
    LaunchActivation activation;
    activation.activationToken = qEnvironmentVariable("XDG_ACTIVATION_TOKEN");
    activation.startupId = qEnvironmentVariable("DESKTOP_STARTUP_ID");
    return activation;
}

quint32 LaunchActivation::startupTime(const QString& startupId)
{
    const int at = startupId.lastIndexOf(QLatin1String("_TIME"));
    if (at < 0)
        return 0;
    bool ok = false;
    const quint32 time = startupId.midRef(at + 5).toUInt(&ok);
    return ok ? time : 0;
}

} // namespace platform

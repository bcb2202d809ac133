#include "filedialogchoice.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace FileDialogChoice
{

namespace
{

// The toolkit picks the Plasma theme in a Plasma session, or where it is
// asked for by name.
bool plasmaThemeInUse()
{
    const QString asked = qEnvironmentVariable("QT_QPA_PLATFORMTHEME").toLower();
    if (!asked.isEmpty())
        return asked == QLatin1String("kde");
    return qEnvironmentVariable("XDG_CURRENT_DESKTOP")
               .toUpper()
               .split(QLatin1Char(':'))
               .contains(QLatin1String("KDE")) ||
           qEnvironmentVariable("KDE_FULL_SESSION") == QLatin1String("true");
}

// The plug-in of the "file" protocol: "kio_file.so" since the frameworks
// renamed their protocol plug-ins (Debian 12's kio 5.103 installs
// kf5/kio/kio_file.so), "file.so" before.
bool fileProtocolReachable()
{
    const QStringList names{QStringLiteral("kio_file.so"), QStringLiteral("file.so")};
    for (const QString& folder : QCoreApplication::libraryPaths()) {
        const QDir workers(folder + QStringLiteral("/kf5/kio"));
        if (!workers.entryList(names, QDir::Files).isEmpty())
            return true;
    }
    return false;
}

} // namespace

QFileDialog::Options options()
{
    if (plasmaThemeInUse() && !fileProtocolReachable())
        return QFileDialog::DontUseNativeDialog;
    return {};
}

} // namespace FileDialogChoice

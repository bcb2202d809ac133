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

bool fileProtocolReachable()
{
    for (const QString& folder : QCoreApplication::libraryPaths()) {
        const QDir workers(folder + QStringLiteral("/kf5/kio"));
        if (!workers.entryList({QStringLiteral("file.so")}, QDir::Files).isEmpty())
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

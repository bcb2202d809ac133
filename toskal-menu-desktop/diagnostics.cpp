/*
 * Gathers log files, settings files, a folder listing and descriptions of the system and the
 * supervisor into in-memory members, and writes them as one archive. currentState() copies what
 * the listener and the supervisor report into a plain value; save() first has checkTarget() judge
 * the path, then hands that value to collect() and puts the members under one folder name. A file
 * that cannot be read does not stop the collecting: its name goes into a list that ends up in
 * system.txt. A refused target path comes back as text with the reason.
 */
#include "diagnostics.h"

#include "filehelper.h"
#include "globalsettings.h"
#include "logfile.h"
#include "messagehandler.h"
#include "platform/autostart.h"
#include "sdkhelper.h"
#include "statuslistener.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QRegularExpression>
#include <QScreen>
#include <QStandardPaths>
#include <QSysInfo>

#include <algorithm>
#include <optional>

namespace
{

// The working directory's list stops here; a folder this full is itself the
// finding.
constexpr int maximumListedFiles = 5000;

// Gives nullopt only when the file cannot be opened; an empty file still becomes a member.
std::optional<DiagnosticsArchive::Member> fileMember(const QString& name, const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return DiagnosticsArchive::Member{name, file.readAll(), QFileInfo(path).lastModified()};
}

QString workingDirectoryList()
{
    const QString folder = FileHelper::workingDirectory();
    QStringList lines{QStringLiteral("# %1").arg(folder),
                      QStringLiteral("# size in bytes, last modified, path")};
    // Hidden and System bring in dot files and broken links. Links to folders are listed but not
    // entered, as FollowSymlinks is not set, so a link cycle cannot make the walk endless.
    QDirIterator entries(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                         QDirIterator::Subdirectories);
    QStringList found;
    while (entries.hasNext() && found.size() < maximumListedFiles) {
        entries.next();
        const QFileInfo info = entries.fileInfo();
        // The link test comes first because isDir() follows links: a link to a folder shows its
        // target, not a slash.
        const QString kind = info.isSymLink() ? QStringLiteral(" -> ") + info.symLinkTarget()
                             : info.isDir()   ? QStringLiteral("/")
                                              : QString();
        found.append(QStringLiteral("%1 %2 %3%4")
                         .arg(info.isDir() ? QStringLiteral("-") : QString::number(info.size()),
                              info.lastModified().toString(Qt::ISODate),
                              QDir(folder).relativeFilePath(info.filePath()), kind));
    }
    // Whole lines are compared, and they start with the size as text: folders, with their dash,
    // come before files, and 1024 comes before 9.
    found.sort();
    // Entries still left mean the limit ended the loop; exactly 5000 entries give no note. It is
    // added after the sort so that it stays behind the entries.
    if (entries.hasNext())
        found.append(QStringLiteral("(list ends after %1 entries)").arg(maximumListedFiles));
    if (!QFileInfo(folder).isDir())
        found.append(QStringLiteral("(the folder does not exist)"));
    return (lines + found).join(QLatin1Char('\n')) + QLatin1Char('\n');
}

std::optional<QString> loginItemFile()
{
    const QString path = platform::Autostart::ofUser().entryPath();
    if (!QFileInfo(path).isFile())
        return std::nullopt;
    return path;
}

QString supervisorText(const Diagnostics::SupervisorState& state)
{
    if (!state.known)
        return QStringLiteral("No running Toskal: the supervisor's state is not known.\n");
    // The flags are ranked: running hides the other two, and given up hides could not be started
    // when both are set.
    const QString engine = state.engineRunning   ? QStringLiteral("running")
                           : state.givenUp       ? QStringLiteral("given up")
                           : state.couldNotStart ? QStringLiteral("could not be started")
                                                 : QStringLiteral("not running");
    QStringList lines{
        QStringLiteral("Engine: %1").arg(engine),
        QStringLiteral("Restart count: %1").arg(state.restartCount),
        QStringLiteral("Last status shown: %1").arg(state.shownStatus),
        QStringLiteral("Last status read: %1").arg(state.listenerStatus),
        QStringLiteral("Last action: %1").arg(state.lastAction),
    };
    if (!state.failure.isEmpty())
        lines.append(QStringLiteral("Failure: %1").arg(state.failure));
    return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

QString firstLineOf(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("unknown");
    // readLine() keeps the line end, which trimmed() removes; an empty file gives an empty string,
    // not unknown.
    return QString::fromUtf8(file.readLine()).trimmed();
}

QString systemText(const QStringList& absent)
{
    QStringList lines{
        QStringLiteral("Application: %1 %2")
            .arg(QCoreApplication::applicationName(), QCoreApplication::applicationVersion()),
        QStringLiteral("Qt: %1 (built with %2)")
            .arg(QString::fromLatin1(qVersion()), QStringLiteral(QT_VERSION_STR)),
        QStringLiteral("System: %1, Debian %2, kernel %3 %4")
            .arg(QSysInfo::prettyProductName(), firstLineOf(QStringLiteral("/etc/debian_version")),
                 QSysInfo::kernelType(), QSysInfo::kernelVersion()),
        QStringLiteral("Desktop: %1").arg(qEnvironmentVariable("XDG_CURRENT_DESKTOP")),
        QStringLiteral("Session type: %1").arg(qEnvironmentVariable("XDG_SESSION_TYPE")),
    };
    // Only a QGuiApplication has a platform name and screens; under a plain QCoreApplication, or
    // with no application object, the cast gives null.
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        lines.append(QStringLiteral("Platform plug-in: %1").arg(QGuiApplication::platformName()));
        for (QScreen* screen : QGuiApplication::screens()) {
            const QRect geometry = screen->geometry();
            // Geometry is in device-independent pixels: a panel 3840 pixels wide at scale 2 shows
            // as 1920.
            lines.append(QStringLiteral("Screen %1: %2x%3+%4+%5, scale %6, %7 dpi")
                             .arg(screen->name())
                             .arg(geometry.width())
                             .arg(geometry.height())
                             .arg(geometry.x())
                             .arg(geometry.y())
                             .arg(screen->devicePixelRatio())
                             .arg(screen->logicalDotsPerInch()));
        }
    } else {
        lines.append(QStringLiteral("Platform plug-in and screens: not known without a running Toskal"));
    }
    if (!absent.isEmpty())
        lines.append(QStringLiteral("Not present: %1").arg(absent.join(QStringLiteral(", "))));
    return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

QStringList logFiles()
{
    // Oldest first, as they were written.
    const QDir folder(LogFile::defaultFolder());
    // Toskal.log has no second capture and counts as 0, Toskal.log.3 counts as 3, and
    // Toskal.log.gz does not match.
    const QRegularExpression pattern(QStringLiteral("^Toskal\\.log(\\.(\\d+))?$"));
    QList<QPair<int, QString>> numbered;
    for (const QString& name : folder.entryList(QDir::Files)) {
        const QRegularExpressionMatch match = pattern.match(name);
        if (match.hasMatch())
            numbered.append(qMakePair(match.captured(2).isEmpty() ? 0 : match.captured(2).toInt(), name));
    }
    // The highest number comes first and the bare Toskal.log last. Numbers are compared, not
    // names, so .10 stands before .9.
    std::sort(numbered.begin(), numbered.end(),
              [](const auto& a, const auto& b) { return a.first > b.first; });
    QStringList files;
    for (const auto& entry : numbered)
        files.append(folder.filePath(entry.second));
    return files;
}

} // namespace

Diagnostics::SupervisorState Diagnostics::currentState(int shownStatus)
{
    SupervisorState state;
    // Set even if the listener or the supervisor is missing; their fields then keep the values a
    // new state starts with.
    state.known = true;
    state.shownStatus = shownStatus;
    if (StatusListener* listener = StatusListener::instance())
        state.listenerStatus = listener->currentStatus();
    if (SdkHelper* supervisor = SdkHelper::instance(nullptr)) {
        state.restartCount = supervisor->currentRestartCount();
        state.lastAction = supervisor->currentLastAction();
        state.engineRunning = supervisor->isEngineRunning();
        state.givenUp = supervisor->isGivenUp();
        state.couldNotStart = supervisor->couldNotStart();
        state.failure = supervisor->failureText();
        state.engineOutput = supervisor->engineOutput().lines();
    }
    return state;
}

QList<DiagnosticsArchive::Member> Diagnostics::collect(const SupervisorState& state)
{
    // Done before the log files are read below, so that lines the log still holds can reach the
    // archive.
    if (LogFile* file = currentLogFile())
        file->flush();

    QList<DiagnosticsArchive::Member> members;
    QStringList absent;
    auto addFile = [&](const QString& name, const QString& path) {
        if (std::optional<DiagnosticsArchive::Member> member = fileMember(name, path))
            members.append(*member);
        else
            absent.append(name);
    };

    const QStringList logs = logFiles();
    for (const QString& path : logs)
        addFile(QStringLiteral("logs/") + QFileInfo(path).fileName(), path);
    if (logs.isEmpty())
        absent.append(QStringLiteral("logs/") + QLatin1String(LogFile::baseName));

    const QString output =
        state.known
            ? (state.engineOutput.isEmpty() ? QStringLiteral("(the engine printed nothing)\n")
                                            : state.engineOutput.join(QLatin1Char('\n')) + QLatin1Char('\n'))
            : QStringLiteral("(no running Toskal: the engine's last lines are not known)\n");
    members.append({QStringLiteral("engine-output.txt"), output.toUtf8(), QDateTime::currentDateTime()});

    GS* settings = GS::instance();
    addFile(QStringLiteral("config/toskal.conf"),
            QCoreApplication::applicationDirPath() + QStringLiteral("/config/toskal.conf"));
    addFile(QStringLiteral("user.ini"), QString::fromStdString(settings->userIniPath));
    addFile(QStringLiteral("pensettings.ini"), QString::fromStdString(settings->penSettingsPath));
    members.append({QStringLiteral("working-directory.txt"), workingDirectoryList().toUtf8(),
                    QDateTime::currentDateTime()});
    if (const std::optional<QString> item = loginItemFile())
        addFile(QStringLiteral("login-item.desktop"), *item);
    else
        absent.append(QStringLiteral("login-item.desktop"));
    members.append(
        {QStringLiteral("supervisor.txt"), supervisorText(state).toUtf8(), QDateTime::currentDateTime()});
    // Must stay behind the other members: systemText() prints absent, which is complete only after
    // the addFile() calls and the login item above.
    members.append({QStringLiteral("system.txt"), systemText(absent).toUtf8(), QDateTime::currentDateTime()});
    return members;
}

QString Diagnostics::save(const QString& path, const SupervisorState& state)
{
    // Checked before collect(), so a refused path costs no reading of files and nothing is
    // written.
    const QString refused = checkTarget(path);
    if (!refused.isEmpty())
        return refused;
    QList<DiagnosticsArchive::Member> members = collect(state);
    // Unpacked, the archive makes one folder named like itself.
    QString folder = QFileInfo(path).fileName();
    // For report.tar.gz the folder is report, and a member becomes report/system.txt. A name with
    // neither ending is kept whole.
    for (const QString& suffix : {QStringLiteral(".tar.gz"), QStringLiteral(".tgz")}) {
        if (folder.endsWith(suffix))
            folder.chop(suffix.size());
    }
    for (DiagnosticsArchive::Member& member : members)
        member.name = folder + QLatin1Char('/') + member.name;
    return DiagnosticsArchive::write(path, members);
}

// Gives the reason a path is refused, or an empty string when it passes; the tests run in order
// and the first that fails decides.
QString Diagnostics::checkTarget(const QString& path)
{
    if (path.isEmpty() || !QDir::isAbsolutePath(path))
        return QStringLiteral("the path %1 is not absolute").arg(path);
    // Newlines and tabs fall in this category; the message does not repeat the path, which would
    // carry them along.
    for (const QChar character : path) {
        if (character.category() == QChar::Other_Control)
            return QStringLiteral("the path holds a control character");
    }
    // Refuses .. parts, doubled slashes and a trailing slash: /tmp/a/../b.tgz cleans to /tmp/b.tgz
    // and so differs.
    if (QDir::cleanPath(path) != path)
        return QStringLiteral("the path %1 is not in its plain form (%2)").arg(path, QDir::cleanPath(path));
    const QFileInfo target(path);
    // Needs a test of its own: exists() and isFile() follow links, so a link to a file, or one
    // whose target is gone, would pass the next test.
    if (target.isSymLink())
        return QStringLiteral("%1 is a symbolic link").arg(path);
    if (target.exists() && !target.isFile())
        return QStringLiteral("%1 exists and is not a file").arg(path);
    if (!QFileInfo(target.absolutePath()).isDir())
        return QStringLiteral("the folder %1 does not exist").arg(target.absolutePath());
    return QString();
}

QString Diagnostics::defaultPath()
{
    QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (documents.isEmpty())
        documents = QDir::homePath();
    // The time goes down to the second, largest unit first, so the names sort by age; two calls
    // within one second give the same name.
    return documents + QStringLiteral("/Toskal-diagnostics-") +
           QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd-HHmmss")) +
           QStringLiteral(".tar.gz");
}

#include "diagnostics.h"

#include "boundedlinereader.h"
#include "filehelper.h"
#include "globalsettings.h"
#include "logfile.h"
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

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <optional>

namespace
{

// The working directory's list stops here; a folder this full is itself the
// finding.
constexpr int maximumListedFiles = 5000;

// A log file or the login item: written by this program, yet read within a
// bound all the same.
constexpr qint64 maximumOwnFileBytes = 8 * 1024 * 1024;

// How a file that others may write is read: as a regular file only (a pipe,
// a device or a link to one is not read at all, and opening never waits for
// a writer), and within fixed bounds.
struct Bounds {
    // Above 0, this selects reading by lines, with lineLength as the bound and bytes ignored; at 0
    // only bytes counts.
    int lines = 0; // 0: bytes only
    int lineLength = 0;
    qint64 bytes = 0;
};

// The file's member, or why there is none.
std::optional<DiagnosticsArchive::Member> fileMember(const QString& name, const QString& path,
                                                     const Bounds& bounds, QString* absentBecause)
{
    // O_NONBLOCK keeps the open from waiting on a pipe without a writer, and O_NOCTTY keeps a
    // terminal from becoming the controlling one. Links are followed, so a link to a regular file
    // is read like the file itself.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    // No reason is set here, so the caller lists the bare name as not present.
    if (fd < 0)
        return std::nullopt;
    struct stat info {
    };
    QFile file;
    // The type is checked on the open descriptor, not on the path, so the file checked is the file
    // read even if the name is replaced in between. Until QFile has taken the descriptor over it
    // must be closed by hand; after that AutoCloseHandle closes it.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) ||
        !file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        *absentBecause = QStringLiteral("not a regular file");
        return std::nullopt;
    }
    QByteArray data;
    if (bounds.lines > 0) {
        BoundedLineReader reader(&file, bounds.lines, bounds.lineLength);
        QByteArray line;
        while (reader.readLine(&line))
            data += line + '\n';
    } else {
        // Reads from the start, so a file longer than the bound keeps its beginning: with
        // maximumOwnFileBytes, the first 8388608 bytes.
        data = file.read(bounds.bytes);
    }
    return DiagnosticsArchive::Member{name, data, QFileInfo(path).lastModified()};
}

QString workingDirectoryList()
{
    const QString folder = FileHelper::workingDirectory();
    QStringList lines{QStringLiteral("# %1").arg(folder),
                      QStringLiteral("# size in bytes, last modified, path")};
    // Without FollowSymlinks a linked directory is listed but not entered, so links that form a
    // loop can't make the walk endless. System brings in broken links, pipes and the like.
    QDirIterator entries(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                         QDirIterator::Subdirectories);
    QStringList found;
    while (entries.hasNext() && found.size() < maximumListedFiles) {
        entries.next();
        const QFileInfo info = entries.fileInfo();
        // The link test comes first because isDir follows links: a link to a directory is to show
        // its target, not a slash.
        const QString kind = info.isSymLink() ? QStringLiteral(" -> ") + info.symLinkTarget()
                             : info.isDir()   ? QStringLiteral("/")
                                              : QString();
        // The arguments go in with one arg call, which replaces the markers in a single pass. With
        // chained calls, a file name holding "%1" would itself be filled in.
        found.append(QStringLiteral("%1 %2 %3%4")
                         .arg(info.isDir() ? QStringLiteral("-") : QString::number(info.size()),
                              info.lastModified().toString(Qt::ISODate),
                              QDir(folder).relativeFilePath(info.filePath()), kind));
    }
    // Sorted as text before the closing notes are added, so these stay at the end. Directories
    // come first, as their "-" sorts before digits, and a size of 100 comes before one of 20.
    found.sort();
    // Entries still waiting mean that the loop stopped at the limit; a folder with exactly 5000
    // entries gets no note.
    if (entries.hasNext())
        found.append(QStringLiteral("(list ends after %1 entries)").arg(maximumListedFiles));
    if (!QFileInfo(folder).isDir())
        found.append(QStringLiteral("(the folder does not exist)"));
    return (lines + found).join(QLatin1Char('\n')) + QLatin1Char('\n');
}

std::optional<QString> loginItemFile()
{
    const QString path = platform::Autostart::ofUser().entryPath();
    // An entry that is missing, or is not a file, gives no path, and collect then reports it as
    // absent.
    if (!QFileInfo(path).isFile())
        return std::nullopt;
    return path;
}

QString supervisorText(const Diagnostics::SupervisorState& state)
{
    if (!state.known)
        return QStringLiteral("No running Toskal: the supervisor's state is not known.\n");
    // The flags are separate and the first one set wins: a running engine is reported as running
    // even if givenUp is set too.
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
    return QString::fromUtf8(file.readLine()).trimmed();
}

QStringList displayLines()
{
    QStringList lines;
    // Screens and the platform plug-in exist only under a QGuiApplication. With a plain
    // QCoreApplication, or no application object, the cast gives null and the empty list makes
    // systemText say that they are not known.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return lines;
    lines.append(QStringLiteral("Platform plug-in: %1").arg(QGuiApplication::platformName()));
    for (QScreen* screen : QGuiApplication::screens()) {
        // The geometry is in device-independent pixels, so the scale is needed to read it: a
        // 3840x2160 screen at scale 2 appears as 1920x1080.
        const QRect geometry = screen->geometry();
        lines.append(QStringLiteral("Screen %1: %2x%3+%4+%5, scale %6, %7 dpi")
                         .arg(screen->name())
                         .arg(geometry.width())
                         .arg(geometry.height())
                         .arg(geometry.x())
                         .arg(geometry.y())
                         .arg(screen->devicePixelRatio())
                         .arg(screen->logicalDotsPerInch()));
    }
    return lines;
}

QString systemText(const QStringList& display, const QStringList& absent)
{
    // qVersion gives the Qt library loaded at run time, QT_VERSION_STR the one compiled against;
    // the two can differ on a user's system.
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
    if (!display.isEmpty())
        lines.append(display);
    else
        lines.append(QStringLiteral("Platform plug-in and screens: not known without a running Toskal"));
    if (!absent.isEmpty())
        lines.append(QStringLiteral("Not present: %1").arg(absent.join(QStringLiteral(", "))));
    return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

QStringList logFiles()
{
    // Oldest first, as they were written.
    const QDir folder(LogFile::defaultFolder());
    // The unnumbered log counts as 0 and a numbered one as its suffix. The pattern is anchored at
    // both ends, so a name such as Toskal.log.old is left out.
    const QRegularExpression pattern(QStringLiteral("^Toskal\\.log(\\.(\\d+))?$"));
    QList<QPair<int, QString>> numbered;
    for (const QString& name : folder.entryList(QDir::Files)) {
        const QRegularExpressionMatch match = pattern.match(name);
        if (match.hasMatch())
            numbered.append(qMakePair(match.captured(2).isEmpty() ? 0 : match.captured(2).toInt(), name));
    }
    // Compared as numbers, highest first: Toskal.log.10, Toskal.log.9, Toskal.log.1, Toskal.log.
    // By name, 10 would land next to 1.
    std::sort(numbered.begin(), numbered.end(),
              [](const auto& a, const auto& b) { return a.first > b.first; });
    QStringList files;
    for (const auto& entry : numbered)
        files.append(folder.filePath(entry.second));
    return files;
}

} // namespace

// Takes a snapshot that no longer needs the live objects, so it can be passed to another thread.
// Where the listener or the supervisor does not exist, the fields keep the defaults of
// SupervisorState.
Diagnostics::SupervisorState Diagnostics::currentState(int shownStatus)
{
    SupervisorState state;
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
    // Has to be read here and not in collect, which may run off the user interface thread, where
    // QScreen must not be used.
    state.display = displayLines();
    return state;
}

QList<DiagnosticsArchive::Member> Diagnostics::collect(const SupervisorState& state)
{
    // Flushed before the log files are read, so that lines still buffered get into the archive.
    if (LogFile* file = LogFile::current())
        file->flush();

    QList<DiagnosticsArchive::Member> members;
    QStringList absent;
    // Puts each file either among the members or, with the reason if there is one, in absent. A
    // file that vanishes between being found and being opened is thus still accounted for.
    auto addFile = [&](const QString& name, const QString& path, const Bounds& bounds) {
        QString because;
        if (std::optional<DiagnosticsArchive::Member> member = fileMember(name, path, bounds, &because))
            members.append(*member);
        else
            absent.append(because.isEmpty() ? name : QStringLiteral("%1 (%2)").arg(name, because));
    };
    const Bounds ownFile{0, 0, maximumOwnFileBytes};

    const QStringList logs = logFiles();
    for (const QString& path : logs)
        addFile(QStringLiteral("logs/") + QFileInfo(path).fileName(), path, ownFile);
    // With no log found, addFile was never called for one, so the absence is noted here.
    if (logs.isEmpty())
        absent.append(QStringLiteral("logs/") + QLatin1String(LogFile::baseName));

    // Tells apart an engine that printed nothing and a state that is not known, as an empty file
    // would look the same for both.
    const QString output =
        state.known
            ? (state.engineOutput.isEmpty() ? QStringLiteral("(the engine printed nothing)\n")
                                            : state.engineOutput.join(QLatin1Char('\n')) + QLatin1Char('\n'))
            : QStringLiteral("(no running Toskal: the engine's last lines are not known)\n");
    members.append({QStringLiteral("engine-output.txt"), output.toUtf8(), QDateTime::currentDateTime()});

    GS* settings = GS::instance();
    addFile(QStringLiteral("config/toskal.conf"),
            QCoreApplication::applicationDirPath() + QStringLiteral("/config/toskal.conf"),
            {SettingsFileBounds::configLines, SettingsFileBounds::configLineLength, 0});
    addFile(QStringLiteral("user.ini"), QString::fromStdString(settings->userIniPath),
            {SettingsFileBounds::userSettingsLines, SettingsFileBounds::userSettingsLineLength, 0});
    // One line is taken, within the length limit that StatusListener sets.
    addFile(QStringLiteral("pensettings.ini"), QString::fromStdString(settings->penSettingsPath),
            {1, StatusListener::maximumLineLength, 0});
    members.append({QStringLiteral("working-directory.txt"), workingDirectoryList().toUtf8(),
                    QDateTime::currentDateTime()});
    if (const std::optional<QString> item = loginItemFile())
        addFile(QStringLiteral("login-item.desktop"), *item, ownFile);
    else
        absent.append(QStringLiteral("login-item.desktop"));
    members.append(
        {QStringLiteral("supervisor.txt"), supervisorText(state).toUtf8(), QDateTime::currentDateTime()});
    // Must come last: absent is complete only once every other file has been tried.
    members.append({QStringLiteral("system.txt"), systemText(state.display, absent).toUtf8(),
                    QDateTime::currentDateTime()});
    return members;
}

QString Diagnostics::save(const QString& path, const SupervisorState& state,
                          AtomicFileWriter::Existing existing, SaveTicket* ticket)
{
    const QString refused = checkTarget(path, existing);
    if (!refused.isEmpty())
        return refused;
    QList<DiagnosticsArchive::Member> members = collect(state);
    // Unpacked, the archive makes one folder named like itself.
    QString folder = QFileInfo(path).fileName();
    for (const QString& suffix : {QStringLiteral(".tar.gz"), QStringLiteral(".tgz")}) {
        if (folder.endsWith(suffix))
            folder.chop(suffix.size());
    }
    for (DiagnosticsArchive::Member& member : members)
        member.name = folder + QLatin1Char('/') + member.name;
    return DiagnosticsArchive::write(path, members, existing, ticket);
}

QString Diagnostics::checkTarget(const QString& path, AtomicFileWriter::Existing existing)
{
    if (path.isEmpty() || !QDir::isAbsolutePath(path))
        return QStringLiteral("the path %1 is not absolute").arg(path);
    // Refuses line breaks, tabs and other control characters, which would also garble the messages
    // that quote the path.
    for (const QChar character : path) {
        if (character.category() == QChar::Other_Control)
            return QStringLiteral("the path holds a control character");
    }
    // Anything cleanPath would change is refused, not silently corrected: "/home/u/../a.tar.gz"
    // cleans to "/home/a.tar.gz", and a trailing slash or a doubled one is dropped as well.
    if (QDir::cleanPath(path) != path)
        return QStringLiteral("the path %1 is not in its plain form (%2)").arg(path, QDir::cleanPath(path));
    // Looked at once more, without following anything, as the archive is put
    // in place: what is at the name then counts.
    const QFileInfo target(path);
    // exists follows links and is false for a broken one, so isSymLink is asked too; a dangling
    // link still occupies the name.
    const bool present = target.exists() || target.isSymLink();
    if (present && existing == AtomicFileWriter::Existing::Refuse)
        return QStringLiteral("%1 exists already").arg(path);
    // Reached with something present only if replacing is allowed. A link passes whatever it
    // points to, while a directory or a device is refused.
    if (present && !target.isSymLink() && !target.isFile())
        return QStringLiteral("%1 exists and is not a file").arg(path);
    if (!QFileInfo(target.absolutePath()).isDir())
        return QStringLiteral("the folder %1 does not exist").arg(target.absolutePath());
    return QString();
}

// The time is written without colons and from year down to second, so names sort by age, as in
// Toskal-diagnostics-2024-03-05-140709.tar.gz. The home folder stands in when no documents folder
// is known.
QString Diagnostics::defaultPath()
{
    QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (documents.isEmpty())
        documents = QDir::homePath();
    return documents + QStringLiteral("/Toskal-diagnostics-") +
           QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd-HHmmss")) +
           QStringLiteral(".tar.gz");
}

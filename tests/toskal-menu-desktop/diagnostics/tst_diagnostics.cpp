/*
 * Runs the Toskal program as a separate process and checks the diagnostics archives it saves, the
 * messages it prints and the files it must leave alone. initTestCase starts one instance, which
 * the tests share until withoutInstanceTheCommandWritesWhatItCan ends it; the tests after that
 * need it gone, so the order of the slots matters. Requests reach the instance either through a
 * second process with --save-diagnostics, started by run(), or straight over its socket with
 * sendRequest. Archives are judged through DiagnosticsMembers for their list of members and
 * memberText for single contents. The last test stands in for the instance with a socket server of
 * its own.
 */
#include "diagnosticsmembers.h"
#include "globalsettings.h"
#include "platform/session.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QtTest>

#include <QCryptographicHash>
#include <QLocalServer>
#include <QLocalSocket>

#include <csignal>
#include <fcntl.h>
#include <memory>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

// The upper bound in milliseconds, a minute and a half, for each single wait, not for a whole
// test.
const int waitMs = 90000;

} // namespace

// "Toskal --save-diagnostics FILE" with and without a running instance: the
// archive unpacks with the system's tar and holds exactly its members; the
// running instance adds what only it knows and takes requests for nothing but
// a plain absolute path.
class TestDiagnostics : public QObject
{
    Q_OBJECT

private:
    // With the variable unset this is just "/Contents/MacOS/Toskal", which initTestCase turns down
    // unless it is an executable file.
    const QString program =
        qEnvironmentVariable("TOSKAL_BUNDLE_DIR") + QStringLiteral("/Contents/MacOS/Toskal");
    // The shared instance. It stays owned here after it has been ended, and QProcess kills a
    // process that still runs when its object is destroyed.
    std::unique_ptr<QProcess> running;
    // Grows as the instance prints; initTestCase searches it for the sign that the engine is
    // ready.
    QByteArray runningOutput;

    // This folder holds the same engine configuration as the application's.
    static QString instanceKey() { return GS::instance()->runGuardKey; }

    // Runs the program to its end and returns standard output and error as one text, so a message
    // is found whichever channel it went to. A crash gives -1 as exit code, which no test takes
    // for a success or an orderly refusal.
    static QByteArray run(const QStringList& arguments, const QString& folder, int* exitCode)
    {
        QProcess process;
        // Relative archive names on the command line are meant to resolve against this folder, not
        // against the folder of the test.
        process.setWorkingDirectory(folder);
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(qEnvironmentVariable("TOSKAL_BUNDLE_DIR") + QStringLiteral("/Contents/MacOS/Toskal"),
                      arguments);
        process.waitForFinished(waitMs);
        *exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        return process.readAll();
    }

    static QByteArray readFile(const QString& path)
    {
        QFile file(path);
        // The marker keeps a missing file apart from an empty one: a comparison with the expected
        // content fails and shows why.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
    }

    // Replaces the content of path. QVERIFY and QCOMPARE return only from this helper, so after a
    // failure the test is marked as failed but its caller goes on.
    static void writeFile(const QString& path, const QByteArray& content)
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QCOMPARE(file.write(content), qint64(content.size()));
    }

    // Temporary files a save left in folder.
    static QStringList leftovers(const QString& folder)
    {
        // The names start with a dot, so without QDir::Hidden the list would be empty whatever lay
        // in the folder.
        return QDir(folder).entryList({QStringLiteral(".*toskal-save-*")}, QDir::Files | QDir::Hidden);
    }

    // A small file system that is full, with "old.tar.gz" on it; false where
    // no file system can be mounted here.
    static bool mountFullDisk(const QString& folder)
    {
        // Made before the mount is tried, so the folder exists for the caller even when the answer
        // is false.
        QDir().mkpath(folder);
        // The size is small so that filling it takes a moment: 64k is sixteen blocks of 4096
        // bytes. Mounting normally needs root, and a refusal is an expected outcome here.
        if (::mount("tmpfs", QFile::encodeName(folder).constData(), "tmpfs", 0, "size=64k") != 0)
            return false;
        // Has to come before the filler, since afterwards there is no room left for it.
        writeFile(folder + QStringLiteral("/old.tar.gz"), "the user's old archive\n");
        QFile filler(folder + QStringLiteral("/filler"));
        if (!filler.open(QIODevice::WriteOnly))
            return false;
        const QByteArray block(4096, 'x');
        // QFile buffers a block of this size, so write() alone can succeed on a full disk.
        // Flushing after each block brings the error out, and the loop ends at the first block
        // that does not reach the file system.
        while (filler.write(block) == block.size() && filler.flush()) {
        }
        return true;
    }

    // Unpacks one member to standard output, without putting files on disk. The member is named
    // with its top folder, as in "alone/supervisor.txt" for alone.tar.gz. Only standard output is
    // returned, so a member that tar cannot find gives an empty text and not tar's error message.
    static QString memberText(const QString& archive, const QString& member)
    {
        QProcess tar;
        tar.start(QStringLiteral("tar"), {QStringLiteral("-xzOf"), archive, member});
        tar.waitForFinished(waitMs);
        return QString::fromUtf8(tar.readAllStandardOutput());
    }

private slots:
    // Qt Test calls this before the other slots and skips them if it fails, so the tests can count
    // on a started instance.
    void initTestCase()
    {
        QVERIFY2(QFileInfo(program).isExecutable(), qPrintable(program));
        // The folder where filesOthersWriteAreTakenOnlyWhenRegular later swaps the status and
        // settings files.
        QVERIFY(QDir().mkpath(QDir::homePath() + QStringLiteral("/Documents/Toskal")));
        running = std::make_unique<QProcess>();
        running->setProcessChannelMode(QProcess::MergedChannels);
        // Runs from the event loop. The QTRY macro below keeps that loop turning while it waits,
        // which is how the text it looks for arrives.
        connect(running.get(), &QProcess::readyRead, this, [this] { runningOutput += running->readAll(); });
        running->start(program, QStringList());
        QVERIFY(running->waitForStarted(waitMs));
        // Started and ready: the engine has written its status file.
        QTRY_VERIFY2_WITH_TIMEOUT(runningOutput.contains("status 0") || runningOutput.contains("status -6"),
                                  runningOutput.constData(), waitMs);
    }

    // Checks the members that depend on a live instance: the supervisor's state, the system
    // description and the log.
    void runningInstanceWritesItsState()
    {
        // A relative path is resolved by the command, in its own folder.
        const QString folder = QDir::tempPath() + QStringLiteral("/shell");
        QVERIFY(QDir().mkpath(folder));
        int exitCode = 0;
        const QByteArray said =
            run({QStringLiteral("--save-diagnostics"), QStringLiteral("with-instance.tar.gz")}, folder,
                &exitCode);
        QCOMPARE(exitCode, 0);
        const QString archive = folder + QStringLiteral("/with-instance.tar.gz");
        // The archive was asked for by its bare name, so the full path in the message shows that
        // it was resolved against the folder of the command.
        QVERIFY2(said.contains("saved by the running Toskal to " + archive.toUtf8()), said.constData());
        QCOMPARE(DiagnosticsMembers::of(archive),
                 DiagnosticsMembers::expected(QStringLiteral("with-instance")));
        const QString state = memberText(archive, QStringLiteral("with-instance/supervisor.txt"));
        // startsWith pins both the order of these two lines and their place at the top of the
        // member.
        QVERIFY2(state.startsWith(QStringLiteral("Engine: running\nRestart count: 0\n")), qPrintable(state));
        const QString setting = memberText(archive, QStringLiteral("with-instance/system.txt"));
        QVERIFY2(setting.contains(QStringLiteral("Platform plug-in: offscreen")), qPrintable(setting));
        QVERIFY2(setting.contains(QStringLiteral("Application: Toskal 1.4.59")), qPrintable(setting));
        QVERIFY2(!setting.contains(QStringLiteral("Not present")), qPrintable(setting));
        // The log file holds what the instance logged, in its own format.
        const QString logged = memberText(archive, QStringLiteral("with-instance/logs/Toskal.log"));
        // The multiline option lets ^ and $ match at each line, so the entry may stand anywhere in
        // the log. After the time the line has to name the level, the text, and a source position
        // with a line number in brackets. On failure only the first 2000 characters are shown.
        QVERIFY2(
            logged.contains(QRegularExpression(
                QStringLiteral(
                    "^\\d\\d\\.\\d\\d\\.\\d{4} \\d\\d:\\d\\d:\\d\\d: Debug: Run Toskal \\(.+:\\d+, .+\\)$"),
                QRegularExpression::MultilineOption)),
            qPrintable(logged.left(2000)));
    }

    // Each row pairs a path with a part of the reason expected in the reply.
    void instanceTakesOnlyAPlainAbsolutePath_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("refusal");
        const QString tmp = QDir::tempPath();
        // The command would make this path absolute first; sent straight to the socket it arrives
        // as it stands.
        QTest::newRow("relative") << QStringLiteral("relative.tar.gz") << QStringLiteral("not absolute");
        // Resolved, this would be up.tar.gz in the temporary folder, a name free to write to. The
        // form of the path is the reason for the refusal, not the place it leads to.
        QTest::newRow("dot-dot") << tmp + QStringLiteral("/shell/../up.tar.gz")
                                 << QStringLiteral("not in its plain form");
        // The test makes this link with nothing behind it, so a check that followed the link would
        // find no file and let the name through.
        QTest::newRow("link") << tmp + QStringLiteral("/link.tar.gz") << QStringLiteral("exists already");
        QTest::newRow("folder") << tmp << QStringLiteral("exists already");
        QTest::newRow("no folder") << tmp + QStringLiteral("/none/x.tar.gz")
                                   << QStringLiteral("does not exist");
        // toUtf8 keeps the zero byte. Code that took the bytes as a C string would see only
        // "cut.tar.gz" and write there, which is why the test looks for that file.
        QTest::newRow("zero byte") << tmp + QStringLiteral("/cut.tar.gz") + QChar(0) + QStringLiteral("rest")
                                   << QStringLiteral("control character");
    }

    // Talks to the socket directly, so the refusal comes from the instance itself and not from
    // checks the command makes beforehand.
    void instanceTakesOnlyAPlainAbsolutePath()
    {
        QFETCH(QString, path);
        QFETCH(QString, refusal);
        const QString linkTarget = QDir::tempPath() + QStringLiteral("/link-target");
        // The link must dangle: a file found behind it afterwards can then only have been written
        // through the link.
        QFile::remove(linkTarget);
        // The result is not checked because the link stays in place from the first row on, and
        // making it again fails.
        QFile::link(linkTarget, QDir::tempPath() + QStringLiteral("/link.tar.gz"));
        QByteArray reply;
        // A refusal still counts as an answered request: the call returns true and the reason is
        // in reply, after "error ".
        QVERIFY(platform::Session::sendRequest(instanceKey(), "diagnostics", path.toUtf8(), &reply, waitMs));
        QVERIFY2(reply.startsWith("error ") && reply.contains(refusal.toUtf8()), reply.constData());
        QVERIFY(!QFile::exists(linkTarget));
        QVERIFY(!QFile::exists(QDir::tempPath() + QStringLiteral("/up.tar.gz")));
        QVERIFY(!QFile::exists(QDir::tempPath() + QStringLiteral("/cut.tar.gz")));
    }

    // Names up to the file system's limit (255 bytes) are saved: the new
    // file beside the target has a short name of its own.
    void longNamesAreSaved_data()
    {
        QTest::addColumn<QString>("name");
        // 228 letters and the 7 characters of ".tar.gz" make 235 bytes, which leaves 20 for
        // anything a temporary name would add.
        QTest::newRow("235 bytes") << QString(228, QLatin1Char('a')) + QStringLiteral(".tar.gz");
        // 248 + 7 = 255, the limit itself: a temporary name made by lengthening this one could not
        // be created.
        QTest::newRow("255 bytes") << QString(248, QLatin1Char('b')) + QStringLiteral(".tar.gz");
        // The letter takes two bytes in UTF-8, so 124 * 2 + 7 = 255 bytes in only 131 characters.
        // A length counted in characters would be wrong here.
        QTest::newRow("255 bytes of two-byte letters")
            << QString(124, QChar(0xe4)) + QStringLiteral(".tar.gz");
    }

    void longNamesAreSaved()
    {
        QFETCH(QString, name);
        const QString folder = QDir::tempPath() + QStringLiteral("/long");
        // Starts from an empty folder, so that what leftovers() finds at the end comes from this
        // save.
        QDir(folder).removeRecursively();
        QVERIFY(QDir().mkpath(folder));
        const QString archive = folder + QLatin1Char('/') + name;
        QByteArray reply;
        QVERIFY(
            platform::Session::sendRequest(instanceKey(), "diagnostics", archive.toUtf8(), &reply, waitMs));
        QCOMPARE(reply, QByteArray("ok"));
        // Chopping the 7 characters of ".tar.gz" gives the stem, under which the members are
        // expected.
        QCOMPARE(DiagnosticsMembers::of(archive), DiagnosticsMembers::expected(name.chopped(7)));
        QVERIFY(leftovers(folder).isEmpty());
    }

    // A file at the name is the user's: kept unless --force is given, and a
    // link there is never followed, only replaced.
    void existingTargetIsKeptUnlessForced_data()
    {
        QTest::addColumn<bool>("link");
        QTest::addColumn<bool>("force");
        QTest::newRow("file") << false << false;
        QTest::newRow("file, --force") << false << true;
        QTest::newRow("link") << true << false;
        QTest::newRow("link, --force") << true << true;
    }

    // Covers the four combinations of a file or a link at the target, with and without --force.
    // The victim is the file behind the link in the link rows and an untouched neighbour in the
    // others, so its content must survive in all four.
    void existingTargetIsKeptUnlessForced()
    {
        QFETCH(bool, link);
        QFETCH(bool, force);
        const QString folder = QDir::tempPath() + QStringLiteral("/existing");
        QDir(folder).removeRecursively();
        QVERIFY(QDir().mkpath(folder));
        const QString target = folder + QStringLiteral("/report.tar.gz");
        const QString victim = folder + QStringLiteral("/document.txt");
        writeFile(victim, "the user's document\n");
        if (link)
            QVERIFY(QFile::link(victim, target));
        else
            writeFile(target, "the user's document\n");

        QStringList arguments{QStringLiteral("--save-diagnostics"), target};
        if (force)
            arguments.append(QStringLiteral("--force"));
        int exitCode = -1;
        const QByteArray said = run(arguments, folder, &exitCode);
        QCOMPARE(readFile(victim), QByteArray("the user's document\n"));
        QVERIFY(leftovers(folder).isEmpty());
        if (!force) {
            QCOMPARE(exitCode, 1);
            QVERIFY2(said.contains("Diagnostics not saved: " + target.toUtf8() + " exists already"),
                     said.constData());
            // The link is still a link and the file still a file: a refused save changes neither.
            QCOMPARE(QFileInfo(target).isSymLink(), link);
            if (!link)
                QCOMPARE(readFile(target), QByteArray("the user's document\n"));
            return;
        }
        QCOMPARE(exitCode, 0);
        QVERIFY2(said.contains("saved by the running Toskal"), said.constData());
        // With --force the name now holds a regular file, while the check of the victim above
        // shows that the old link was not written through.
        QVERIFY(!QFileInfo(target).isSymLink());
        QCOMPARE(DiagnosticsMembers::of(target), DiagnosticsMembers::expected(QStringLiteral("report")));
        // Qt's permission flags keep one hexadecimal digit for each group, so 0x0600 is reading
        // and writing for the user and nothing for group or others. The mask drops a further digit
        // for the owner: a file of mode 0600 that belongs to the user reads as 0x6600 and is
        // compared as 0x0600.
        QCOMPARE(QFileInfo(target).permissions() & 0x0777, QFileDevice::Permissions(0x0600));
    }

    // A full disk: the save fails with its reason and leaves the old file.
    void fullDiskFailsLoudlyAndKeepsTheOldFile()
    {
        const QString folder = QDir::tempPath() + QStringLiteral("/full");
        if (!mountFullDisk(folder))
            QSKIP("No small file system can be mounted here (needs root)");
        // QVERIFY and QCOMPARE leave the test by returning, so only a guard unmounts after a
        // failure too. MNT_DETACH takes the mount out of the tree at once, even if something still
        // has a file open on it.
        auto unmount =
            qScopeGuard([folder] { ::umount2(QFile::encodeName(folder).constData(), MNT_DETACH); });
        const QString target = folder + QStringLiteral("/old.tar.gz");
        int exitCode = -1;
        // Without --force the existing file would be the reason for the refusal, and the full disk
        // would not be reached.
        const QByteArray said =
            run({QStringLiteral("--save-diagnostics"), target, QStringLiteral("--force")}, folder, &exitCode);
        QCOMPARE(exitCode, 1);
        QVERIFY2(said.contains("Diagnostics not saved: ") && said.contains("No space left on device"),
                 said.constData());
        QCOMPARE(readFile(target), QByteArray("the user's old archive\n"));
        QVERIFY(leftovers(folder).isEmpty());
    }

    // Ends the shared instance for good. Qt Test runs the slots in the order they are declared, so
    // a test that needs the instance has to stand above this one.
    void withoutInstanceTheCommandWritesWhatItCan()
    {
        ::kill(static_cast<pid_t>(running->processId()), SIGTERM);
        // The command must not be started while the old instance could still answer it.
        QVERIFY(running->waitForFinished(waitMs));
        const QString archive = QDir::tempPath() + QStringLiteral("/alone.tar.gz");
        int exitCode = 0;
        const QByteArray said =
            run({QStringLiteral("--save-diagnostics"), archive}, QDir::tempPath(), &exitCode);
        QCOMPARE(exitCode, 0);
        QVERIFY2(said.contains("Toskal is not running"), said.constData());
        QCOMPARE(DiagnosticsMembers::of(archive), DiagnosticsMembers::expected(QStringLiteral("alone")));
        // The member is still there, with one line in place of the state, so the list of members
        // is the same as with an instance.
        QCOMPARE(memberText(archive, QStringLiteral("alone/supervisor.txt")),
                 QStringLiteral("No running Toskal: the supervisor's state is not known.\n"));
    }

    // Without an instance the command writes the archive itself, through the
    // same checks: a full disk (a file size limit where nothing can be
    // mounted) fails the save and keeps the old file.
    void commandAloneOnAFullDiskKeepsTheOldFile()
    {
        const QString folder = QDir::tempPath() + QStringLiteral("/full-alone");
        const bool mounted = mountFullDisk(folder);
        // Made in either case, but unmounts only what was mounted. Both values are captured by
        // copy.
        auto unmount = qScopeGuard([folder, mounted] {
            if (mounted)
                ::umount2(QFile::encodeName(folder).constData(), MNT_DETACH);
        });
        const QString target = folder + QStringLiteral("/old.tar.gz");
        // On a mounted disk mountFullDisk has already written this file; otherwise it is written
        // here, before the size limit applies.
        if (!mounted)
            writeFile(target, "the user's old archive\n");
        // The shell sets the limit and then becomes the program through exec, so the exit code
        // read below is the program's own. An ignored signal stays ignored across exec; otherwise
        // SIGXFSZ would end the process before it could report the error. Program and target are
        // passed as $0 and $1, so their paths need no quoting inside the script.
        QProcess process;
        process.setProcessChannelMode(QProcess::MergedChannels);
        // Past the limit a write fails with "File too large", the signal
        // ignored.
        process.start(QStringLiteral("sh"),
                      {QStringLiteral("-c"),
                       QStringLiteral("%1 exec \"$0\" --save-diagnostics \"$1\" --force")
                           .arg(mounted ? QString() : QStringLiteral("trap '' XFSZ; ulimit -f 1;")),
                       program, target});
        QVERIFY(process.waitForFinished(waitMs));
        const QByteArray said = process.readAll();
        QCOMPARE(process.exitCode(), 1);
        QVERIFY2(said.contains("Diagnostics not saved: ") &&
                     said.contains(mounted ? "No space left on device" : "File too large"),
                 said.constData());
        QCOMPARE(readFile(target), QByteArray("the user's old archive\n"));
        QVERIFY(leftovers(folder).isEmpty());
    }

    // Files others write are taken only when they are regular files: a pipe
    // in the status file's place (which would hold a plain read until
    // someone writes to it) or a link to a device is left out and named, and
    // the save goes on. A link put at the target's name meanwhile is
    // replaced, never written through.
    void filesOthersWriteAreTakenOnlyWhenRegular_data()
    {
        // An empty userSettings leaves the real user.ini in place. Reading /dev/zero never comes
        // to an end, so a save that followed such a link would not finish by itself.
        QTest::addColumn<QString>("statusFile");
        QTest::addColumn<QString>("userSettings");
        QTest::newRow("pipe as status file") << QStringLiteral("fifo") << QString();
        QTest::newRow("status file and settings linked to /dev/zero")
            << QStringLiteral("/dev/zero") << QStringLiteral("/dev/zero");
    }

    void filesOthersWriteAreTakenOnlyWhenRegular()
    {
        QFETCH(QString, statusFile);
        QFETCH(QString, userSettings);
        const QString working = QDir::homePath() + QStringLiteral("/Documents/Toskal");
        const QString status = working + QStringLiteral("/pensettings.ini");
        const QString settings = working + QStringLiteral("/user.ini");
        // Kept in memory because the test may put a link in the place of this file; the guard
        // writes it back.
        const QByteArray savedSettings = readFile(settings);
        // Neither mkfifo nor QFile::link replaces an existing file, so the name has to be free.
        QFile::remove(status);
        auto restore = qScopeGuard([=] {
            QFile::remove(status);
            QFile::remove(settings);
            writeFile(settings, savedSettings);
        });
        if (statusFile == QLatin1String("fifo"))
            QCOMPARE(::mkfifo(QFile::encodeName(status).constData(), 0600), 0);
        else
            QVERIFY(QFile::link(statusFile, status));
        if (!userSettings.isEmpty()) {
            QFile::remove(settings);
            QVERIFY(QFile::link(userSettings, settings));
        }

        const QString folder = QDir::tempPath() + QStringLiteral("/swapped");
        QDir(folder).removeRecursively();
        QVERIFY(QDir().mkpath(folder));
        const QString target = folder + QStringLiteral("/swapped.tar.gz");
        // A file of the test in its temporary folder, not the one in the home folder.
        const QString victim = folder + QStringLiteral("/.bashrc");
        writeFile(victim, "the user's shell settings\n");

        // Started directly and not through run(), which returns only after the end, because the
        // test has to act while the save runs. The link is made without a check of its result: if
        // the archive already has the name, making the link fails, and the checks below hold
        // either way.
        QProcess save;
        save.setProcessChannelMode(QProcess::MergedChannels);
        save.start(program, {QStringLiteral("--save-diagnostics"), target, QStringLiteral("--force")});
        QVERIFY(save.waitForStarted(waitMs));
        // The link arrives while the save may still be reading.
        QFile::link(victim, target);
        if (statusFile == QLatin1String("fifo")) {
            // Lets a reader that waits on the pipe go on, too late to matter.
            const int writer =
                ::open(QFile::encodeName(status).constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            // With O_NONBLOCK the open fails at once when no reader has the pipe open, instead of
            // holding up the test. If one has, opening and closing gives it an end of file.
            if (writer >= 0)
                ::close(writer);
        }
        QVERIFY(save.waitForFinished(waitMs));
        const QByteArray said = save.readAll();
        // Leaving out a file that is not regular does not fail the save; system.txt names it
        // instead.
        QCOMPARE(save.exitCode(), 0);
        QVERIFY2(said.contains("diagnostics without its state saved to " + target.toUtf8()),
                 said.constData());
        QCOMPARE(readFile(victim), QByteArray("the user's shell settings\n"));
        QVERIFY(!QFileInfo(target).isSymLink());
        const QString system = memberText(target, QStringLiteral("swapped/system.txt"));
        QVERIFY2(system.contains(QStringLiteral("pensettings.ini (not a regular file)")), qPrintable(system));
        if (!userSettings.isEmpty())
            QVERIFY2(system.contains(QStringLiteral("user.ini (not a regular file)")), qPrintable(system));
    }

    // Whatever a program at the socket answers is printed as plain text:
    // escape sequences reach the terminal as escapes, never as commands.
    void replyIsPrintedAsPlainText()
    {
        // Rebuilds the name of the instance's socket, the hexadecimal SHA-1 of the key with a
        // suffix. It must match the name the command uses, or the command would find no instance
        // and save the archive itself.
        const QByteArray digest =
            QCryptographicHash::hash((instanceKey() + QStringLiteral("_reopenKey")).toUtf8(),
                                     QCryptographicHash::Sha1)
                .toHex();
        const QString socketPath = qEnvironmentVariable("XDG_RUNTIME_DIR") + QLatin1Char('/') +
                                   QString::fromLatin1(digest) + ".reopen";
        // A socket file left behind would make listen() fail. The real instance was ended by an
        // earlier test, so the name is not in use.
        QLocalServer::removeServer(socketPath);
        QLocalServer server;
        QVERIFY(server.listen(socketPath));
        connect(&server, &QLocalServer::newConnection, this, [&server] {
            QLocalSocket* connection = server.nextPendingConnection();
            connect(connection, &QLocalSocket::readyRead, connection, [connection] {
                // The request may arrive in pieces. Until its line is complete nothing is read,
                // and readyRead comes again with the rest.
                if (!connection->canReadLine())
                    return;
                connection->readAll();
                // A reply that would set the window title and clear the screen if a terminal
                // received these bytes unchanged.
                connection->write("error \x1b]0;owned\x07\x1b[2Jwiped\n");
                connection->flush();
            });
        });
        QProcess save;
        save.setProcessChannelMode(QProcess::MergedChannels);
        save.start(program,
                   {QStringLiteral("--save-diagnostics"), QDir::tempPath() + QStringLiteral("/x.tar.gz")});
        // The server lives in this process and answers only while the event loop runs. This macro
        // keeps the loop running; a blocking waitForFinished would keep the reply from being sent.
        QTRY_VERIFY_WITH_TIMEOUT(save.state() == QProcess::NotRunning, waitMs);
        const QByteArray said = save.readAll();
        QCOMPARE(save.exitCode(), 1);
        // The doubled backslashes stand for visible text: the control byte 1b has to appear as the
        // four characters \x1b.
        QVERIFY2(said.contains("Diagnostics not saved: \\x1b]0;owned\\x07\\x1b[2Jwiped"), said.constData());
        QVERIFY(!said.contains('\x1b'));
        QVERIFY(!said.contains('\x07'));
    }
};

// Gives the tests a QCoreApplication, so they have an event loop for processes and sockets but
// need no display themselves.
QTEST_GUILESS_MAIN(TestDiagnostics)
#include "tst_diagnostics.moc"

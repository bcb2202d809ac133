#include "filehelper.h"
#include "globalsettings.h"
#include "logcapture.h"
#include "statuslistener.h"
#include "testwaits.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

namespace
{

QString workingDirectory()
{
    return QDir::homePath() + QStringLiteral("/Documents/Toskal");
}

QByteArray readAll(const QString& path)
{
    QFile file(path);
    // The marker keeps a file that cannot be opened apart from an empty one, which gives an empty
    // array.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

bool writeAll(const QString& path, const QByteArray& content)
{
    QFile file(path);
    // Empty content counts as success, since 0 bytes written equals size 0, and leaves an existing
    // empty file.
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(content) == content.size();
}

// Waits until some process has opened and closed `path` for reading `count`
// times: the status listener's polls, seen as they happen.
bool waitForReads(const QString& path, int count, int timeoutMs)
{
    const int watcher = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    if (watcher < 0)
        return false;
    // Only closes of descriptors that were not open for writing are reported, so writeAll does not
    // count as a read. If the path does not exist, no watch is set and the loop below is skipped.
    const bool watching =
        inotify_add_watch(watcher, QFile::encodeName(path).constData(), IN_CLOSE_NOWRITE) >= 0;
    QElapsedTimer timer;
    timer.start();
    int seen = 0;
    while (watching && seen < count && timer.elapsed() < timeoutMs) {
        pollfd ready{watcher, POLLIN, 0};
        // The 100 ms limit lets the loop look at its deadline even when no event comes; a timeout
        // and an interrupted call both just go round again.
        if (::poll(&ready, 1, 100) <= 0)
            continue;
        alignas(inotify_event) char buffer[4096];
        const ssize_t length = ::read(watcher, buffer, sizeof buffer);
        for (ssize_t at = 0; at < length;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            seen += (event->mask & IN_CLOSE_NOWRITE) ? 1 : 0;
            // Events vary in size: a fixed header, then len bytes of name. One read can return
            // several, and a failed read gives -1, which ends the loop before its first pass.
            at += ssize_t(sizeof(inotify_event) + event->len);
        }
    }
    ::close(watcher);
    return seen >= count;
}

// Child mode: a start of the settings without any documents folder, in the
// current directory: the working directory, its clean-up and a save.
int startWithoutDocuments()
{
    // QCoreApplication keeps references to argc and argv, so both must outlive it; being declared
    // first, they are destroyed last.
    int argc = 1;
    char name[] = "tst_brokenfiles";
    char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    GS* settings = GS::instance();
    FileHelper::cleanWorkingDirectory();
    settings->autoStart = false;
    settings->cpuState = 2;
    settings->saveUserSettings();
    std::printf("status file %s\nuser settings %s\n", settings->penSettingsPath.c_str(),
                settings->userIniPath.c_str());
    return 0;
}

} // namespace

// Broken files and folders where the application keeps its state: whatever
// it finds, it goes on working, and it never damages or loses what is there.
class TestBrokenFiles : public QObject
{
    Q_OBJECT

private:
    // Permission bits do not bind root, so the cases that rely on them skip themselves.
    const bool root = ::geteuid() == 0;

private slots:
    void initTestCase()
    {
        // What the listener makes of a bad file is tried here, not when it
        // looks again at a file it has read: its safety check comes as often
        // as its poll.
        TestWaits::setForTests("status-safety-check", 300);
        QVERIFY(QDir().mkpath(workingDirectory()));
    }

    // No documents folder at all: the documents folder is made where the
    // user folders put it, the working directory in it, and the settings
    // are saved there; nothing goes to the current directory.
    void missingDocumentsFolder()
    {
        QTemporaryDir home;
        QTemporaryDir current;
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("HOME"), home.path());
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral(".config")));
        child.setProcessEnvironment(environment);
        child.setWorkingDirectory(current.path());
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--without-documents")});
        QVERIFY(child.waitForFinished(60000));
        const QByteArray output = child.readAll();
        QCOMPARE(child.exitCode(), 0);
        const QByteArray folder = home.filePath(QStringLiteral("Documents/Toskal")).toUtf8();
        QVERIFY2(output.contains("directory " + folder + " \ncreating directory \n"), output.constData());
        QVERIFY2(output.contains("status file " + folder + "/pensettings.ini\n"), output.constData());
        QCOMPARE(readAll(QString::fromUtf8(folder) + QStringLiteral("/user.ini")),
                 QByteArray("0\n0\n0\n1\n2\n1\n1\n0\n0\n1\n1"));
        QCOMPARE(QDir(current.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden),
                 QStringList());
    }

    // A file where the working directory belongs: start-up cannot create the
    // folder, saving does nothing, and the file is left exactly as it was.
    void workingDirectoryIsAFile()
    {
        QTemporaryDir documents;
        const QString blocker = documents.filePath(QStringLiteral("Toskal"));
        QVERIFY(writeAll(blocker, "someone else's file"));
        GS settings;
        // A path that leads through a regular file cannot be opened or created by root either, so
        // this case needs no skip.
        settings.userIniPath = (blocker + QStringLiteral("/user.ini")).toStdString();
        settings.loadUserSettings();
        QCOMPARE(settings.autoStart, true);
        settings.autoStart = false;
        settings.saveUserSettings();
        QCOMPARE(settings.autoStart, false);
        QCOMPARE(readAll(blocker), QByteArray("someone else's file"));
        // Hidden entries are listed too, so a temporary file left by the save would show up.
        QCOMPARE(QDir(documents.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden),
                 QStringList{QStringLiteral("Toskal")});
    }

    void unwritableWorkingDirectory()
    {
        if (root)
            QSKIP(
                "Running as root: folder permissions do not stop root (the file-in-the-way case covers it)");
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("user.ini"));
        QVERIFY(writeAll(path, "1\n4\n0"));
        // Without write permission on the folder, entries can be neither created, renamed nor
        // removed, yet user.ini can still be read. The file itself stays writable, so the
        // unchanged content expected below also rules out a save that overwrites it in place.
        QVERIFY(QFile::setPermissions(folder.path(), QFile::ReadOwner | QFile::ExeOwner));
        GS settings;
        settings.userIniPath = path.toStdString();
        settings.loadUserSettings();
        // The 4 comes from the second line of the file, which proves that the load worked before
        // the save is tried.
        QCOMPARE(settings.profile, 4);
        settings.cpuState = 2;
        settings.saveUserSettings();
        // Write permission comes back before the last checks, because QTemporaryDir has to delete
        // user.ini when the test ends.
        QVERIFY(QFile::setPermissions(folder.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        QCOMPARE(readAll(path), QByteArray("1\n4\n0"));
        QCOMPARE(settings.cpuState.load(), 2);
    }

    // The user settings file is a folder: defaults at load, nothing written
    // and nothing left behind at save, the folder and its content intact.
    void userSettingsFileIsAFolder()
    {
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("user.ini"));
        QVERIFY(QDir().mkpath(path));
        QVERIFY(writeAll(path + QStringLiteral("/inside"), "kept"));
        GS settings;
        settings.userIniPath = path.toStdString();
        settings.loadUserSettings();
        QCOMPARE(settings.profile, 0);
        QCOMPARE(settings.autoStart, true);
        settings.profile = 3;
        settings.saveUserSettings();
        QVERIFY(QFileInfo(path).isDir());
        QCOMPARE(readAll(path + QStringLiteral("/inside")), QByteArray("kept"));
        QCOMPARE(QDir(folder.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden),
                 QStringList{QStringLiteral("user.ini")});
        QCOMPARE(settings.profile, 3);
    }

    void badStatusFile_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("folder");
        QTest::addColumn<bool>("unreadable");
        QTest::newRow("folder") << QByteArray() << true << false;
        QTest::newRow("empty") << QByteArray() << false << false;
        // The length is explicit because the zero bytes would otherwise end the content: 4 bytes,
        // 7 for "Result=", 1 zero and 3 more make 15. The literal is split so that the 7 is not
        // taken as another digit of the \x00 escape.
        QTest::newRow("binary") << QByteArray("\x00\xff\xfe\x01Result=\x00"
                                              "7\n\x80",
                                              15)
                                << false << false;
        // 4 << 20 is 4194304 bytes of the digit 7 without a line end.
        QTest::newRow("long first line") << QByteArray(4 << 20, '7') << false << false;
        // The byte c3 opens a two-byte sequence, but 28 is a plain "(" and cannot continue it.
        QTest::newRow("invalid UTF-8") << QByteArray("Result=\xc3\x28\n") << false << false;
        // The text itself is well formed, so a status of 7 would reveal that the file had been
        // read after all.
        QTest::newRow("no permission") << QByteArray("Result=7\n") << false << true;
    }

    // Each broken status file is read and passed over; the stored status
    // stays, and a good file afterwards is taken as usual.
    void badStatusFile()
    {
        QFETCH(QByteArray, content);
        QFETCH(bool, folder);
        QFETCH(bool, unreadable);
        if (unreadable && root)
            QSKIP("Running as root: file permissions do not stop root (the folder row covers an unopenable "
                  "file)");

        LogCapture log;
        StatusListener* listener = StatusListener::instance();
        const QString path = QString::fromStdString(GS::instance()->penSettingsPath);
        // Static, so that rows never share a code: the first row to get here uses 101 and then
        // 1101, the next 102 and 1102. A status left by an earlier row therefore cannot satisfy
        // the waits.
        static int nextCode = 100;
        const int before = ++nextCode;
        QVERIFY(writeAll(path, "Result=" + QByteArray::number(before) + "\n"));
        QTRY_COMPARE_WITH_TIMEOUT(listener->currentStatus(), before, 20000);

        QVERIFY(QFile::remove(path));
        if (folder) {
            QVERIFY(QDir().mkdir(path));
            // Counted once the folder is in place. The first new message may belong to a poll
            // already under way; the second comes from a later one that met only the folder.
            const int failures = log.count(QStringLiteral("Could not open the file!"));
            QTRY_VERIFY_WITH_TIMEOUT(log.count(QStringLiteral("Could not open the file!")) >= failures + 2,
                                     20000);
        } else {
            QVERIFY(writeAll(path, content));
            // An empty set removes all permission bits. The file can still be deleted afterwards,
            // since that depends on the folder's permissions.
            if (unreadable)
                QVERIFY(QFile::setPermissions(path, QFileDevice::Permissions()));
            if (!unreadable) {
                // Read twice, so one whole poll saw only this content.
                QVERIFY(waitForReads(path, 2, 20000));
            } else {
                const int failures = log.count(QStringLiteral("Could not open the file!"));
                QTRY_VERIFY_WITH_TIMEOUT(
                    log.count(QStringLiteral("Could not open the file!")) >= failures + 2, 20000);
            }
        }
        QCOMPARE(listener->currentStatus(), before);

        // The name must be free again before writeAll can create a regular file there, and a
        // folder needs rmdir instead of remove.
        if (folder)
            QVERIFY(QDir().rmdir(path));
        else
            QVERIFY(QFile::remove(path));
        QVERIFY(writeAll(path, "Result=" + QByteArray::number(before + 1000) + "\n"));
        QTRY_COMPARE_WITH_TIMEOUT(listener->currentStatus(), before + 1000, 20000);
    }
};

int main(int argc, char** argv)
{
    // Decided before the application object below is built, because the child mode creates its own
    // and a process may hold only one. Other arguments go on to Qt Test.
    if (argc == 2 && qstrcmp(argv[1], "--without-documents") == 0)
        return startWithoutDocuments();
    QCoreApplication app(argc, argv);
    TestBrokenFiles test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_brokenfiles.moc"

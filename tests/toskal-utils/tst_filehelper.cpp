/*
 * Runs FileHelper against real files, pipes, device nodes and links, and checks return values,
 * reported reasons and what is left on disk. Some tests work in Documents/Toskal under the home
 * directory, which is emptied before each test row; the others build their files in a temporary
 * directory of their own. The clean-up of the working directory is checked from outside: the test
 * binary starts itself again with a special argument, main() then does only the clean-up, and the
 * parent compares the printed text and the resulting folder. That child can be given its own
 * environment and current directory without disturbing the test process.
 */
#include "filehelper.h"
#include "globalsettings.h"

#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace
{

// Creates the file, or empties an existing one, and leaves the single byte "x" in it. The parent
// folder must exist already, otherwise the open fails and the result is false. Later checks rely
// on that byte to tell an untouched file from a rewritten one.
bool touch(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write("x") == 1;
}

// Spelled out from the home path rather than asked of FileHelper, so that the tests have an
// independent value to compare FileHelper::workingDirectory() with.
QString documentsToskal()
{
    return QDir::homePath() + QStringLiteral("/Documents/Toskal");
}

// Runs the working-directory clean-up in a child process and returns what
// it wrote to standard output.
QByteArray cleanInChild(const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment(),
                        const QString& currentDirectory = QString())
{
    QProcess child;
    child.setProcessEnvironment(environment);
    // With an empty argument the child keeps the parent's current directory.
    if (!currentDirectory.isEmpty())
        child.setWorkingDirectory(currentDirectory);
    // Starts this same executable; main() recognises the argument before it would run any test, so
    // the child does not start the suite again. applicationFilePath() needs the application
    // object, which main() creates before the tests run.
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--clean-working-directory")});
    // A child that does not start, runs longer than 30 seconds, crashes or returns a non-zero code
    // gives a marker text. No expected output equals it, so the caller's QCOMPARE fails and shows
    // the marker instead of a puzzling partial output.
    if (!child.waitForFinished(30000) || child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0)
        return QByteArray("<child failed>");
    return child.readAllStandardOutput();
}

} // namespace

// Qt Test calls the private slots as tests, in the order they are declared, and a slot ending in
// _data fills the table for the test of the same name. A failing QVERIFY or QCOMPARE returns from
// the function it stands in, so whatever has to be undone must happen before the check.
class TestFileHelper : public QObject
{
    Q_OBJECT

private slots:
    // Runs before each row of each test and deletes Documents/Toskal with all it holds, so the
    // suite must run under a home directory where that folder may be lost. The Documents folder
    // itself stays. Rows count on this fresh start: mkfifo, for one, fails if the name is still
    // taken.
    void init() { QDir(documentsToskal()).removeRecursively(); }

    void cleanWorkingDirectory_data()
    {
        QTest::addColumn<bool>("directoryExists");
        QTest::addColumn<QStringList>("pipes");
        QTest::newRow("first run") << false << QStringList();
        QTest::newRow("later run, no pipes") << true << QStringList();
        QTest::newRow("later run, all pipes") << true << QStringList{"fifo1", "fifo2", "refifo"};
        QTest::newRow("later run, some pipes") << true << QStringList{"fifo2"};
    }
    void cleanWorkingDirectory()
    {
        QFETCH(bool, directoryExists);
        QFETCH(QStringList, pipes);
        const QString directory = documentsToskal();
        // Entries the clean-up must keep. "fifo3" and "refifo.old" are near misses of the pipe
        // names, so a clean-up that matched by prefix or pattern instead of by exact name would
        // fail here.
        const QStringList others{"stylus-toskal.ini", "finger-toskal.ini", "pensettings.ini",
                                 "user.ini",          "mcCache",           "fifo3",
                                 "refifo.old",        "debug/trace.log"};
        if (directoryExists) {
            QVERIFY(QDir().mkpath(directory + QStringLiteral("/debug")));
            for (const QString& name : others)
                QVERIFY(touch(directory + QLatin1Char('/') + name));
            for (const QString& pipe : pipes) {
                // The engine's pipes are named pipes; a plain file must go as well.
                const QString path = directory + QLatin1Char('/') + pipe;
                // Only "fifo1" becomes a real named pipe; "fifo2" and "refifo" are plain files.
                // The row with all pipes thus covers both kinds, while the row with some pipes
                // covers a plain file alone.
                if (pipe == QLatin1String("fifo1"))
                    QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
                else
                    QVERIFY(touch(path));
            }
        }

        // The output is compared byte for byte, including the space before each line end. An
        // existing folder gives one line, "directory <path> ", and a missing one adds "creating
        // directory " after it.
        QByteArray expected = "directory " + directory.toUtf8() + " \n";
        if (!directoryExists)
            expected += "creating directory \n";
        QCOMPARE(cleanInChild(), expected);

        QVERIFY(QFileInfo(directory).isDir());
        // QDir::System is needed for named pipes to be listed at all; without it a "fifo1" left
        // behind would go unnoticed.
        QStringList remaining =
            QDir(directory).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System);
        remaining.sort();
        // Stays empty for the first run, so the folder just created must hold nothing.
        QStringList expectedRemaining;
        if (directoryExists) {
            expectedRemaining =
                QStringList{"debug",      "finger-toskal.ini", "fifo3",   "mcCache", "pensettings.ini",
                            "refifo.old", "stylus-toskal.ini", "user.ini"};
            // The listing above does not descend into subfolders, so the file inside "debug" is
            // checked separately.
            QVERIFY(QFileInfo::exists(directory + QStringLiteral("/debug/trace.log")));
        }
        // The literal list is not in sorted order ("finger-toskal.ini" stands before "fifo3"), and
        // entryList() has an ordering of its own. Sorting both sides with the same
        // QStringList::sort() makes the comparison independent of either.
        expectedRemaining.sort();
        QCOMPARE(remaining, expectedRemaining);
    }

    // Without a documents folder the working directory is still absolute: in
    // the documents folder the user folders name, made by the clean-up,
    // never "Toskal" beside whatever the current directory is (the engine
    // runs in another one).
    void cleanWithoutDocumentsFolder_data()
    {
        QTest::addColumn<QByteArray>("userDirs");
        QTest::addColumn<QString>("documents");
        QTest::addColumn<bool>("writableCurrent");
        QTest::newRow("no user folders") << QByteArray() << QStringLiteral("Documents") << true;
        QTest::newRow("no user folders, current directory not writable")
            << QByteArray() << QStringLiteral("Documents") << false;
        // The value keeps "$HOME" literally, to be expanded by whoever reads the file. With the
        // home at <root>/home the expected working directory is <root>/home/Dokumente/Toskal.
        QTest::newRow("user folders name another")
            << QByteArray("XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n") << QStringLiteral("Dokumente") << true;
    }
    void cleanWithoutDocumentsFolder()
    {
        QFETCH(QByteArray, userDirs);
        QFETCH(QString, documents);
        QFETCH(bool, writableCurrent);
        QTemporaryDir root;
        QVERIFY(root.isValid());
        const QString home = root.filePath(QStringLiteral("home"));
        QVERIFY(QDir(root.path()).mkpath(QStringLiteral("home/.config")));
        QVERIFY(QDir(root.path()).mkpath(QStringLiteral("current")));
        // The inner scope closes the file, and so flushes it, before the child reads it. The rows
        // without user folders leave the file out altogether.
        if (!userDirs.isEmpty()) {
            QFile file(home + QStringLiteral("/.config/user-dirs.dirs"));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(userDirs);
        }
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // HOME and XDG_CONFIG_HOME are both set: a configuration folder inherited from the person
        // running the test would otherwise supply its own user-dirs.dirs in place of the one
        // written here.
        environment.insert(QStringLiteral("HOME"), home);
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
        // Not even the superuser makes a folder in /proc.
        const QString current =
            writableCurrent ? root.filePath(QStringLiteral("current")) : QStringLiteral("/proc");
        const QString expected = home + QLatin1Char('/') + documents + QStringLiteral("/Toskal");

        // The first run has to create both the documents folder and Toskal within it, as only
        // home/.config was made above.
        QCOMPARE(cleanInChild(environment, current),
                 QByteArray("directory " + expected.toUtf8() + " \ncreating directory \n"));
        QVERIFY(QFileInfo(expected).isDir());
        // The second run finds the folder, so the "creating directory" line must be gone, and the
        // "refifo" placed here must be deleted. This shows that both runs settle on the same
        // directory.
        QVERIFY(touch(expected + QStringLiteral("/refifo")));
        QCOMPARE(cleanInChild(environment, current), QByteArray("directory " + expected.toUtf8() + " \n"));
        QVERIFY(!QFileInfo::exists(expected + QStringLiteral("/refifo")));
        QVERIFY(!QFileInfo::exists(current + QStringLiteral("/Toskal")));
    }

    void workingDirectory()
    {
        QCOMPARE(FileHelper::workingDirectory(), documentsToskal());
        const QString documents = QDir::homePath() + QStringLiteral("/Documents");
        const QString away = QDir::homePath() + QStringLiteral("/Documents.away");
        // Documents must exist for this rename to succeed. Earlier tests in a full run create it,
        // and init() removes only the Toskal folder inside it; when this test runs alone the home
        // must already have one.
        QVERIFY(QDir().rename(documents, away));
        const QString withoutDocuments = FileHelper::workingDirectory();
        // The folder is put back before the result is compared, because a failing QCOMPARE would
        // return at once and leave the home directory with its documents under the wrong name.
        QVERIFY(QDir().rename(away, documents));
        QCOMPARE(withoutDocuments, documentsToskal());
    }

    void fileExists_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("exists");
        QTest::newRow("regular file") << "file" << true;
        QTest::newRow("empty file") << "empty" << true;
        QTest::newRow("directory") << "folder" << true;
        QTest::newRow("missing") << "missing" << false;
        QTest::newRow("missing parent") << "missing/file" << false;
        // The file is there but may not be read, and the expected answer is false: a true result
        // promises more than a directory entry. A folder, in contrast, counts as existing.
        QTest::newRow("unreadable") << "unreadable" << false;
    }
    void fileExists()
    {
        QFETCH(QString, name);
        QFETCH(bool, exists);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QVERIFY(touch(dir.filePath(QStringLiteral("file"))));
        QFile empty(dir.filePath(QStringLiteral("empty")));
        QVERIFY(empty.open(QIODevice::WriteOnly));
        empty.close();
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("folder")));
        QVERIFY(touch(dir.filePath(QStringLiteral("unreadable"))));
        QVERIFY(QFile::setPermissions(dir.filePath(QStringLiteral("unreadable")), QFile::WriteOwner));
        // Permission bits do not stop the superuser from reading, so this one row would give true
        // under root. The other rows still run.
        if (name == QLatin1String("unreadable") && ::geteuid() == 0)
            QSKIP("the superuser reads every file");

        // The encoded name is a temporary that lives until the end of the full expression, so the
        // pointer stays valid during the call but must not be kept beyond it.
        QCOMPARE(FileHelper::fileExists(QFile::encodeName(dir.filePath(name)).constData()), exists);
    }

    void fileExistsWithoutPath()
    {
        // Neither a null pointer nor an empty path may crash or count as an existing file.
        QVERIFY(!FileHelper::fileExists(nullptr));
        QVERIFY(!FileHelper::fileExists(""));
    }

    void cleanCalibrationFiles_data()
    {
        QTest::addColumn<QStringList>("present");
        // The rows with one or both files absent make sure that a missing calibration file does
        // not keep the clean-up from finishing.
        QTest::newRow("neither") << QStringList();
        QTest::newRow("stylus only") << QStringList{"stylus-toskal.ini"};
        QTest::newRow("both") << QStringList{"stylus-toskal.ini", "finger-toskal.ini"};
    }
    void cleanCalibrationFiles()
    {
        QFETCH(QStringList, present);
        const QString directory = documentsToskal();
        QVERIFY(QDir().mkpath(directory));
        for (const QString& name : present)
            QVERIFY(touch(directory + QLatin1Char('/') + name));
        QVERIFY(touch(directory + QStringLiteral("/user.ini")));
        QVERIFY(touch(directory + QStringLiteral("/pensettings.ini")));

        // The settings point the calibration files into the working directory.
        QCOMPARE(QString::fromStdString(GS::instance()->stylusIniPath),
                 directory + QStringLiteral("/stylus-toskal.ini"));
        FileHelper::cleanToskalCalibFiles();

        QStringList remaining = QDir(directory).entryList(QDir::Files);
        remaining.sort();
        // The extra parentheses keep the comma inside the braces from being taken as a separator
        // between macro arguments.
        QCOMPARE(remaining, (QStringList{"pensettings.ini", "user.ini"}));
    }

    // A file that holds the content already keeps its inode and time stamp:
    // nothing was written. Any other content is replaced whole.
    void replaceIfChanged_data()
    {
        // Values must match the column type exactly. A bare string literal is stored as a QString,
        // which is why the byte columns get explicit QByteArray values.
        QTest::addColumn<QByteArray>("before"); // "<none>": no file
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("written");
        QTest::newRow("no file yet") << QByteArray("<none>") << QByteArray("a\nb") << true;
        QTest::newRow("same content") << QByteArray("a\nb") << QByteArray("a\nb") << false;
        // Both contents are three bytes long, so comparing sizes alone would wrongly report no
        // change.
        QTest::newRow("same size, other bytes") << QByteArray("a\nb") << QByteArray("a\nc") << true;
        QTest::newRow("longer file") << QByteArray("a\nb\nc") << QByteArray("a\nb") << true;
        QTest::newRow("emptied") << QByteArray("a") << QByteArray() << true;
        QTest::newRow("empty stays empty") << QByteArray() << QByteArray() << false;
    }
    void replaceIfChanged()
    {
        QFETCH(QByteArray, before);
        QFETCH(QByteArray, content);
        QFETCH(bool, written);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("file"));
        // Zeroed so that the row without a file has inode 0 as its old value. The new file's inode
        // differs from 0, and the comparison below then yields true, as "written" expects, without
        // a special case.
        struct stat old = {};
        if (before != "<none>") {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            QCOMPARE(file.write(before), before.size());
            file.close();
            QCOMPARE(::stat(QFile::encodeName(path).constData(), &old), 0);
        }

        QVERIFY(FileHelper::replaceIfChanged(path, content));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), content);
        struct stat now = {};
        QCOMPARE(::stat(QFile::encodeName(path).constData(), &now), 0);
        // A new file renamed over the old one has another inode, because both exist at the same
        // moment, while an untouched file keeps its number. Writing in place would also keep it,
        // so the rows with changed content fail if the file is overwritten instead of replaced.
        QCOMPARE(now.st_ino != old.st_ino, written);
        // No temporary file is left beside it.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("file")});
    }

    void replaceIfChangedFailsWhereNoFileCanBe()
    {
        QTemporaryDir dir;
        QString problem;
        QVERIFY(!FileHelper::replaceIfChanged(dir.filePath(QStringLiteral("missing/file")), "a", &problem));
        // Only the beginning is compared here, while the second case below expects the whole text.
        // Both calls share one string, so the second must overwrite the first reason.
        QVERIFY2(problem.startsWith(QStringLiteral("no temporary copy could be made in")),
                 qPrintable(problem));
        QVERIFY(!FileHelper::replaceIfChanged(dir.path(), "a", &problem));
        QCOMPARE(problem, QStringLiteral("a folder or a link loop is in its place"));
    }

    // Whatever lies at the path, the open returns at once, and only a
    // regular file is taken; the reason is told in the same words each time.
    void openRegularFile_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("opened");
        QTest::addColumn<QString>("problem");
        QTest::newRow("regular file") << "file" << true << QString();
        QTest::newRow("missing") << "missing" << false << "missing";
        QTest::newRow("folder") << "folder" << false << "not a regular file: a folder";
        // An ordinary blocking open for reading would wait here until some process opened the pipe
        // for writing, and the test would hang.
        QTest::newRow("pipe without a writer") << "fifo" << false << "not a regular file: a pipe";
        QTest::newRow("device") << "device" << false << "not a regular file: a device";
    }
    void openRegularFile()
    {
        QFETCH(QString, kind);
        QFETCH(bool, opened);
        QFETCH(QString, problem);
        QTemporaryDir dir;
        QString path = dir.filePath(QStringLiteral("status"));
        if (kind == QLatin1String("file")) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("Result=0\r\n");
        } else if (kind == QLatin1String("folder")) {
            QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("status")));
        } else if (kind == QLatin1String("fifo")) {
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        } else if (kind == QLatin1String("device")) {
            path = QStringLiteral("/dev/zero");
        }
        QFile file;
        // A starting text that no row expects. On success the reason must be cleared, not merely
        // left alone, since the "regular file" row compares it with an empty string.
        QString said = QStringLiteral("untouched");
        QCOMPARE(FileHelper::openRegularFile(&file, path, &said), opened);
        QCOMPARE(said, problem);
        // After a refusal the caller's QFile must be closed again, even if the path had to be
        // opened to find out its type.
        QCOMPARE(file.isOpen(), opened);
        if (opened) {
            // Bytes as they are: carriage returns are not dropped.
            QCOMPARE(file.readAll(), QByteArray("Result=0\r\n"));
            QVERIFY(!file.isWritable());
        }
    }

    // What the reader refuses, the save leaves alone: a pipe or a device in
    // the file's place, or at the end of a link, stays what it is, and the
    // reason is told; nothing waits for a pipe's writer.
    void replaceIfChangedRefusesWhatTheReaderRefuses_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("throughLink");
        QTest::addColumn<QString>("problem");
        QTest::newRow("pipe") << "fifo" << false << "is not a regular file: a pipe";
        QTest::newRow("link to a pipe") << "fifo" << true << "is not a regular file: a pipe";
        QTest::newRow("device") << "device" << false << "is not a regular file: a device";
        QTest::newRow("link to a device") << "device" << true << "is not a regular file: a device";
    }
    void replaceIfChangedRefusesWhatTheReaderRefuses()
    {
        QFETCH(QString, kind);
        QFETCH(bool, throughLink);
        QFETCH(QString, problem);
        QTemporaryDir dir;
        const QString node = dir.filePath(QStringLiteral("node"));
        if (kind == QLatin1String("fifo")) {
            // A pipe needs no privileges, so these rows run for any user, whereas the device rows
            // are skipped if mknod is refused.
            QCOMPARE(::mkfifo(QFile::encodeName(node).constData(), 0600), 0);
        } else if (::mknod(QFile::encodeName(node).constData(), S_IFCHR | 0600, makedev(1, 3)) != 0) {
            // Never a link to the system's own /dev/null: a save that wrote
            // through it would replace the machine's device.
            QSKIP("No device node can be made here (needs root)");
        }
        const QString path = throughLink ? dir.filePath(QStringLiteral("file")) : node;
        // The first argument is the target and the second the name of the new link, so "file"
        // points to "node".
        if (throughLink)
            QVERIFY(QFile::link(node, path));
        QString said;
        QVERIFY(!FileHelper::replaceIfChanged(path, "a\nb", &said));
        QVERIFY2(said.endsWith(problem), qPrintable(said));
        struct stat info = {};
        // Looks at the node itself, not at the path given to the save, so a replacement at the end
        // of the link is noticed too. Masking with S_IFMT leaves only the file type, which must
        // still be that of a pipe or a character device.
        QCOMPARE(::lstat(QFile::encodeName(node).constData(), &info), 0);
        QCOMPARE(info.st_mode & S_IFMT, kind == QLatin1String("fifo") ? mode_t(S_IFIFO) : mode_t(S_IFCHR));
        QCOMPARE(QFileInfo(path).isSymLink(), throughLink);
        // One entry for the node and one more for the link, if there is one; a higher count would
        // mean a temporary file was left behind. QDir::System makes the pipe or device count.
        QCOMPARE(QDir(dir.path())
                     .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System)
                     .size(),
                 throughLink ? 2 : 1);
    }

    // A link at the name is followed only where nobody else can have put it
    // there or changed it since: the person's own link in a folder nobody
    // else may write (a sticky folder, where nobody else may rename it, is
    // one such). Otherwise the file it names is left alone, with the reason.
    void replaceIfChangedFollowsOnlyLinksNobodyElseControls_data()
    {
        QTest::addColumn<bool>("othersLink");
        QTest::addColumn<int>("folderMode");
        QTest::addColumn<bool>("othersFolder");
        QTest::addColumn<bool>("secondHop");  // the link leads to a link in a closed folder
        QTest::addColumn<QString>("refusal"); // empty: followed
        QTest::newRow("own link, closed folder") << false << 0700 << false << false << QString();
        QTest::newRow("own link, folder open to all")
            << false << 0777 << false << false << "which others may write";
        QTest::newRow("own link, folder open to the group")
            << false << 0770 << false << false << "which others may write";
        QTest::newRow("own link, sticky folder open to all") << false << 01777 << false << false << QString();
        // The sticky bit does not restrain the owner of the folder, who may still rename or
        // replace entries in it. The same mode is therefore accepted in the row above and refused
        // here.
        QTest::newRow("own link, sticky folder of another user")
            << false << 01777 << true << false << "which belongs to another user (user id 65534)";
        QTest::newRow("another user's link, closed folder")
            << true << 0755 << false << false << "belongs to another user (user id 65534)";
        QTest::newRow("another user's link, sticky folder")
            << true << 01777 << false << false << "belongs to another user (user id 65534)";
        // Here the outer link lies in the private temporary directory and would pass by itself.
        // The refusal must come from the second link, so checking only the first one is not
        // enough.
        QTest::newRow("own link in an open folder, reached through an own link")
            << false << 0777 << false << true << "which others may write";
    }
    void replaceIfChangedFollowsOnlyLinksNobodyElseControls()
    {
        QFETCH(bool, othersLink);
        QFETCH(int, folderMode);
        QFETCH(bool, othersFolder);
        QFETCH(bool, secondHop);
        QFETCH(QString, refusal);
        // Giving files away takes root, so only the rows that change an owner are skipped for
        // other users.
        if ((othersLink || othersFolder) && ::geteuid() != 0)
            QSKIP("Needs root: gives a link or a folder to another user");
        const uid_t nobody = 65534;
        QTemporaryDir dir;
        const QString victim = dir.filePath(QStringLiteral("document"));
        QVERIFY(touch(victim));
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("links")));
        const QString folder = dir.filePath(QStringLiteral("links"));
        const QString link = folder + QStringLiteral("/user.ini");
        QVERIFY(QFile::link(victim, link));
        // lchown changes the link itself; chown would follow it and hand over the document
        // instead.
        if (othersLink)
            QCOMPARE(::lchown(QFile::encodeName(link).constData(), nobody, nobody), 0);
        if (othersFolder)
            QCOMPARE(::chown(QFile::encodeName(folder).constData(), nobody, nobody), 0);
        // Set with chmod because a mode given on creation would be reduced by the umask, and the
        // open folders might then not be open at all.
        QCOMPARE(::chmod(QFile::encodeName(folder).constData(), mode_t(folderMode)), 0);
        QString path = link;
        if (secondHop) {
            path = dir.filePath(QStringLiteral("user.ini"));
            QVERIFY(QFile::link(link, path));
        }

        QString said = QStringLiteral("untouched");
        const bool followed = FileHelper::replaceIfChanged(path, "a\nb", &said);
        // Opened only after the save: a handle taken earlier could still show the old content if
        // the file was replaced by another one.
        QFile file(victim);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // Holds for both outcomes: a followed link has its target rewritten and must not itself be
        // turned into a regular file.
        QVERIFY(QFileInfo(link).isSymLink());
        if (refusal.isEmpty()) {
            QVERIFY2(followed, qPrintable(said));
            QCOMPARE(file.readAll(), QByteArray("a\nb"));
            return;
        }
        QVERIFY(!followed);
        // The message must name the link that caused the refusal. In the row with two hops that is
        // links/user.ini, although the save was given the outer user.ini.
        QVERIFY2(said.startsWith(QStringLiteral("the link ") + link) && said.contains(refusal) &&
                     said.endsWith(QStringLiteral("it is not followed")),
                 qPrintable(said));
        // The "x" that touch() wrote is still there, so a refused save has not changed the
        // document.
        QCOMPARE(file.readAll(), QByteArray("x"));
        QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                 QStringList{QStringLiteral("user.ini")});
    }
};

int main(int argc, char** argv)
{
    // Must come before the test run, since Qt Test would otherwise try to interpret the argument
    // itself. The clean-up gets its own application object, and the exit code 0 is what
    // cleanInChild() requires to accept the output.
    if (argc == 2 && qstrcmp(argv[1], "--clean-working-directory") == 0) {
        QCoreApplication app(argc, argv);
        FileHelper::cleanWorkingDirectory();
        return 0;
    }
    QCoreApplication app(argc, argv);
    TestFileHelper test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_filehelper.moc"

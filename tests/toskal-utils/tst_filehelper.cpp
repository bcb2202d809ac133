#include "filehelper.h"
#include "globalsettings.h"

#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

namespace
{

bool touch(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write("x") == 1;
}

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
    if (!currentDirectory.isEmpty())
        child.setWorkingDirectory(currentDirectory);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--clean-working-directory")});
    if (!child.waitForFinished(30000) || child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0)
        return QByteArray("<child failed>");
    return child.readAllStandardOutput();
}

} // namespace

class TestFileHelper : public QObject
{
    Q_OBJECT

private slots:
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
                if (pipe == QLatin1String("fifo1"))
                    QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
                else
                    QVERIFY(touch(path));
            }
        }

        QByteArray expected = "directory " + directory.toUtf8() + " \n";
        if (!directoryExists)
            expected += "creating directory \n";
        QCOMPARE(cleanInChild(), expected);

        QVERIFY(QFileInfo(directory).isDir());
        QStringList remaining =
            QDir(directory).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System);
        remaining.sort();
        QStringList expectedRemaining;
        if (directoryExists) {
            expectedRemaining =
                QStringList{"debug",      "finger-toskal.ini", "fifo3",   "mcCache", "pensettings.ini",
                            "refifo.old", "stylus-toskal.ini", "user.ini"};
            QVERIFY(QFileInfo::exists(directory + QStringLiteral("/debug/trace.log")));
        }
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
        if (!userDirs.isEmpty()) {
            QFile file(home + QStringLiteral("/.config/user-dirs.dirs"));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(userDirs);
        }
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("HOME"), home);
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
        // Not even the superuser makes a folder in /proc.
        const QString current =
            writableCurrent ? root.filePath(QStringLiteral("current")) : QStringLiteral("/proc");
        const QString expected = home + QLatin1Char('/') + documents + QStringLiteral("/Toskal");

        QCOMPARE(cleanInChild(environment, current),
                 QByteArray("directory " + expected.toUtf8() + " \ncreating directory \n"));
        QVERIFY(QFileInfo(expected).isDir());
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
        QVERIFY(QDir().rename(documents, away));
        const QString withoutDocuments = FileHelper::workingDirectory();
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
        if (name == QLatin1String("unreadable") && ::geteuid() == 0)
            QSKIP("the superuser reads every file");

        QCOMPARE(FileHelper::fileExists(QFile::encodeName(dir.filePath(name)).constData()), exists);
    }

    void fileExistsWithoutPath()
    {
        QVERIFY(!FileHelper::fileExists(nullptr));
        QVERIFY(!FileHelper::fileExists(""));
    }

    void cleanCalibrationFiles_data()
    {
        QTest::addColumn<QStringList>("present");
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
        QCOMPARE(remaining, (QStringList{"pensettings.ini", "user.ini"}));
    }

    // A file that holds the content already keeps its inode and time stamp:
    // nothing was written. Any other content is replaced whole.
    void replaceIfChanged_data()
    {
        QTest::addColumn<QByteArray>("before"); // "<none>": no file
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("written");
        QTest::newRow("no file yet") << QByteArray("<none>") << QByteArray("a\nb") << true;
        QTest::newRow("same content") << QByteArray("a\nb") << QByteArray("a\nb") << false;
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
        QCOMPARE(now.st_ino != old.st_ino, written);
        // No temporary file is left beside it.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("file")});
    }

    void replaceIfChangedFailsWhereNoFileCanBe()
    {
        QTemporaryDir dir;
        QString problem;
        QVERIFY(!FileHelper::replaceIfChanged(dir.filePath(QStringLiteral("missing/file")), "a", &problem));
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
        QString said = QStringLiteral("untouched");
        QCOMPARE(FileHelper::openRegularFile(&file, path, &said), opened);
        QCOMPARE(said, problem);
        QCOMPARE(file.isOpen(), opened);
        if (opened) {
            // Bytes as they are: carriage returns are not dropped.
            QCOMPARE(file.readAll(), QByteArray("Result=0\r\n"));
            QVERIFY(!file.isWritable());
        }
    }

    // A pipe in the file's place is replaced like any file, without waiting
    // for a writer to compare its content.
    void replaceIfChangedReplacesAPipe()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("file"));
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        QString problem = QStringLiteral("untouched");
        QVERIFY(FileHelper::replaceIfChanged(path, "a\nb", &problem));
        QCOMPARE(problem, QString());
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("a\nb"));
    }
};

int main(int argc, char** argv)
{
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

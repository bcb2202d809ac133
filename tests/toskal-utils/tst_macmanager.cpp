/*
 * Exercises switching the program's login item on and off and checks the desktop entry that this
 * leaves behind. Some tests go through MacManager, which works on the user's own configuration
 * folder; others give platform::Autostart a temporary folder and a throwaway shell script as the
 * program. The entries are listed and read directly, then handed to desktop-file-validate, dex and
 * gio as child processes. A started script writes its argument count and path to a record file,
 * which the test polls, because the launch and the check run in separate processes.
 */
#include "logcapture.h"
#include "macmanager.h"
#include "platform/autostart.h"

#include <QGuiApplication>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

// The login item of the running program, written to and read from the user's
// autostart folder, and checked by the tools a desktop uses to start it.
class TestMacManager : public QObject
{
    Q_OBJECT

private:
    static QString autostartFolder()
    {
        // On Linux this location follows XDG_CONFIG_HOME, so the folder's parent is the value a
        // reader needs in that variable to find the same entries.
        return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
               QStringLiteral("/autostart");
    }

    static QStringList entryFiles(const QString& folder)
    {
        // The list comes sorted by name and leaves out folders, so expected lists must be sorted
        // too. A missing folder gives an empty list.
        return QDir(folder).entryList({QStringLiteral("*.desktop")}, QDir::Files, QDir::Name);
    }

    static void writeFile(const QString& path, const QByteArray& content)
    {
        // The file is flushed and closed when this object goes out of scope, so a script written
        // here is complete before anything starts it.
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
    }

    static QByteArray readFile(const QString& path)
    {
        QFile file(path);
        // A missing file reads as empty, which lets a polled comparison simply try again until a
        // script has written its record.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // Runs a tool to its end and returns what it printed, both streams.
    static QString runTool(const QString& program, const QStringList& arguments,
                           const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment())
    {
        // Output and failure are folded into one string, so an empty result means both silence and
        // exit code 0. A silent exit with code 1 gives "<exit 1>".
        QProcess tool;
        tool.setProcessEnvironment(env);
        tool.setProcessChannelMode(QProcess::MergedChannels);
        tool.start(program, arguments);
        // This is false after 60 seconds, and also when the program could not be started at all.
        if (!tool.waitForFinished(60000))
            return QStringLiteral("<%1 did not finish>").arg(program);
        return QString::fromUtf8(tool.readAll()) +
               (tool.exitCode() ? QStringLiteral("<exit %1>").arg(tool.exitCode()) : QString());
    }

    // The environment in which the autostart reader sees only the test's
    // own folder, never the machine's system-wide autostart entries.
    static QProcessEnvironment autostartEnvironment(const QString& configHome, const QString& emptyFolder)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), configHome);
        // An existing empty folder is named because an unset variable would fall back to /etc/xdg.
        env.insert(QStringLiteral("XDG_CONFIG_DIRS"), emptyFolder);
        return env;
    }

    static void requireTools()
    {
        // A tool that is not in PATH fails initTestCase, and Qt Test then runs none of the test
        // functions.
        QVERIFY2(!QStandardPaths::findExecutable(QStringLiteral("desktop-file-validate")).isEmpty(),
                 "desktop-file-validate (desktop-file-utils) is needed");
        QVERIFY2(!QStandardPaths::findExecutable(QStringLiteral("dex")).isEmpty(), "dex is needed");
        QVERIFY2(!QStandardPaths::findExecutable(QStringLiteral("gio")).isEmpty(),
                 "gio (libglib2.0-bin) is needed");
    }

private slots:
    void initTestCase() { requireTools(); }
    // The folder goes with all its content and is not made again, so a test that puts files there
    // first has to create it.
    void init() { QDir(autostartFolder()).removeRecursively(); }

    void enableWritesOneValidHiddenEntry()
    {
        LogCapture log;
        MacManager::runOnStartup(true);
        // Inserted again at every start with autostart on: still one item.
        MacManager::runOnStartup(true);
        // Both calls log, so two messages together with the single file below show that the second
        // call really ran and added no second entry.
        QCOMPARE(log.count(QStringLiteral("Set Autostart on Mac")), 2);

        QCOMPARE(entryFiles(autostartFolder()), QStringList{QStringLiteral("com.toskal.Toskal.desktop")});
        const QString entry = autostartFolder() + QStringLiteral("/com.toskal.Toskal.desktop");
        // An empty string means the validator accepted the entry without even a warning.
        QCOMPARE(runTool(QStringLiteral("desktop-file-validate"), {entry}), QString());
        // The line breaks on both sides make this match a whole line, not part of a longer key or
        // value.
        QVERIFY(readFile(entry).contains("\nX-Toskal-HideOnLaunch=true\n"));

        QTemporaryDir empty;
        const QString configHome = QFileInfo(autostartFolder()).path();
        // A dry run prints the command without executing it, so this test program is not started
        // again.
        const QString planned = runTool(QStringLiteral("dex"),
                                        {QStringLiteral("--dry-run"), QStringLiteral("--autostart"),
                                         QStringLiteral("--environment"), QStringLiteral("Toskal")},
                                        autostartEnvironment(configHome, empty.path()));
        QCOMPARE(
            planned.trimmed(),
            QStringLiteral("Executing command: %1 --hidden").arg(QCoreApplication::applicationFilePath()));
    }

    // The item of an earlier version, named after the program's file name and
    // a digest of its path, would start the program a second time.
    static QString olderEntryName(const QString& program)
    {
        // The digest covers the whole path, so programs with the same file name in different
        // folders get different entries: /elsewhere/Toskal gives "toskal-", eight hex digits and
        // ".desktop".
        return QFileInfo(program).completeBaseName().toLower() + QLatin1Char('-') +
               QString::fromLatin1(
                   QCryptographicHash::hash(program.toUtf8(), QCryptographicHash::Sha1).toHex().left(8)) +
               QStringLiteral(".desktop");
    }

    // Only the application's own item is ours: what others or the user wrote
    // stays, whatever program it starts.
    void disableRemovesTheOwnItemOnly()
    {
        const QString folder = autostartFolder();
        QVERIFY(QDir().mkpath(folder));
        const QString self = QCoreApplication::applicationFilePath();
        const QByteArray head = "[Desktop Entry]\nType=Application\nName=X\n";
        // This is the older item of the running program. It is left out of both expected lists
        // below, so switching autostart on must already remove it.
        writeFile(folder + QLatin1Char('/') + olderEntryName(self),
                  head + "Exec=\"" + self.toUtf8() + "\"\n");
        // The same naming scheme for another program's path: the entry has to stay.
        writeFile(folder + QLatin1Char('/') + olderEntryName(QStringLiteral("/elsewhere/Toskal")),
                  head + "Exec=/elsewhere/Toskal\n");
        // This one starts the running program but does not carry a name of ours, so the Exec line
        // alone must not get it removed.
        writeFile(folder + "/by-hand.desktop", head + "Exec=" + self.toUtf8() + "\n");
        writeFile(folder + "/other.desktop", head + "Exec=/usr/bin/true\n");
        writeFile(folder + "/notes.txt", "Exec=" + self.toUtf8() + "\n");
        QStringList others{"by-hand.desktop", olderEntryName(QStringLiteral("/elsewhere/Toskal")),
                           "other.desktop"};
        others.sort();

        MacManager::runOnStartup(true);
        QStringList withOwn = others;
        withOwn << QStringLiteral("com.toskal.Toskal.desktop");
        withOwn.sort();
        QCOMPARE(entryFiles(folder), withOwn);

        LogCapture log;
        MacManager::runOnStartup(false);
        QCOMPARE(log.count(QStringLiteral("Remove Autostart on Mac")), 1);
        QCOMPARE(entryFiles(folder), others);
        // entryFiles() lists only *.desktop, so this file needs a check of its own.
        QVERIFY(QFile::exists(folder + "/notes.txt"));

        // An older item alone goes as well.
        writeFile(folder + QLatin1Char('/') + olderEntryName(self),
                  head + "Exec=\"" + self.toUtf8() + "\"\n");
        // The call before has removed the current entry, so here the older one must be found
        // without it.
        MacManager::runOnStartup(false);
        QCOMPARE(entryFiles(folder), others);
    }

    void disableWithoutLoginItemOnlyLogs()
    {
        LogCapture log;
        MacManager::runOnStartup(false);
        QCOMPARE(log.count(QStringLiteral("Remove Autostart on Mac")), 1);
        // Either outcome will do: the folder was never created, or it holds no entries.
        QVERIFY(!QFileInfo::exists(autostartFolder()) || entryFiles(autostartFolder()).isEmpty());
    }

    void entryNamesAnyProgramPath_data()
    {
        QTest::addColumn<QString>("fileName");
        // The desktops' launchers take a doubled '%' inside quotes for two:
        // there the written line itself is checked.
        QTest::addColumn<QByteArray>("execLine");
        QTest::newRow("plain") << "Toskal" << QByteArray();
        QTest::newRow("blanks") << "My Toskal App" << QByteArray();
        QTest::newRow("quote and dollar") << "To\"sk$al" << QByteArray();
        QTest::newRow("backquote and backslash") << "To`sk\\al" << QByteArray();
        // Each '%' is doubled in the entry, so "Tos%kal %u" becomes "Tos%%kal %%u". The closing
        // quote followed at once by the line end shows that no argument comes after the path.
        QTest::newRow("percent") << "Tos%kal %u" << QByteArray("/with blank/Tos%%kal %%u\"\n");
        QTest::newRow("apostrophe and semicolon") << "To'sk;al&" << QByteArray();
        QTest::newRow("leading blank") << " Toskal" << QByteArray();
    }

    // The entry is valid and a desktop's launcher starts exactly the program,
    // with the whole path as one word and no arguments.
    void entryNamesAnyProgramPath()
    {
        QFETCH(QString, fileName);
        QFETCH(QByteArray, execLine);
        QTemporaryDir dir;
        const QString program = dir.path() + QStringLiteral("/with blank/") + fileName;
        const QString record = dir.path() + QStringLiteral("/started");
        QVERIFY(QDir().mkpath(QFileInfo(program).path()));
        // The script records its argument count and its own path. It uses printf with %s because a
        // shell's echo may interpret the backslash that one of the file names contains.
        writeFile(program, "#!/bin/sh\nprintf '%s %s\\n' \"$#\" \"$0\" > '" + record.toUtf8() + "'\n");
        QVERIFY(QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));

        // The autostart folder does not exist yet, so enable() has to create it.
        platform::Autostart autostart(dir.path() + QStringLiteral("/autostart"));
        QVERIFY(autostart.enable(program, platform::Autostart::Start::Shown));
        QCOMPARE(entryFiles(autostart.folder()), QStringList{QStringLiteral("com.toskal.Toskal.desktop")});
        QCOMPARE(runTool(QStringLiteral("desktop-file-validate"), {autostart.entryPath()}), QString());
        if (!execLine.isEmpty()) {
            QVERIFY(readFile(autostart.entryPath()).contains("\nExec=\"" + dir.path().toUtf8() + execLine));
            // A row with an expected line ends here and is never launched.
            return;
        }

        QCOMPARE(runTool(QStringLiteral("gio"), {QStringLiteral("launch"), autostart.entryPath()}),
                 QString());
        // The script may still be running when gio returns, so the record is polled. A path split
        // at its blank would change the count or the path; "0" followed by the full path means one
        // word and no arguments.
        QTRY_COMPARE_WITH_TIMEOUT(QString::fromUtf8(readFile(record)).trimmed(),
                                  QStringLiteral("0 %1").arg(program), 30000);
    }

    // The desktop's autostart reader really starts the program, with the whole
    // path as one word and the hidden-start argument alone.
    void desktopStartsTheLoginItem()
    {
        QTemporaryDir dir;
        const QString program = dir.path() + QStringLiteral("/with blank/Toskal");
        const QString record = dir.path() + QStringLiteral("/started");
        QVERIFY(QDir().mkpath(QFileInfo(program).path()));
        // Here the first argument is recorded as well, giving "1", the path and "--hidden" when
        // the entry is started as intended.
        writeFile(program, "#!/bin/sh\necho \"$# $0 $1\" > '" + record.toUtf8() + "'\n");
        QVERIFY(QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));

        // The last folder must be called autostart, since dex looks for that name below the
        // XDG_CONFIG_HOME set further down.
        platform::Autostart autostart(dir.path() + QStringLiteral("/config/autostart"));
        QVERIFY(autostart.enable(program, platform::Autostart::Start::Hidden));

        QTemporaryDir empty;
        const QString output =
            runTool(QStringLiteral("dex"),
                    {QStringLiteral("--wait"), QStringLiteral("--autostart"), QStringLiteral("--environment"),
                     QStringLiteral("Toskal")},
                    autostartEnvironment(dir.path() + QStringLiteral("/config"), empty.path()));
        // Other output from dex is tolerated; the mark that runTool() adds for a nonzero exit code
        // is not.
        QVERIFY2(!output.contains(QLatin1String("<exit")), qPrintable(output));
        QTRY_COMPARE_WITH_TIMEOUT(QString::fromUtf8(readFile(record)).trimmed(),
                                  QStringLiteral("1 %1 --hidden").arg(program), 30000);
    }

    void dockAndWindowCallsChangeNothingVisible()
    {
        MacManager::showDockIcon();
        MacManager::moveWindowsAboveDockAndMenuBar();
        // With no window open, neither call may create one.
        QVERIFY(QGuiApplication::allWindows().isEmpty());

        QWindow window;
        window.resize(100, 100);
        window.show();
        MacManager::moveWindowsAboveDockAndMenuBar();
        QVERIFY(window.isVisible());
        // Only this one flag is masked out and compared, so other flags the window has do not
        // matter.
        QCOMPARE(window.flags() & Qt::WindowStaysOnTopHint, Qt::WindowFlags());
    }
};

// The window test needs a GUI application object, which the guiless variant of this macro would
// not create.
QTEST_MAIN(TestMacManager)
#include "tst_macmanager.moc"

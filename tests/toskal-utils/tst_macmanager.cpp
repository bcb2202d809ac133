#include "logcapture.h"
#include "macmanager.h"
#include "platform/loginitems.h"

#include <QApplication>
#include <QCoreApplication>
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
        return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
               QStringLiteral("/autostart");
    }

    static QStringList entryFiles(const QString& folder)
    {
        return QDir(folder).entryList({QStringLiteral("*.desktop")}, QDir::Files, QDir::Name);
    }

    static void writeFile(const QString& path, const QByteArray& content)
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
    }

    static QByteArray readFile(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // Runs a tool to its end and returns what it printed, both streams.
    static QString runTool(const QString& program, const QStringList& arguments,
                           const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment())
    {
        QProcess tool;
        tool.setProcessEnvironment(env);
        tool.setProcessChannelMode(QProcess::MergedChannels);
        tool.start(program, arguments);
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
        env.insert(QStringLiteral("XDG_CONFIG_DIRS"), emptyFolder);
        return env;
    }

    static void requireTools()
    {
        QVERIFY2(!QStandardPaths::findExecutable(QStringLiteral("desktop-file-validate")).isEmpty(),
                 "desktop-file-validate (desktop-file-utils) is needed");
        QVERIFY2(!QStandardPaths::findExecutable(QStringLiteral("dex")).isEmpty(), "dex is needed");
    }

private slots:
    void initTestCase() { requireTools(); }
    void init() { QDir(autostartFolder()).removeRecursively(); }

    void enableWritesOneValidHiddenEntry()
    {
        LogCapture log;
        MacManager::runOnStartup(true);
        // Inserted again at every start with autostart on: still one item.
        MacManager::runOnStartup(true);
        QCOMPARE(log.count(QStringLiteral("Set Autostart on Mac")), 2);

        const QStringList files = entryFiles(autostartFolder());
        QCOMPARE(files.size(), 1);
        const QString entry = autostartFolder() + QLatin1Char('/') + files.first();
        QCOMPARE(runTool(QStringLiteral("desktop-file-validate"), {entry}), QString());
        QVERIFY(readFile(entry).contains("\nX-Toskal-HideOnLaunch=true\n"));

        QTemporaryDir empty;
        const QString configHome = QFileInfo(autostartFolder()).path();
        const QString planned = runTool(QStringLiteral("dex"),
                                        {QStringLiteral("--dry-run"), QStringLiteral("--autostart"),
                                         QStringLiteral("--environment"), QStringLiteral("Toskal")},
                                        autostartEnvironment(configHome, empty.path()));
        QCOMPARE(planned.trimmed(),
                 QStringLiteral("Executing command: %1").arg(QCoreApplication::applicationFilePath()));
    }

    void disableRemovesEveryEntryOfThisProgramOnly()
    {
        const QString folder = autostartFolder();
        QVERIFY(QDir().mkpath(folder));
        const QByteArray self = QCoreApplication::applicationFilePath().toUtf8();
        const QByteArray head = "[Desktop Entry]\nType=Application\nName=X\n";
        writeFile(folder + "/by-hand.desktop", head + "Exec=" + self + "\n");
        writeFile(folder + "/quoted.desktop", head + "Exec = \"" + self + "\" --minimized\n");
        writeFile(folder + "/other.desktop", head + "Exec=/usr/bin/true\n");
        writeFile(folder + "/no-exec.desktop", head);
        writeFile(folder + "/unbalanced.desktop", head + "Exec=\"" + self + "\n");
        writeFile(folder + "/other-group.desktop", "[Other]\nExec=" + self + "\n");
        writeFile(folder + "/notes.txt", "Exec=" + self + "\n");
        MacManager::runOnStartup(true);
        QCOMPARE(entryFiles(folder).size(), 7);

        LogCapture log;
        MacManager::runOnStartup(false);
        QCOMPARE(log.count(QStringLiteral("Remove Autostart on Mac")), 1);
        const QStringList expected{"no-exec.desktop", "other-group.desktop", "other.desktop",
                                   "unbalanced.desktop"};
        QCOMPARE(entryFiles(folder), expected);
        QVERIFY(QFile::exists(folder + "/notes.txt"));

        // Nothing of ours left: a second removal changes nothing.
        MacManager::runOnStartup(false);
        QCOMPARE(entryFiles(folder), expected);
    }

    void disableWithoutLoginItemOnlyLogs()
    {
        LogCapture log;
        MacManager::runOnStartup(false);
        QCOMPARE(log.count(QStringLiteral("Remove Autostart on Mac")), 1);
        QVERIFY(!QFileInfo::exists(autostartFolder()) || entryFiles(autostartFolder()).isEmpty());
    }

    void entryNamesAnyProgramPath_data()
    {
        QTest::addColumn<QString>("fileName");
        QTest::newRow("plain") << "Toskal";
        QTest::newRow("blanks") << "My Toskal App";
        QTest::newRow("quote and dollar") << "To\"sk$al";
        QTest::newRow("backquote and backslash") << "To`sk\\al";
        QTest::newRow("percent") << "Tos%kal %u";
        QTest::newRow("apostrophe and semicolon") << "To'sk;al&";
        QTest::newRow("leading blank") << " Toskal";
    }

    void entryNamesAnyProgramPath()
    {
        QFETCH(QString, fileName);
        QTemporaryDir dir;
        const QString program = dir.path() + QStringLiteral("/with blank/") + fileName;
        platform::LoginItemList items(dir.path() + QStringLiteral("/autostart"));

        const auto item = items.insertItemLast(QUrl::fromLocalFile(program), {});
        QVERIFY(item);
        QCOMPARE(runTool(QStringLiteral("desktop-file-validate"), {item->location}), QString());
        QCOMPARE(items.snapshot().size(), 1);
        const auto resolved = items.resolve(items.snapshot().first());
        QVERIFY(resolved);
        QCOMPARE(resolved->toLocalFile(), program);
    }

    // The desktop's autostart reader really starts the program, with the whole
    // path as one word and no arguments.
    void desktopStartsTheLoginItem()
    {
        QTemporaryDir dir;
        const QString program = dir.path() + QStringLiteral("/with blank/Toskal");
        const QString record = dir.path() + QStringLiteral("/started");
        QVERIFY(QDir().mkpath(QFileInfo(program).path()));
        writeFile(program, "#!/bin/sh\necho \"$# $0\" > '" + record.toUtf8() + "'\n");
        QVERIFY(QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));

        platform::LoginItemList items(dir.path() + QStringLiteral("/config/autostart"));
        QVERIFY(items.insertItemLast(QUrl::fromLocalFile(program),
                                     {{QLatin1String(platform::hideOnLaunchProperty), true}}));

        QTemporaryDir empty;
        const QString output =
            runTool(QStringLiteral("dex"),
                    {QStringLiteral("--wait"), QStringLiteral("--autostart"), QStringLiteral("--environment"),
                     QStringLiteral("Toskal")},
                    autostartEnvironment(dir.path() + QStringLiteral("/config"), empty.path()));
        QVERIFY2(!output.contains(QLatin1String("<exit")), qPrintable(output));
        QTRY_COMPARE_WITH_TIMEOUT(QString::fromUtf8(readFile(record)).trimmed(),
                                  QStringLiteral("0 %1").arg(program), 30000);
    }

    void dockAndWindowCallsChangeNothingVisible()
    {
        MacManager::showDockIcon();
        MacManager::moveWindowsAboveDockAndMenuBar();
        QVERIFY(QGuiApplication::allWindows().isEmpty());

        QWindow window;
        window.resize(100, 100);
        window.show();
        MacManager::moveWindowsAboveDockAndMenuBar();
        QVERIFY(window.isVisible());
        QCOMPARE(window.flags() & Qt::WindowStaysOnTopHint, Qt::WindowFlags());
    }
};

QTEST_MAIN(TestMacManager)
#include "tst_macmanager.moc"

/*
 * Tests D-Bus activation with the desktop's own tools against a session bus that the test starts.
 * The entry and service files are first compared as text, which needs no bus. Then a service file
 * naming the built program is written, the bus is started on its folder, and a launch request has
 * to bring Toskal up. The tests after that send their requests to this same instance, so the slots
 * depend on running in their declared order. The cleanup asks the instance to quit and then drops
 * the bus.
 */
#include "applicationrun.h"
#include "sessionbus.h"
#include "toskalbusclient.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <memory>

namespace
{

// Upper limit for each wait, not a delay: a wait ends as soon as its condition holds.
const int waitMs = 90000;
const QString appId = QStringLiteral("com.toskal.Toskal");

// Returns the value of the first matching key in the group. An unreadable file, a missing group
// and a missing key all give an empty string, so a comparison with a non-empty expected value
// fails in each case.
QString readGroup(const QString& path, const QString& group, const QString& key)
{
    // Desktop entries and service files share the key file form; lists are
    // read as written.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    bool inGroup = false;
    for (const QByteArray& raw : file.readAll().split('\n')) {
        // Trimming also drops a carriage return at the line's end. The key must be followed
        // directly by the equals sign, so a translated "Name[de]=" does not match "Name"; for
        // "Name=Toskal" the value starts at index 4 + 1 = 5.
        const QString line = QString::fromUtf8(raw).trimmed();
        if (line.startsWith(QLatin1Char('[')))
            inGroup = line == QLatin1Char('[') + group + QLatin1Char(']');
        else if (inGroup && line.startsWith(key + QLatin1Char('=')))
            return line.mid(key.size() + 1);
    }
    return QString();
}

} // namespace

// The desktop's way in: the menu entry asks for activation on the session
// bus, the bus starts Toskal through the installed service when it does not
// run, and the running instance takes the activation and the entry's
// actions.
class TestBusActivation : public QObject
{
    Q_OBJECT

private:
    // Created in initTestCase, filled by the launch test and handed to the bus there.
    QString serviceFolder = QDir::tempPath() + QStringLiteral("/services");
    // Null until the launch test creates it; runTool and the cleanup check for that.
    std::unique_ptr<SessionBus> bus;

    // Returns the tool's exit code, or -1 if it could not be started, did not finish in time or
    // crashed. When the wait fails, "said" is left as it was.
    int runTool(const QString& tool, const QStringList& arguments, QByteArray* said = nullptr)
    {
        QProcess process;
        // Before the bus exists the tool inherits the test's own environment, which is enough for
        // the validator.
        if (bus)
            process.setProcessEnvironment(bus->environment());
        // Error output is merged in, so a check that "said" is empty covers both streams.
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(tool, arguments);
        if (!process.waitForFinished(waitMs))
            return -1;
        if (said)
            *said = process.readAll();
        return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(QDir().mkpath(QDir::homePath() + QStringLiteral("/Documents/Toskal")));
        QVERIFY(QDir().mkpath(serviceFolder));
    }

    // Also runs after failed tests, so the bus may never have been created and the name may have
    // no owner.
    void cleanupTestCase()
    {
        if (!bus)
            return;
        ToskalBusClient client(bus->connection());
        const uint pid = client.ownerPid();
        if (pid > 0) {
            client.call(QStringLiteral("Quit"));
            QTRY_VERIFY_WITH_TIMEOUT(!bus->hasOwner(appId), waitMs);
            // Started by the bus, not by the test: ended by the test all the same.
            const QString exe = QFileInfo(QStringLiteral("/proc/%1/exe").arg(pid)).symLinkTarget();
            // By now the pid may be gone or belong to another process, so only one whose
            // executable is still the built program is killed. The canonical path is used because
            // the link in /proc has symbolic links resolved too.
            if (exe == QFileInfo(ApplicationRun::program()).canonicalFilePath())
                ::kill(pid_t(pid), SIGKILL);
        }
        bus.reset();
    }

    void entryAndServiceAgree()
    {
        const QString entry = QStringLiteral(TOSKAL_DESKTOP_FILE);
        // SingleMainWindow belongs to a newer version of the entry format than
        // this system's validator knows: the rest is validated, the key read.
        QCOMPARE(readGroup(entry, QStringLiteral("Desktop Entry"), QStringLiteral("SingleMainWindow")),
                 QStringLiteral("true"));
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        const QString checked = folder.filePath(QFileInfo(entry).fileName());
        {
            // The enclosing block closes both files, which writes out the copy before the
            // validator reads it.
            QFile in(entry), out(checked);
            QVERIFY(in.open(QIODevice::ReadOnly) && out.open(QIODevice::WriteOnly));
            for (const QByteArray& line : in.readAll().split('\n'))
                if (!line.startsWith("SingleMainWindow="))
                    out.write(line + '\n');
        }
        QByteArray said;
        QCOMPARE(runTool(QStringLiteral("desktop-file-validate"), {checked}, &said), 0);
        // The validator can print warnings and still exit with 0, so its output has to be empty as
        // well.
        QVERIFY2(said.isEmpty(), said.constData());
        // The desktop finds the bus name by the entry's file name.
        QCOMPARE(QFileInfo(entry).completeBaseName(), appId);
        QCOMPARE(readGroup(entry, QStringLiteral("Desktop Entry"), QStringLiteral("DBusActivatable")),
                 QStringLiteral("true"));
        QCOMPARE(readGroup(entry, QStringLiteral("Desktop Entry"), QStringLiteral("Actions")),
                 QStringLiteral("open;restart-engine;save-diagnostics;"));
        // Each id in the Actions list needs a group of its own, such as "Desktop Action open",
        // holding the name shown to the user.
        for (const auto& [action, name] :
             {std::pair{QStringLiteral("open"), QStringLiteral("Open Toskal")},
              std::pair{QStringLiteral("restart-engine"), QStringLiteral("Restart Engine")},
              std::pair{QStringLiteral("save-diagnostics"), QStringLiteral("Save Diagnostics")}}) {
            QCOMPARE(readGroup(entry, QStringLiteral("Desktop Action ") + action, QStringLiteral("Name")),
                     name);
        }

        const QString service = QStringLiteral(TOSKAL_SERVICE_FILE);
        QCOMPARE(readGroup(service, QStringLiteral("D-BUS Service"), QStringLiteral("Name")), appId);
        const QString exec = readGroup(service, QStringLiteral("D-BUS Service"), QStringLiteral("Exec"));
        // Only the two ends of the path are checked, so the installation folder between them may
        // vary.
        QVERIFY2(exec.startsWith(QLatin1Char('/')) && exec.endsWith(QStringLiteral("/Contents/MacOS/Toskal")),
                 qPrintable(exec));
    }

    void launchStartsToskalThroughTheService()
    {
        // The installed service, pointed at the built program.
        QFile service(serviceFolder + QStringLiteral("/com.toskal.Toskal.service"));
        QVERIFY(service.open(QIODevice::WriteOnly));
        // The name comes from the installed file, so a wrong name there makes the launch below
        // fail; only the program path is replaced.
        service.write(QStringLiteral("[D-BUS Service]\nName=%1\nExec=%2\n")
                          .arg(readGroup(QStringLiteral(TOSKAL_SERVICE_FILE), QStringLiteral("D-BUS Service"),
                                         QStringLiteral("Name")),
                               ApplicationRun::program())
                          .toUtf8());
        // Closed, and so written out, before the bus starts on this folder.
        service.close();
        bus = std::make_unique<SessionBus>(serviceFolder);
        QVERIFY2(bus->isRunning(), qPrintable(bus->errorString()));
        // Without an owner beforehand, an owner after the launch can only come from the
        // activation.
        QVERIFY(!bus->hasOwner(appId));

        QByteArray said;
        QCOMPARE(runTool(QStringLiteral("gapplication"), {QStringLiteral("launch"), appId}, &said), 0);
        // The tool returns once its call has been answered, so the name is checked without
        // waiting; the engine may take longer and is polled.
        QVERIFY2(bus->hasOwner(appId), said.constData());
        ToskalBusClient client(bus->connection());
        QTRY_VERIFY_WITH_TIMEOUT(client.property(QStringLiteral("EngineRunning")).toBool(), waitMs);
    }

    void runningInstanceTakesActivations_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("launch again") << QStringList{QStringLiteral("launch"), appId};
        QTest::newRow("open") << QStringList{QStringLiteral("action"), appId, QStringLiteral("open")};
        QTest::newRow("restart-engine")
            << QStringList{QStringLiteral("action"), appId, QStringLiteral("restart-engine")};
    }

    void runningInstanceTakesActivations()
    {
        QFETCH(QStringList, arguments);
        // Needs the instance started by the launch test; without a bus the test stops here instead
        // of using a null pointer.
        QVERIFY(bus);
        ToskalBusClient client(bus->connection());
        const uint pid = client.ownerPid();
        QVERIFY(pid > 0);
        QByteArray said;
        QCOMPARE(runTool(QStringLiteral("gapplication"), arguments, &said), 0);
        QVERIFY2(said.isEmpty(), said.constData());
        // The same instance, no second one.
        QCOMPARE(client.ownerPid(), pid);
        // Holds for the restart-engine row too: the action must not leave the engine stopped.
        QVERIFY(client.property(QStringLiteral("EngineRunning")).toBool());
    }
};

QTEST_GUILESS_MAIN(TestBusActivation)
#include "tst_busactivation.moc"

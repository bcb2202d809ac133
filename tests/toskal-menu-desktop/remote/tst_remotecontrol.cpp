/*
 * Starts the application as a process of its own on a private session bus and judges it by three
 * traces: the replies to its D-Bus calls, the signals the client has recorded and the text the
 * process has written. Bus, application and client are shared by the test functions, which Qt Test
 * runs in the order they are declared. One application serves from initTestCase() until the Quit
 * test ends it; the tests after that start their own. Order therefore matters: a test finds the
 * calibration, the input mode and the counts that the tests before it left behind.
 */
#include "applicationrun.h"
#include "sessionbus.h"
#include "toskalbusclient.h"

#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QXmlStreamReader>
#include <QtTest>

#include <algorithm>
#include <memory>

namespace
{

// An upper bound in milliseconds, not a delay: a wait ends as soon as its condition holds. It has
// to cover the slowest case too, the engine that crashes through all its restarts before it is
// given up.
const int waitMs = 90000;

// Error names are part of what scripts rely on, so verifyError() compares them whole; of the
// message it looks for a part only.
const QString notReady = QStringLiteral("com.toskal.Toskal1.Error.NotReady");
const QString invalidArgument = QStringLiteral("com.toskal.Toskal1.Error.InvalidArgument");
const QString failed = QStringLiteral("com.toskal.Toskal1.Error.Failed");

// An interface's members as one comparable list: methods with their
// arguments, signals, properties.
QStringList members(QXmlStreamReader& xml, const QString& interfaceName)
{
    // One entry for each member. A method M with one string argument a gives "method M a:s:in", a
    // readable boolean property P gives "property P b read". Elements of other kinds, such as
    // annotations, add nothing, so a difference in them does not count.
    QStringList found;
    QString current;
    bool inside = false;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            const auto attribute = [&](const char* name) {
                return xml.attributes().value(QLatin1String(name)).toString();
            };
            if (xml.name() == QLatin1String("interface")) {
                // The XML from the bus describes several interfaces, and a member's name alone
                // does not tell whose it is. This flag keeps the members of the others out.
                inside = attribute("name") == interfaceName;
            } else if (!inside) {
                continue;
            } else if (xml.name() == QLatin1String("method") || xml.name() == QLatin1String("signal")) {
                // Kept for the arguments that follow: an argument without a direction counts as
                // "in" for a method, as D-Bus has it, and stays without one for a signal. A file
                // that leaves "in" out thus equals a bus that spells it out.
                current = xml.name().toString() + QLatin1Char(' ') + attribute("name");
                found.append(current);
            } else if (xml.name() == QLatin1String("arg")) {
                // Arguments of a signal have no direction.
                const QString direction =
                    attribute("direction").isEmpty() && current.startsWith(QLatin1String("method"))
                        ? QStringLiteral("in")
                        : attribute("direction");
                // Arguments stand inside their method or signal, so the last entry is the one they
                // belong to. This needs the entries in document order, which is why sorting waits
                // until the end.
                found.last() +=
                    QStringLiteral(" %1:%2:%3").arg(attribute("name"), attribute("type"), direction);
            } else if (xml.name() == QLatin1String("property")) {
                found.append(QStringLiteral("property %1 %2 %3")
                                 .arg(attribute("name"), attribute("type"), attribute("access")));
            }
        } else if (xml.isEndElement() && xml.name() == QLatin1String("interface")) {
            inside = false;
        }
    }
    // The order in which members are declared means nothing to a caller, so it must not make two
    // descriptions differ. The order of arguments does, and it is kept within each entry.
    found.sort();
    return found;
}

// Linux keeps one folder for each thread of a process under /proc/<pid>/task, so counting folders
// counts threads. For a process that has ended the folder is gone and the result is 0.
int threadCount(qint64 pid)
{
    return QDir(QStringLiteral("/proc/%1/task").arg(pid)).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size();
}

// A file that cannot be read gives one entry that equals no member, so that the comparison with
// the bus fails instead of passing over a missing description.
QStringList membersOfFile(const QString& path, const QString& interfaceName)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {QStringLiteral("cannot read ") + path};
    QXmlStreamReader xml(&file);
    return members(xml, interfaceName);
}

} // namespace

// The running application on a private session bus, as scripts and the
// desktop meet it: the described interface, its properties and signal,
// every method, refusals while the engine cannot take commands, and one
// owner of the name only.
class TestRemoteControl : public QObject
{
    Q_OBJECT

private:
    // Declared first and so destroyed last: the application and the client both live on this bus.
    std::unique_ptr<SessionBus> bus;
    std::unique_ptr<ApplicationRun> app;
    std::unique_ptr<ToskalBusClient> client;

    // Works on a copy, so a scenario reaches only the process started with it and the bus's own
    // environment stays as it was.
    QProcessEnvironment environment(const QString& scenario) const
    {
        QProcessEnvironment environment = bus->environment();
        environment.insert(QStringLiteral("TOSKAL_SIM_SCENARIO"), scenario);
        return environment;
    }

    // Starts the application and waits until it owns the name and shows a
    // status the engine wrote.
    void start(const QString& scenario, int settledStatus = 1)
    {
        // The client comes before the application so that it is there for the first signals; the
        // last check in here reads them from its record. A new client also starts with an empty
        // record. The old ApplicationRun is destroyed only after the new one has been made, so a
        // caller must have ended the earlier application, as the tests do by waiting after Quit.
        client = std::make_unique<ToskalBusClient>(bus->connection());
        app = std::make_unique<ApplicationRun>(environment(scenario));
        QVERIFY(app->started());
        QTRY_VERIFY2_WITH_TIMEOUT(bus->hasOwner(ToskalBusClient::service), qPrintable(app->describe()),
                                  waitMs);
        // 1 is the code of "Starting up...", never one to settle on, so as the default it stands
        // for any status in which the engine takes commands: the first start settles on -6 with
        // Ready true. A scenario that never gets ready has to name its status, such as -1 or -12,
        // or the wait for Ready would run out.
        if (settledStatus != 1) {
            QTRY_VERIFY2_WITH_TIMEOUT(client->property(QStringLiteral("Status")).toInt() == settledStatus,
                                      qPrintable(app->describe()), waitMs);
        } else {
            QTRY_VERIFY2_WITH_TIMEOUT(client->property(QStringLiteral("Ready")).toBool(),
                                      qPrintable(app->describe()), waitMs);
        }
        // Also announced: the signals sent on the way have arrived, the
        // status itself last.
        const int shown = client->property(QStringLiteral("Status")).toInt();
        QTRY_VERIFY_WITH_TIMEOUT(!client->statuses.isEmpty() && client->statuses.constLast().first == shown,
                                 waitMs);
    }

    // A refusal has to be an error reply with exactly this name. A caller that expects no
    // particular text passes QString(), which is found in every message.
    static void verifyError(const QDBusMessage& reply, const QString& name, const QString& part)
    {
        QCOMPARE(reply.type(), QDBusMessage::ErrorMessage);
        QCOMPARE(reply.errorName(), name);
        QVERIFY2(reply.errorMessage().contains(part), qPrintable(reply.errorMessage()));
    }

    // Prints the error's message on failure, so the log shows why the application refused.
    static void verifyDone(const QDBusMessage& reply)
    {
        QVERIFY2(reply.type() == QDBusMessage::ReplyMessage, qPrintable(reply.errorMessage()));
    }

private slots:
    void initTestCase()
    {
        // Made before the application starts; mkpath() also succeeds when the folder is already
        // there.
        QVERIFY(QDir().mkpath(QDir::homePath() + QStringLiteral("/Documents/Toskal")));
        bus = std::make_unique<SessionBus>();
        QVERIFY2(bus->isRunning(), qPrintable(bus->errorString()));
        // A calibration long enough to be asked about while it runs.
        start(QStringLiteral("calibration-time 4000"));
    }

    void cleanupTestCase()
    {
        // The users of the bus go before the bus. After the last test the application's pointer is
        // already empty, and resetting it again does nothing.
        app.reset();
        client.reset();
        bus.reset();
    }

    void introspectionMatchesInstalledDescription()
    {
        // Asks with gdbus, a client that shares no code with the application, first for the
        // readable listing and then for the XML. The environment set here leads it to the private
        // bus and stays set for the second start of the same QProcess.
        QProcess gdbus;
        gdbus.setProcessEnvironment(bus->environment());
        const QStringList address{QStringLiteral("introspect"),    QStringLiteral("--session"),
                                  QStringLiteral("--dest"),        ToskalBusClient::service,
                                  QStringLiteral("--object-path"), ToskalBusClient::path};
        gdbus.start(QStringLiteral("gdbus"), address);
        QVERIFY(gdbus.waitForFinished(waitMs));
        const QString shown = QString::fromUtf8(gdbus.readAllStandardOutput());
        QVERIFY2(shown.contains(QStringLiteral("interface com.toskal.Toskal1")), qPrintable(shown));
        QVERIFY2(shown.contains(QStringLiteral("Calibrate();")), qPrintable(shown));
        QVERIFY2(shown.contains(QStringLiteral("StatusChanged(")), qPrintable(shown));

        gdbus.start(QStringLiteral("gdbus"), address + QStringList{QStringLiteral("--xml")});
        QVERIFY(gdbus.waitForFinished(waitMs));
        const QByteArray xml = gdbus.readAllStandardOutput();
        for (const auto& [file, interfaceName] :
             {std::pair{QStringLiteral(TOSKAL_INTERFACE_XML), QStringLiteral("com.toskal.Toskal1")},
              std::pair{QStringLiteral(TOSKAL_APPLICATION_XML),
                        QStringLiteral("org.freedesktop.Application")}}) {
            // A new reader for each interface, since members() reads its stream to the end.
            QXmlStreamReader reader(xml);
            // An interface the bus does not show gives an empty list. That is caught by itself,
            // before the comparison, and the whole XML is printed.
            const QStringList onBus = members(reader, interfaceName);
            QVERIFY2(!onBus.isEmpty(), xml.constData());
            QCOMPARE(onBus, membersOfFile(file, interfaceName));
        }
    }

    void propertiesFollowTheScene()
    {
        // Reads what the start left behind, so no command may come before this test. Ready is true
        // although the status is -6: an engine without a calibration still takes commands, or
        // Calibrate could never be called.
        const QVariantMap properties = client->properties();
        // Not calibrated in a fresh home.
        QCOMPARE(properties.value(QStringLiteral("Status")).toInt(), -6);
        QCOMPARE(properties.value(QStringLiteral("StatusText")).toString(),
                 QStringLiteral("Started, Toskal not calibrated."));
        QCOMPARE(properties.value(QStringLiteral("Ready")).toBool(), true);
        QCOMPARE(properties.value(QStringLiteral("EngineRunning")).toBool(), true);
        QCOMPARE(properties.value(QStringLiteral("Input")).toString(), QStringLiteral("finger"));
        // Announced as it came.
        QVERIFY(client->statuses.contains(qMakePair(-6, QStringLiteral("Started, Toskal not calibrated."))));
        QVERIFY(client->sawChange(QStringLiteral("StatusText"),
                                  QStringLiteral("Started, Toskal not calibrated.")));
    }

    void calibrateRunsTheToolAndReportsEveryStatus()
    {
        // Both records are emptied before the call, so that entries 0 and 1 below are the busy and
        // the final status of this calibration and not those of the start. The number of
        // calibrations checked at the end covers the application's whole run, so no earlier test
        // may start one.
        client->statuses.clear();
        client->propertyChanges.clear();
        verifyDone(client->call(QStringLiteral("Calibrate")));
        QVERIFY2(app->waitForOutput("touch calibration started", waitMs), qPrintable(app->describe()));
        QVERIFY2(app->waitForOutput("returned from", waitMs), qPrintable(app->describe()));

        // Busy: the window's buttons are off, and so is the interface.
        QTRY_VERIFY_WITH_TIMEOUT(client->sawChange(QStringLiteral("Ready"), false), waitMs);
        // The calibration may be over by now, and a second Calibrate would then be taken and start
        // another run. The refusal is only asked for while the busy code is still shown.
        if (client->property(QStringLiteral("Status")).toInt() == -11)
            verifyError(client->call(QStringLiteral("Calibrate")), notReady,
                        QStringLiteral("cannot take commands"));

        QTRY_VERIFY_WITH_TIMEOUT(client->statuses.size() >= 2, waitMs);
        // The busy code keeps the text shown before it.
        QCOMPARE(client->statuses.at(0), qMakePair(-11, QStringLiteral("Started, Toskal not calibrated.")));
        QCOMPARE(client->statuses.at(1), qMakePair(0, QStringLiteral("Started and ready")));
        QVERIFY(client->sawChange(QStringLiteral("Status"), 0));
        QVERIFY(client->sawChange(QStringLiteral("StatusText"), QStringLiteral("Started and ready")));
        // Waiting for Ready here also leaves the engine free for the next test.
        QTRY_VERIFY_WITH_TIMEOUT(client->sawChange(QStringLiteral("Ready"), true), waitMs);
        // One tool run for the one command taken.
        QCOMPARE(app->count("touch calibration started"), 1);
    }

    void setInput_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QByteArray>("engineSays");
        // Stylus comes first because the application starts with finger: each row then really
        // changes the mode, and there is a change to be announced. The finger row comes last
        // because the test of refused modes expects to find finger.
        QTest::newRow("stylus") << QStringLiteral("stylus") << QByteArray("command s: stylus input");
        QTest::newRow("finger") << QStringLiteral("finger") << QByteArray("command f: finger input");
    }

    void setInput()
    {
        QFETCH(QString, mode);
        QFETCH(QByteArray, engineSays);
        // The command of the row before may still be on its way, and a call made then would be
        // refused.
        QTRY_VERIFY_WITH_TIMEOUT(client->property(QStringLiteral("Ready")).toBool(), waitMs);
        // Leaves only changes from this call on, so an announcement from an earlier row cannot
        // satisfy the wait below.
        client->propertyChanges.clear();
        verifyDone(client->call(QStringLiteral("SetInput"), {mode}));
        QVERIFY2(app->waitForOutput(engineSays, waitMs), qPrintable(app->describe()));
        QCOMPARE(client->property(QStringLiteral("Input")).toString(), mode);
        QTRY_VERIFY_WITH_TIMEOUT(client->sawChange(QStringLiteral("Input"), mode), waitMs);
    }

    void setInputRefusesOtherModes()
    {
        // Tests before this one have run the tool, so the count is compared with itself and not
        // with zero: a mode that is refused must not start a run.
        const int runs = app->count("returned from");
        verifyError(client->call(QStringLiteral("SetInput"), {QStringLiteral("pen")}), invalidArgument,
                    QStringLiteral("\"finger\" or \"stylus\""));
        QCOMPARE(client->property(QStringLiteral("Input")).toString(), QStringLiteral("finger"));
        QCOMPARE(app->count("returned from"), runs);
    }

    void resetShowsNotCalibratedAtOnce()
    {
        QTRY_VERIFY_WITH_TIMEOUT(client->property(QStringLiteral("Ready")).toBool(), waitMs);
        // The start has already announced -6 with the same text. Without emptying the record that
        // old entry would satisfy the wait below before Reset had any effect.
        client->statuses.clear();
        verifyDone(client->call(QStringLiteral("Reset")));
        // A status of the engine's last input command may come first.
        QTRY_VERIFY_WITH_TIMEOUT(
            client->statuses.contains(qMakePair(-6, QStringLiteral("Started, Toskal not calibrated."))),
            waitMs);
        QVERIFY2(app->waitForOutput("command 0: calibration reset", waitMs), qPrintable(app->describe()));
    }

    // Hundreds of commands sent at once, as a script gone wrong sends them:
    // one of a kind goes to the engine at a time, the others are refused
    // while it is on its way, and the application keeps answering with a
    // bounded number of threads.
    void commandFloodsStayBounded_data()
    {
        QTest::addColumn<QString>("method");
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QByteArray>("engineSays");
        QTest::newRow("Reset") << QStringLiteral("Reset") << QStringList{}
                               << QByteArray("command 0: calibration reset");
        // No engine text for this row: which of the 400 calls are taken depends on timing, so the
        // mode the engine is told last is not known beforehand. The test compares the Input
        // property with the last call taken instead.
        QTest::newRow("SetInput") << QStringLiteral("SetInput")
                                  << QStringList{QStringLiteral("stylus"), QStringLiteral("finger")}
                                  << QByteArray();
    }

    void commandFloodsStayBounded()
    {
        QFETCH(QString, method);
        QFETCH(QStringList, arguments);
        QFETCH(QByteArray, engineSays);
        QTRY_VERIFY_WITH_TIMEOUT(client->property(QStringLiteral("Ready")).toBool(), waitMs);
        // The runs of the commands before have ended: each started run logs
        // the status it found, and each ended one its tool's return.
        QTRY_COMPARE_WITH_TIMEOUT(app->count("current toskal status = "), app->count("returned from"),
                                  waitMs);
        // The count runs on through the application's life, so the runs of this flood are the
        // difference to this number. With 5 runs before and 3 calls taken, the wait below ends at
        // 8. A run still open from an earlier test would spoil the sum, hence the wait above.
        const int toolRunsBefore = app->count("returned from");
        QDBusConnection connection = bus->connection();
        QList<QDBusPendingCall> calls;
        // Sent without waiting for replies, so that calls pile up at the application. With two
        // arguments the even calls ask for stylus and the odd ones for finger; call 399, the last,
        // asks for finger.
        for (int i = 0; i < 400; ++i) {
            QDBusMessage call = QDBusMessage::createMethodCall(
                ToskalBusClient::service, ToskalBusClient::path, ToskalBusClient::interfaceName, method);
            if (!arguments.isEmpty())
                call << arguments.at(i % arguments.size());
            calls.append(connection.asyncCall(call, waitMs));
        }
        // The highest number of threads seen. Both conditions below take a sample each time they
        // are polled, so the count covers the time of the calls and the time in which the tools
        // still run.
        int most = 0;
        const auto allAnswered = [&] {
            most = qMax(most, threadCount(app->pid()));
            return std::all_of(calls.cbegin(), calls.cend(),
                               [](const QDBusPendingCall& call) { return call.isFinished(); });
        };
        QTRY_VERIFY_WITH_TIMEOUT(allAnswered(), waitMs);
        int taken = 0;
        QString lastTaken;
        QSet<QString> refusals;
        // Replies are read by the index of their call, which gives back the argument sent with it.
        // If calls 0 and 37 were taken, 37 % 2 is 1 and the mode must end as finger. This holds
        // because the bus delivers the messages of one connection in the order they were sent.
        for (int i = 0; i < calls.size(); ++i) {
            const QDBusMessage reply = calls.at(i).reply();
            if (reply.type() == QDBusMessage::ReplyMessage) {
                ++taken;
                if (!arguments.isEmpty())
                    lastTaken = arguments.at(i % arguments.size());
            } else
                refusals.insert(reply.errorName() + QLatin1Char(' ') + reply.errorMessage());
        }
        // The engine was ready before the flood, so at least the first call has to get through.
        // How many more do is a matter of speed and is left open.
        QVERIFY(taken >= 1);
        // Refused while one is on its way, or while the engine is busy with
        // what the last one started.
        for (const QString& refusal : qAsConst(refusals))
            QVERIFY2(refusal.startsWith(notReady + QStringLiteral(" The engine cannot take commands now: ")),
                     qPrintable(refusal));
        // If all 400 were taken there is no refusal to look at. Otherwise at least one must give
        // the busy command as its reason, and not only the engine's status.
        QVERIFY2(taken == 400 ||
                     refusals.contains(
                         notReady +
                         QStringLiteral(" The engine cannot take commands now: it is busy with a command.")),
                 qPrintable(QStringList(refusals.values()).join(QLatin1Char('\n'))));
        // Every command taken runs its tool once, and only those.
        const auto runsDone = [&] {
            most = qMax(most, threadCount(app->pid()));
            // Too few runs would mean that a call was answered as done but its command lost, so
            // the wait goes on until the runs have caught up with the calls taken.
            return app->count("returned from") - toolRunsBefore == taken;
        };
        QTRY_VERIFY2_WITH_TIMEOUT(runsDone(),
                                  qPrintable(QStringLiteral("%1 taken, %2 tool runs\n%3")
                                                 .arg(taken)
                                                 .arg(app->count("returned from") - toolRunsBefore)
                                                 .arg(app->describe())),
                                  waitMs);
        // A bound far below the number of calls: a thread for each waiting call would go well
        // beyond 40.
        QVERIFY2(most <= 40, qPrintable(QStringLiteral("%1 threads, %2 of 400 taken").arg(most).arg(taken)));
        qInfo("%d of 400 taken, at most %d threads; refused: %s", taken, most,
              qPrintable(QStringList(refusals.values()).join(QStringLiteral(" | "))));
        if (!engineSays.isEmpty())
            QVERIFY2(app->waitForOutput(engineSays, waitMs), qPrintable(app->describe()));
        else
            QCOMPARE(client->property(QStringLiteral("Input")).toString(), lastTaken);
        // Leaves the engine ready for the next row or test.
        QTRY_VERIFY_WITH_TIMEOUT(client->property(QStringLiteral("Ready")).toBool(), waitMs);
    }

    void restartEngineRefusedWhileItRuns()
    {
        // The engine from the first start is still running here, so the request has to be refused.
        // The missing log line shows that it was turned away before any restart began.
        verifyError(client->call(QStringLiteral("RestartEngine")), notReady,
                    QStringLiteral("engine is running"));
        QVERIFY(!app->output().contains("Restart Engine\n"));
    }

    void saveDiagnostics_data()
    {
        // A row with an empty error expects the file to be written. In the others the error name
        // tells a path refused beforehand (InvalidArgument) from a write that was tried and did
        // not work (Failed).
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QString>("reason");
        const QString tmp = QDir::tempPath();
        QTest::newRow("written") << tmp + QStringLiteral("/bus.tar.gz") << QString() << QString();
        QTest::newRow("relative") << QStringLiteral("bus.tar.gz") << invalidArgument
                                  << QStringLiteral(
                                         "Diagnostics not saved: the path bus.tar.gz is not absolute");
        QTest::newRow("no folder") << tmp + QStringLiteral("/none/bus.tar.gz") << invalidArgument
                                   << QStringLiteral("does not exist");
        // Passes the checks, then cannot be written.
        QTest::newRow("unwritable") << QStringLiteral("/proc/bus.tar.gz") << failed
                                    << QStringLiteral("Diagnostics not saved:");
    }

    void saveDiagnostics()
    {
        QFETCH(QString, path);
        QFETCH(QString, error);
        QFETCH(QString, reason);
        const QDBusMessage reply = client->call(QStringLiteral("SaveDiagnostics"), {path});
        if (!error.isEmpty()) {
            verifyError(reply, error, reason);
            return;
        }
        verifyDone(reply);
        // The reply carries the path of the file written. value(0) gives an invalid QVariant for a
        // reply without arguments, so that case ends as a failed comparison and not as an access
        // past the list.
        QCOMPARE(reply.arguments().value(0).toString(), path);
        QProcess tar;
        // Lists the archive without unpacking it. The entries lie in a folder named after the
        // file: bus.tar.gz holds bus/supervisor.txt.
        tar.start(QStringLiteral("tar"), {QStringLiteral("-tzf"), path});
        QVERIFY(tar.waitForFinished(waitMs));
        QVERIFY(tar.readAllStandardOutput().contains("bus/supervisor.txt"));
    }

    void showWindowAndActivation_data()
    {
        QTest::addColumn<QString>("interface");
        QTest::addColumn<QString>("method");
        QTest::addColumn<QVariantList>("arguments");
        QTest::addColumn<QString>("error");
        const QString application = QStringLiteral("org.freedesktop.Application");
        QTest::newRow("ShowWindow") << ToskalBusClient::interfaceName << QStringLiteral("ShowWindow")
                                    << QVariantList() << QString();
        QTest::newRow("Activate") << application << QStringLiteral("Activate") << QVariantList{QVariantMap()}
                                  << QString();
        // ActivateAction takes the action's name, a list of parameters and the platform data. The
        // empty QVariantList and QVariantMap are sent as "av" and "a{sv}", the types the interface
        // asks for, so they cannot be left out.
        QTest::newRow("open action") << application << QStringLiteral("ActivateAction")
                                     << QVariantList{QStringLiteral("open"), QVariantList(), QVariantMap()}
                                     << QString();
        // The engine runs: nothing to restart, but the desktop's call is answered.
        QTest::newRow("restart-engine action")
            << application << QStringLiteral("ActivateAction")
            << QVariantList{QStringLiteral("restart-engine"), QVariantList(), QVariantMap()} << QString();
        QTest::newRow("unknown action") << application << QStringLiteral("ActivateAction")
                                        << QVariantList{QStringLiteral("fly"), QVariantList(), QVariantMap()}
                                        << QStringLiteral("org.freedesktop.DBus.Error.InvalidArgs");
        QTest::newRow("Open") << application << QStringLiteral("Open")
                              << QVariantList{QStringList{QStringLiteral("file:///tmp/x")}, QVariantMap()}
                              << QStringLiteral("org.freedesktop.DBus.Error.NotSupported");
    }

    void showWindowAndActivation()
    {
        QFETCH(QString, interface);
        QFETCH(QString, method);
        QFETCH(QVariantList, arguments);
        QFETCH(QString, error);
        // The interface is named for each call, because the rows go to Toskal's own interface and
        // to the desktop's standard one on the same object.
        const QDBusMessage reply = client->callInterface(interface, method, arguments);
        if (error.isEmpty())
            verifyDone(reply);
        else
            verifyError(reply, error, QString());
        // Checked after each row: neither an unknown action nor an unsupported call may end the
        // application.
        QVERIFY(app->isRunning());
    }

    void secondInstanceDoesNotTakeTheName()
    {
        // The bus itself tells which process owns the name, so a takeover would show as another
        // process id.
        const uint owner = client->ownerPid();
        QCOMPARE(qint64(owner), app->pid());
        ApplicationRun second(bus->environment());
        QVERIFY(second.started());
        // The second start has asked the first for its window: it lost the
        // single-instance check and goes no further.
        QVERIFY2(app->waitForOutput("Pressed on dock icon", waitMs), qPrintable(app->describe()));
        QCOMPARE(client->ownerPid(), owner);
        QVERIFY(!second.output().contains("session bus"));
    }

    void quitEndsTheApplicationInOrder()
    {
        // The shared application ends here, so tests that need it belong above. The reply must
        // still arrive although the process is about to end, and the name must be free afterwards
        // for the next start.
        const QDBusMessage reply = client->call(QStringLiteral("Quit"));
        verifyDone(reply);
        QVERIFY2(app->waitForEnd(waitMs), qPrintable(app->describe()));
        QVERIFY2(app->endedNormallyWith(0), qPrintable(app->describe()));
        QVERIFY(app->output().contains("Quit Toskal clicked"));
        QVERIFY(!bus->hasOwner(ToskalBusClient::service));
    }

    // Not connected: nothing is taken, nothing waits for the engine.
    void commandsRefusedWhileTheEngineIsNotReady()
    {
        // This status never gets ready, so it is named for start() to wait for.
        start(QStringLiteral("status -1"), -1);
        const QVariantMap properties = client->properties();
        QCOMPARE(properties.value(QStringLiteral("Ready")).toBool(), false);
        QCOMPARE(properties.value(QStringLiteral("EngineRunning")).toBool(), true);
        QCOMPARE(properties.value(QStringLiteral("StatusText")).toString(),
                 QStringLiteral("Not connected to Toskal.\nPlease connect the USB cable."));
        for (const auto& [method, arguments] :
             {std::pair{QStringLiteral("Calibrate"), QVariantList()},
              std::pair{QStringLiteral("Reset"), QVariantList()},
              std::pair{QStringLiteral("SetInput"), QVariantList{QStringLiteral("stylus")}}}) {
            verifyError(client->call(method, arguments), notReady,
                        QStringLiteral("Not connected to Toskal."));
        }
        QCOMPARE(client->property(QStringLiteral("Input")).toString(), QStringLiteral("finger"));
        // The application is new, so its output covers this test alone: none of the three refused
        // calls got as far as being logged as an action.
        QVERIFY2(!app->output().contains("Action: "), qPrintable(app->describe()));
        QCOMPARE(client->property(QStringLiteral("Status")).toInt(), -1);
        // Quit needs no engine and is taken even now. The end is waited for because the next test
        // starts another application under the same name.
        verifyDone(client->call(QStringLiteral("Quit")));
        QVERIFY2(app->waitForEnd(waitMs), qPrintable(app->describe()));
    }

    // Every start crashes: given up after six restarts. Commands are refused,
    // and only then can the engine be started again.
    void givenUpEngineIsRestartedOnRequest()
    {
        start(QStringLiteral("crash"), -12);
        // start() has waited for the status only; that the engine is no longer running is a
        // property of its own and is waited for separately.
        QTRY_VERIFY_WITH_TIMEOUT(!client->property(QStringLiteral("EngineRunning")).toBool(), waitMs);
        QVERIFY(client->sawChange(QStringLiteral("EngineRunning"), false));
        QCOMPARE(client->property(QStringLiteral("StatusText")).toString(),
                 QStringLiteral("A problem occured, please restart Toskal."));
        verifyError(client->call(QStringLiteral("Calibrate")), notReady,
                    QStringLiteral("it is not running."));

        // The crashing start has announced "Starting up..." too. With the record emptied before
        // the call, the first entry can only come from the restart. Later entries are left
        // unchecked, as this engine crashes again.
        client->statuses.clear();
        verifyDone(client->call(QStringLiteral("RestartEngine")));
        QVERIFY2(app->waitForOutput("Restart Engine", waitMs), qPrintable(app->describe()));
        QTRY_VERIFY_WITH_TIMEOUT(!client->statuses.isEmpty(), waitMs);
        QCOMPARE(client->statuses.constFirst(), qMakePair(1, QStringLiteral("Starting up...")));
    }

    // Another program on the bus under the name: Toskal runs on without the
    // interface and says why.
    void nameHeldByAnotherProgram()
    {
        // The application of the test before is still running and holds the name.
        // registerService() does not queue for a name in use but fails, so the name has to be free
        // first.
        app.reset();
        QTRY_VERIFY_WITH_TIMEOUT(!bus->hasOwner(ToskalBusClient::service), waitMs);
        QVERIFY(bus->connection().registerService(ToskalBusClient::service));
        ApplicationRun run(bus->environment());
        QVERIFY2(run.waitForOutput("Another program holds the name com.toskal.Toskal", waitMs),
                 qPrintable(run.describe()));
        // Losing the name costs the application its interface only; it must not end because of it.
        QVERIFY(run.isRunning());
        QVERIFY(bus->connection().unregisterService(ToskalBusClient::service));
    }
};

// A QCoreApplication is enough: the suite draws nothing itself, but its D-Bus signals and the
// waits need an event loop.
QTEST_GUILESS_MAIN(TestRemoteControl)
#include "tst_remotecontrol.moc"

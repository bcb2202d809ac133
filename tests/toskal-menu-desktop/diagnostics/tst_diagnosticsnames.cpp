/*
 * Saves diagnostics archives under names outside ASCII while Toskal and the tools run with the C
 * or POSIX locale. One bus serves the whole run, and each row of locale settings gets its own
 * Toskal process on it. Within a row each name is asked for in four ways, and every save must
 * succeed, hold its expected members and leave the process running. sessionOf builds the
 * environment that the application and the tools share, so both sides see the same locale.
 */
#include "applicationrun.h"
#include "diagnosticsmembers.h"
#include "globalsettings.h"
#include "platform/session.h"
#include "sessionbus.h"
#include "toskalbusclient.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QtTest>

#include <memory>

namespace
{

// Milliseconds allowed for a single wait or request, not for a whole row.
const int waitMs = 90000;

// Names in several scripts, as a person types them: German, Greek, Japanese,
// an emoji (four bytes in UTF-8).
const QStringList names{QStringLiteral("Diagnose-März"), QStringLiteral("Διαγνωστικά"),
                        QStringLiteral("診断ファイル"), QStringLiteral("diagnostics-😀")};

} // namespace

// The diagnostics archive saved to file names outside ASCII while the whole
// session runs under the C or POSIX locale (ssh sessions, services, minimal
// systems): through every way there is to ask the running instance, the
// archive is written whole under the name as given, and Toskal keeps
// running.
class TestDiagnosticsNames : public QObject
{
    Q_OBJECT

private:
    // Made in initTestCase and shared by the rows; its environment is the base of every session.
    std::unique_ptr<SessionBus> bus;

    // The session's environment with only the locale variables given.
    QProcessEnvironment sessionOf(const QStringList& locale) const
    {
        // Inherited locale variables go first: an LC_ALL from outside would override the LANG that
        // a row sets, and the row would test another locale than its name says.
        QProcessEnvironment environment = bus->environment();
        // keys() returns a list of its own, so removing entries does not disturb the loop.
        for (const QString& name : environment.keys()) {
            if (name == QLatin1String("LANG") || name.startsWith(QLatin1String("LC_")))
                environment.remove(name);
        }
        // Splits a setting such as "LC_ALL=C" at the equals sign into the variable "LC_ALL" and
        // its value "C".
        for (const QString& setting : locale)
            environment.insert(setting.section(QLatin1Char('='), 0, 0), setting.section(QLatin1Char('='), 1));
        return environment;
    }

    // Runs program with arguments in environment; its exit code and output.
    static int runTool(const QString& program, const QStringList& arguments,
                       const QProcessEnvironment& environment, QByteArray* output)
    {
        QProcess process;
        process.setProcessEnvironment(environment);
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(program, arguments);
        // A timeout, a failed start or a crash gives -1 and leaves output as it was, so callers
        // that compare with 0 treat them as a failed save.
        if (!process.waitForFinished(waitMs) || process.exitStatus() != QProcess::NormalExit)
            return -1;
        *output = process.readAll();
        return process.exitCode();
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(QFileInfo(ApplicationRun::program()).isExecutable(), qPrintable(ApplicationRun::program()));
        QVERIFY(QDir().mkpath(QDir::homePath() + QStringLiteral("/Documents/Toskal")));
        bus = std::make_unique<SessionBus>();
        QVERIFY2(bus->isRunning(), qPrintable(bus->errorString()));
    }

    void cleanupTestCase() { bus.reset(); }

    // Each row is a list of settings, since the effect may depend on more than one variable.
    void nonAsciiNamesUnderTheCLocale_data()
    {
        QTest::addColumn<QStringList>("locale");
        QTest::newRow("LANG=C") << QStringList{QStringLiteral("LANG=C")};
        QTest::newRow("LANG=POSIX") << QStringList{QStringLiteral("LANG=POSIX")};
        // LC_ALL takes precedence over LANG, so the C locale applies although LANG asks for UTF-8.
        QTest::newRow("LC_ALL=C over a UTF-8 LANG")
            << QStringList{QStringLiteral("LANG=C.UTF-8"), QStringLiteral("LC_ALL=C")};
        QTest::newRow("LC_ALL=POSIX") << QStringList{QStringLiteral("LC_ALL=POSIX")};
    }

    void nonAsciiNamesUnderTheCLocale()
    {
        QFETCH(QStringList, locale);
        const QProcessEnvironment session = sessionOf(locale);
        ApplicationRun app(session);
        // No request is sent before the engine has reported its status, so a slow start is not
        // mistaken for a failed save.
        QTRY_VERIFY2_WITH_TIMEOUT(app.output().contains("status 0") || app.output().contains("status -6"),
                                  qPrintable(app.describe()), waitMs);

        const QString folder = QDir::tempPath() + QStringLiteral("/names");
        QDir(folder).removeRecursively();
        QVERIFY(QDir().mkpath(folder));
        ToskalBusClient client(bus->connection());
        const QString bundle = qEnvironmentVariable("TOSKAL_BUNDLE_DIR") + QStringLiteral("/Contents/MacOS/");

        // Four names in four ways make sixteen archives in each row, all in one folder and
        // therefore each under its own stem.
        for (const QString& name : names) {
            for (const QString& way : {QStringLiteral("toskalctl"), QStringLiteral("bus"),
                                       QStringLiteral("command line"), QStringLiteral("socket")}) {
                // The way becomes part of the file name, its space turned into a hyphen, as in
                // "Diagnose-März-command-line". The loop variable is const, so the replacement
                // works on a copy.
                const QString stem = QStringLiteral("%1-%2").arg(name, QString(way).replace(' ', '-'));
                const QString archive = folder + QLatin1Char('/') + stem + QStringLiteral(".tar.gz");
                QByteArray said;
                bool saved = false;
                if (way == QLatin1String("toskalctl")) {
                    saved = runTool(bundle + QStringLiteral("toskalctl"),
                                    {QStringLiteral("diagnostics"), archive}, session, &said) == 0;
                } else if (way == QLatin1String("bus")) {
                    // Success means a normal reply that returns the very path asked for, so a name
                    // changed on the way through the bus is noticed. The error text is empty in
                    // that case.
                    const QDBusMessage reply =
                        client.call(QStringLiteral("SaveDiagnostics"), {archive}, waitMs);
                    said = reply.errorMessage().toUtf8();
                    saved = reply.type() == QDBusMessage::ReplyMessage &&
                            reply.arguments().value(0).toString() == archive;
                } else if (way == QLatin1String("command line")) {
                    // The exit code alone would not do: without an instance the command writes the
                    // archive itself and also ends with 0. The message shows that the running
                    // instance did the work.
                    saved = runTool(bundle + QStringLiteral("Toskal"),
                                    {QStringLiteral("--save-diagnostics"), archive}, session, &said) == 0 &&
                            said.contains("saved by the running Toskal");
                } else {
                    // Sent by the test process, to which the row's locale is not applied; the path
                    // travels as UTF-8 bytes.
                    saved = platform::Session::sendRequest(GS::instance()->runGuardKey, "diagnostics",
                                                           archive.toUtf8(), &said, waitMs) &&
                            said == "ok";
                }
                const QByteArray what = (way + QStringLiteral(" to ") + archive).toUtf8();
                // Comes before the check of the save, so that an application that has ended is
                // reported as such, with its own description, and not merely as a failed request.
                QVERIFY2(app.isRunning(), qPrintable(what + "\n" + app.describe()));
                QVERIFY2(saved, what + ": " + said);
                QCOMPARE(DiagnosticsMembers::of(archive), DiagnosticsMembers::expected(stem));
            }
        }
        // Nothing but the archives: no temporary file left beside them.
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden).size(), names.size() * 4);
    }
};

// A QCoreApplication is enough here, as the test shows no windows itself.
QTEST_GUILESS_MAIN(TestDiagnosticsNames)
#include "tst_diagnosticsnames.moc"

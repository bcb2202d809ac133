/*
 * Asks a running Toskal for six archives at once, tells it to quit and checks what each caller is
 * told. Large log files, written before the start, slow the saves down so that the quit arrives
 * while some are still under way. How many succeed depends on timing, so the test does not fix the
 * number but checks that exit code, message and file agree for each client. It then checks that
 * both the quit command and Toskal end with 0.
 */
#include "applicationrun.h"
#include "diagnosticsmembers.h"
#include "sessionbus.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QtTest>

#include <memory>

namespace
{

// Milliseconds allowed for each single wait; every client gets the full time anew.
const int waitMs = 90000;

// One caller and the archive it asked for. The unique_ptr makes it movable but not copyable, hence
// the std::move into the vector.
struct Client {
    QString archive;
    std::unique_ptr<QProcess> process;
};

} // namespace

// Quit while diagnostics saves are under way, asked for through the bus
// (toskalctl) and the socket (--save-diagnostics): every caller is told the
// truth, the archive whole with exit 0 or a failure without a file, and
// Toskal ends in order.
class TestDiagnosticsQuit : public QObject
{
    Q_OBJECT

private:
    // Carries the requests of toskalctl, so the application and the clients are started with its
    // environment.
    std::unique_ptr<SessionBus> bus;

    static QString bundleProgram(const QString& name)
    {
        return qEnvironmentVariable("TOSKAL_BUNDLE_DIR") + QStringLiteral("/Contents/MacOS/") + name;
    }

    // Log files of incompressible bytes make each save take a while.
    static void fillLogFolder()
    {
        const QString folder = QDir::homePath() + QStringLiteral("/.local/state/Toskal");
        QVERIFY(QDir().mkpath(folder));
        // 8 MiB for each of two files, so every save has 16 MiB to pack. The bytes are left unset
        // because the generator overwrites them all.
        QByteArray noise(8 * 1024 * 1024, Qt::Uninitialized);
        // The fixed seed gives the same bytes in each run.
        QRandomGenerator generator(36);
        // Fills whole 32-bit values, 8388608 / 4 = 2097152 of them, which covers the buffer
        // exactly.
        generator.fillRange(reinterpret_cast<quint32*>(noise.data()), noise.size() / 4);
        for (const QString& name : {QStringLiteral("Toskal.log.1"), QStringLiteral("Toskal.log.2")}) {
            QFile file(folder + QLatin1Char('/') + name);
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            QCOMPARE(file.write(noise), qint64(noise.size()));
        }
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(QFileInfo(ApplicationRun::program()).isExecutable(), qPrintable(ApplicationRun::program()));
        QVERIFY(QDir().mkpath(QDir::homePath() + QStringLiteral("/Documents/Toskal")));
        // The logs have to be in place before the first save is asked for, as they are what makes
        // it slow.
        fillLogFolder();
        bus = std::make_unique<SessionBus>();
        QVERIFY2(bus->isRunning(), qPrintable(bus->errorString()));
    }

    void cleanupTestCase() { bus.reset(); }

    void savesPendingAtQuitEndTruthfully()
    {
        ApplicationRun app(bus->environment());
        QTRY_VERIFY2_WITH_TIMEOUT(app.output().contains("status 0") || app.output().contains("status -6"),
                                  qPrintable(app.describe()), waitMs);
        const QString folder = QDir::tempPath() + QStringLiteral("/at-quit");
        QDir(folder).removeRecursively();
        QVERIFY(QDir().mkpath(folder));

        std::vector<Client> clients;
        // Even numbers go through toskalctl and odd ones through the command line, three of each,
        // so the two ways are mixed in the order of starting.
        for (int i = 0; i < 6; ++i) {
            Client client;
            client.archive = QStringLiteral("%1/save-%2.tar.gz").arg(folder).arg(i);
            client.process = std::make_unique<QProcess>();
            client.process->setProcessEnvironment(bus->environment());
            client.process->setProcessChannelMode(QProcess::MergedChannels);
            if (i % 2 == 0)
                client.process->start(bundleProgram(QStringLiteral("toskalctl")),
                                      {QStringLiteral("diagnostics"), client.archive});
            else
                client.process->start(bundleProgram(QStringLiteral("Toskal")),
                                      {QStringLiteral("--save-diagnostics"), client.archive});
            QVERIFY(client.process->waitForStarted(waitMs));
            clients.push_back(std::move(client));
        }
        // All six asked for, then the quit.
        QTRY_VERIFY2_WITH_TIMEOUT(app.count("Saving diagnostics to") == 6, qPrintable(app.describe()),
                                  waitMs);
        // Started without waiting for its end, because the clients must be followed while the quit
        // is in progress.
        QProcess quit;
        quit.setProcessEnvironment(bus->environment());
        quit.start(bundleProgram(QStringLiteral("toskalctl")), {QStringLiteral("quit")});

        int saved = 0;
        for (Client& client : clients) {
            // Waiting for one client after another is enough, since the others go on meanwhile.
            QVERIFY(client.process->waitForFinished(waitMs));
            const QByteArray said = client.process->readAll();
            const QByteArray what = client.archive.toUtf8() + ": " + said;
            QCOMPARE(client.process->exitStatus(), QProcess::NormalExit);
            // Even a client whose save is cut off by the quit must get an answer and not run into
            // silence.
            QVERIFY2(!said.contains("did not answer"), what.constData());
            if (client.process->exitCode() == 0) {
                ++saved;
                // chopped(7) takes off ".tar.gz", so save-3.tar.gz is expected to hold its members
                // under "save-3". The 2 matches the two additional log files from fillLogFolder.
                QCOMPARE(DiagnosticsMembers::of(client.archive),
                         DiagnosticsMembers::expected(QFileInfo(client.archive).fileName().chopped(7), 2));
            } else {
                // A failure has to be the orderly one, exit code 1 with a message, and must leave
                // no partial archive at the name.
                QVERIFY2(client.process->exitCode() == 1 && said.contains("not saved"), what.constData());
                QVERIFY2(!QFileInfo::exists(client.archive), what.constData());
            }
        }
        // Printed and not compared, since the split between saved and refused varies with the
        // speed of the machine.
        qInfo("%d of 6 archives saved before the quit", saved);
        QVERIFY(quit.waitForFinished(waitMs));
        QCOMPARE(quit.exitCode(), 0);
        QVERIFY2(app.waitForEnd(waitMs), qPrintable(app.describe()));
        QVERIFY2(app.endedNormallyWith(0), qPrintable(app.describe()));
        // The quit did meet saves under way.
        QVERIFY2(app.output().contains("Quitting waits for"), qPrintable(app.describe()));
        // Names starting with a dot are listed only with QDir::Hidden; an empty list means no
        // temporary file survived, not even from the saves that failed.
        QCOMPARE(QDir(folder).entryList({QStringLiteral(".*")}, QDir::Files | QDir::Hidden), QStringList());
    }
};

// No display is needed by the test itself, so it runs with a QCoreApplication.
QTEST_GUILESS_MAIN(TestDiagnosticsQuit)
#include "tst_diagnosticsquit.moc"

#include "applicationrun.h"
#include "notificationserver.h"
#include "sessionbus.h"
#include "xvfbsession.h"

#include <QDir>
#include <QProcess>
#include <QtTest>

#include <memory>

namespace
{

const int waitMs = 60000;

} // namespace

// The session bus failing under the built application on an X display: a
// bus daemon that is frozen when Toskal starts, and one that is restarted
// while Toskal runs. Toskal starts all the same and comes back on the bus,
// for toskalctl and for its notifications, once the bus is there again.
class TestSessionBusFaults : public QObject
{
    Q_OBJECT

private:
    const QString toskalctl =
        qEnvironmentVariable("TOSKAL_BUNDLE_DIR") + QStringLiteral("/Contents/MacOS/toskalctl");

    // What "toskalctl status" says on bus, or empty when it failed.
    QString status(const SessionBus& bus) const
    {
        QProcess process;
        process.setProcessEnvironment(bus.environment());
        process.start(toskalctl, {QStringLiteral("status")});
        if (!process.waitForFinished(waitMs) || process.exitStatus() != QProcess::NormalExit ||
            process.exitCode() != 0)
            return QString();
        return QString::fromUtf8(process.readAllStandardOutput());
    }

    // Toskal with the engine stand-in on display, its bus being bus.
    static std::unique_ptr<ApplicationRun> start(const XvfbSession& display, const SessionBus& bus)
    {
        return std::make_unique<ApplicationRun>(bus.environment(display.environment()));
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(QFileInfo(toskalctl).isExecutable(), qPrintable(toskalctl));
        QVERIFY(QDir().mkpath(QDir::homePath() + QStringLiteral("/Documents/Toskal")));
    }

    // The bus daemon accepts the connection and never answers: the window,
    // the engine and the instance come up regardless; once the bus is
    // restarted, toskalctl reaches Toskal.
    void frozenBusAtStart()
    {
        XvfbSession display(XvfbSession::WithTray);
        QVERIFY2(display.isRunning(), qPrintable(display.errorString()));
        SessionBus bus;
        QVERIFY2(bus.isRunning(), qPrintable(bus.errorString()));
        QVERIFY(bus.freeze());

        const auto app = start(display, bus);
        QVERIFY2(app->waitForOutput("Run Toskal"), qPrintable(app->describe()));
        QVERIFY2(app->waitForOutput("status -6 ("), qPrintable(app->describe()));
        QVERIFY(app->output().contains("The session bus has not answered within"));

        QVERIFY2(bus.restart(), qPrintable(bus.errorString()));
        QTRY_VERIFY2_WITH_TIMEOUT(status(bus).contains(QStringLiteral("not calibrated")),
                                  qPrintable(app->describe()), waitMs);
        QVERIFY2(app->waitForOutput("Connected to the session bus"), qPrintable(app->describe()));
        QVERIFY(app->isRunning());
    }

    // The bus goes away under a running Toskal and a new one comes up at the
    // same address: the interface and the notifications are there again,
    // and the log says what happened.
    void busRestartedWhileRunning()
    {
        XvfbSession display(XvfbSession::WithTray);
        QVERIFY2(display.isRunning(), qPrintable(display.errorString()));
        SessionBus bus;
        QVERIFY2(bus.isRunning(), qPrintable(bus.errorString()));

        const auto app = start(display, bus);
        QTRY_VERIFY2_WITH_TIMEOUT(status(bus).contains(QStringLiteral("not calibrated")),
                                  qPrintable(app->describe()), waitMs);

        QVERIFY2(bus.restart(), qPrintable(bus.errorString()));
        QVERIFY2(app->waitForOutput("The session bus went away"), qPrintable(app->describe()));
        QVERIFY2(app->waitForOutput("Connected to the session bus again"), qPrintable(app->describe()));
        QTRY_VERIFY2_WITH_TIMEOUT(status(bus).contains(QStringLiteral("not calibrated")),
                                  qPrintable(app->describe()), waitMs);

        // A reset shows the "not calibrated" notification, on the new bus.
        NotificationServer notifications(bus.connection());
        QVERIFY(notifications.isRegistered());
        QProcess reset;
        reset.setProcessEnvironment(bus.environment());
        reset.start(toskalctl, {QStringLiteral("reset")});
        QVERIFY(reset.waitForFinished(waitMs));
        QCOMPARE(reset.exitCode(), 0);
        QTRY_VERIFY2_WITH_TIMEOUT(
            notifications.bodies().contains(QStringLiteral("Toskal not calibrated. Please Calibrate!")),
            qPrintable(app->describe()), waitMs);
    }
};

QTEST_GUILESS_MAIN(TestSessionBusFaults)
#include "tst_sessionbusfaults.moc"

#include "applicationrun.h"
#include "gnomeshellsession.h"
#include "sessionroutes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHostInfo>
#include <QtTest>

#include <memory>

namespace
{

const int waitMs = 60000;

} // namespace

// A GNOME session on X11 as its session manager runs it: a logout ends the
// application cleanly, and the next login starts it once, from its login
// item.
class TestGnomeSession : public QObject
{
    Q_OBJECT
private slots:
    void logoutEndsToskalAndTheNextLoginStartsItOnce();
};

void TestGnomeSession::logoutEndsToskalAndTheNextLoginStartsItOnce()
{
    QVERIFY(SessionRoutes::installDesktopEntry(QProcessEnvironment::systemEnvironment()));
    auto session = std::make_unique<GnomeShellSession>(GnomeShellSession::X11WithSessionManager);
    QVERIFY2(session->isReady(), qPrintable(session->errorString()));
    QProcessEnvironment environment = session->environment();
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(session->sessionManagerAddress()), waitMs);
    environment.insert(
        QStringLiteral("SESSION_MANAGER"),
        QStringLiteral("unix/%1:%2").arg(QHostInfo::localHostName(), session->sessionManagerAddress()));

    // Started by hand, as after its installation; it signs in with the
    // session manager and leaves its login item.
    ApplicationRun app(environment);
    QVERIFY(app.started());
    QVERIFY2(app.waitForOutput("Run Toskal"), qPrintable(app.describe()));
    QVERIFY(QTest::qWaitFor([&] { return !session->window(SessionRoutes::windowTitle).toObject().isEmpty(); },
                            waitMs));

    QVERIFY2(session->logOut(), qPrintable(session->logTail()));
    QVERIFY2(app.waitForEnd(), qPrintable(app.describe()));
    QVERIFY2(app.endedNormallyWith(0), qPrintable(app.describe()));
    QVERIFY2(app.output().contains("Quit Toskal clicked"), qPrintable(app.describe()));
    QVERIFY2(QTest::qWaitFor([&] { return !session->isRunning(); }, waitMs), qPrintable(session->logTail()));
    session.reset();
    QTRY_COMPARE_WITH_TIMEOUT(SessionRoutes::toskalProcesses(), 0, waitMs);

    // The next login: the session manager starts the login item, once.
    session = std::make_unique<GnomeShellSession>(GnomeShellSession::X11WithSessionManager);
    QVERIFY2(session->isReady(), qPrintable(session->errorString()));
    QTRY_COMPARE_WITH_TIMEOUT(SessionRoutes::toskalProcesses(), 1, waitMs);
    QTRY_VERIFY_WITH_TIMEOUT(session->bus().hasOwner(QStringLiteral("com.toskal.Toskal")), waitMs);
    QCOMPARE(SessionRoutes::toskalProcesses(), 1);
    QVERIFY2(session->logOut(), qPrintable(session->logTail()));
    QTRY_COMPARE_WITH_TIMEOUT(SessionRoutes::toskalProcesses(), 0, waitMs);
}

QTEST_GUILESS_MAIN(TestGnomeSession)
#include "tst_gnomesession.moc"

#include "applicationrun.h"
#include "notificationserver.h"
#include "sessionbus.h"
#include "statusnotifierhost.h"
#include "xvfbsession.h"

#include <QElapsedTimer>
#include <QtTest>

#include <memory>

namespace
{

const int waitMs = 60000;
const QString windowTitle = QStringLiteral("Toskal - QV");

} // namespace

// The built application on a desktop whose panel shows status notifier items
// (no XEmbed tray on the display): a panel of the test's own on a private
// session bus, beside a notification service of its own.
class TestStatusNotifierTray : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void panelShowsTheIconWhenEverItComes_data();
    void panelShowsTheIconWhenEverItComes();

private:
    bool windowShown() const;

    std::unique_ptr<XvfbSession> display;
};

void TestStatusNotifierTray::initTestCase()
{
    display = std::make_unique<XvfbSession>(XvfbSession::NoTray);
    QVERIFY2(display->isRunning(), qPrintable(display->errorString()));
}

bool TestStatusNotifierTray::windowShown() const
{
    for (const XvfbSession::Window& window : display->topLevelWindows()) {
        if (window.viewable && window.name == windowTitle)
            return true;
    }
    return false;
}

void TestStatusNotifierTray::panelShowsTheIconWhenEverItComes_data()
{
    QTest::addColumn<int>("panelDelayMs");
    QTest::newRow("panel before the start") << 0;
    // At login the panel often comes up after the programs of the session.
    QTest::newRow("panel 3 s after the start") << 3000;
}

void TestStatusNotifierTray::panelShowsTheIconWhenEverItComes()
{
    QFETCH(int, panelDelayMs);
    SessionBus bus;
    QVERIFY2(bus.isRunning(), qPrintable(bus.errorString()));
    NotificationServer notifications(bus.connection());
    QVERIFY(notifications.isRegistered());
    std::unique_ptr<StatusNotifierHost> panel;
    if (panelDelayMs == 0) {
        panel = std::make_unique<StatusNotifierHost>(bus.connection());
        QVERIFY(panel->isRegistered());
    }

    QElapsedTimer sinceStart;
    sinceStart.start();
    ApplicationRun app(bus.environment(display->environment()));
    QVERIFY(app.started());
    QVERIFY2(app.waitForOutput("Run Toskal"), qPrintable(app.describe()));
    if (!panel) {
        QVERIFY(QTest::qWaitFor([&] { return sinceStart.elapsed() >= panelDelayMs; }, panelDelayMs + waitMs));
        QVERIFY2(app.isRunning(), qPrintable(app.describe()));
        panel = std::make_unique<StatusNotifierHost>(bus.connection());
        QVERIFY(panel->isRegistered());
    }

    // The icon registers with the panel, which reads its title, picture and
    // menu.
    QTRY_COMPARE_WITH_TIMEOUT(panel->items().size(), 1, waitMs);
    const QString itemName = panel->items().first();
    const StatusNotifierHost::Item item = panel->read(itemName);
    QVERIFY2(item.readable, qPrintable(itemName));
    QCOMPARE(item.title, QStringLiteral("Toskal"));
    QCOMPARE(item.status, QStringLiteral("Active"));
    QVERIFY(!item.iconPixmaps.isEmpty());
    QStringList entries;
    for (const StatusNotifierHost::MenuEntry& entry : item.menu) {
        if (entry.visible && !entry.separator)
            entries.append(entry.label);
    }
    QCOMPARE(entries, (QStringList{QStringLiteral("Open Toskal"), QStringLiteral("Restart Engine"),
                                   QStringLiteral("Save Diagnostics..."), QStringLiteral("Exit")}));

    // Without a calibration the engine reports -6: the notification goes to
    // the desktop's notification service.
    const QString notCalibrated = QStringLiteral("Toskal not calibrated. Please Calibrate!");
    QTRY_VERIFY2_WITH_TIMEOUT(notifications.bodies().contains(notCalibrated), qPrintable(app.describe()),
                              waitMs);
    const NotificationServer::Notification first = notifications.received().first();
    QCOMPARE(first.summary, QStringLiteral("Toskal"));
    QCOMPARE(first.appIcon, QStringLiteral("com.toskal.Toskal"));
    QCOMPARE(first.hints.value(QStringLiteral("desktop-entry")).toString(),
             QStringLiteral("com.toskal.Toskal"));
    QCOMPARE(first.expireTimeout, 5000);

    // Closed, the window hides, and says once where it went.
    QTRY_VERIFY_WITH_TIMEOUT(windowShown(), waitMs);
    for (const XvfbSession::Window& window : display->topLevelWindows()) {
        if (window.viewable && window.name == windowTitle)
            QVERIFY(display->requestClose(window.id));
    }
    QTRY_VERIFY_WITH_TIMEOUT(!windowShown(), waitMs);
    QTRY_VERIFY_WITH_TIMEOUT(
        notifications.bodies().contains(
            QStringLiteral("Running in background, you can open and quit the window from the icon-tray.")),
        waitMs);
    QVERIFY(app.isRunning());

    // A click on the icon in the panel brings it back.
    QVERIFY(panel->activate(itemName));
    QTRY_VERIFY_WITH_TIMEOUT(windowShown(), waitMs);

    // A click on a notification as well.
    for (const XvfbSession::Window& window : display->topLevelWindows()) {
        if (window.viewable && window.name == windowTitle)
            QVERIFY(display->requestClose(window.id));
    }
    QTRY_VERIFY_WITH_TIMEOUT(!windowShown(), waitMs);
    notifications.click(first.id);
    QTRY_VERIFY_WITH_TIMEOUT(windowShown(), waitMs);

    // The menu's first entry too (some panels open the menu on a plain
    // click).
    for (const XvfbSession::Window& window : display->topLevelWindows()) {
        if (window.viewable && window.name == windowTitle)
            QVERIFY(display->requestClose(window.id));
    }
    QTRY_VERIFY_WITH_TIMEOUT(!windowShown(), waitMs);
    QVERIFY(panel->pickMenuEntry(itemName, QStringLiteral("Open Toskal")));
    QTRY_VERIFY_WITH_TIMEOUT(windowShown(), waitMs);

    // The menu's Exit ends the application in order; its icon leaves the panel.
    QVERIFY(panel->pickMenuEntry(itemName, QStringLiteral("Exit")));
    QVERIFY2(app.waitForEnd(), qPrintable(app.describe()));
    QVERIFY2(app.endedNormallyWith(0), qPrintable(app.describe()));
    QVERIFY(app.output().contains("Quit Toskal clicked"));
    QCOMPARE(panel->items(), QStringList());
}

QTEST_GUILESS_MAIN(TestStatusNotifierTray)
#include "tst_statusnotifiertray.moc"

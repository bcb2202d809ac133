#include "childprocesses.h"
#include "xvfbsession.h"
#include "zombiechildren.h"

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QtTest>

#include <csignal>
#include <memory>
#include <sys/prctl.h>

namespace
{

const int waitMs = 60000;

} // namespace

// The built application beside a real tray (an XEmbed tray host on a private
// X display), used the way a user uses it: the icon, its notifications, a
// click that brings the window back, and the menu that ends it.
class TestTray : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();
    void trayIconShowsTheWindowNotifiesAndEnds_data();
    void trayIconShowsTheWindowNotifiesAndEnds();

private:
    // The tray icon's place on the screen, or an empty rectangle.
    QRect trayIcon() const;
    QList<XvfbSession::Window> shown(const QString& name) const;
    bool waitForOutput(const QByteArray& text);
    QString describe() const;

    std::unique_ptr<XvfbSession> display;
    std::unique_ptr<QProcess> app;
    QByteArray output;
};

void TestTray::initTestCase()
{
    QCOMPARE(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
    for (const char* tool : {"Xvfb", "trayer", "xdotool"})
        QVERIFY2(XvfbSession::toolAvailable(QString::fromLatin1(tool)), tool);
}

void TestTray::cleanup()
{
    if (app && app->state() != QProcess::NotRunning) {
        ::kill(pid_t(app->processId()), SIGTERM);
        if (!QTest::qWaitFor([&] { return app->state() == QProcess::NotRunning; }, waitMs)) {
            app->kill();
            app->waitForFinished(waitMs);
        }
    }
    app.reset();
    display.reset();
    // The engine ends with the application; collect it.
    QTRY_VERIFY2_WITH_TIMEOUT(
        [] {
            reapZombieChildren();
            // Only the display's own programs may remain.
            for (const ChildProcess& child : childProcesses()) {
                if (child.name != QLatin1String("Xvfb") && child.name != QLatin1String("trayer"))
                    return false;
            }
            return true;
        }(),
        qPrintable(describeChildProcesses()), waitMs);
}

QRect TestTray::trayIcon() const
{
    // The icon lives inside the tray host's panel.
    for (const XvfbSession::Window& panel : display->topLevelWindows()) {
        if (panel.name != QLatin1String("panel"))
            continue;
        QByteArray tree;
        display->runTool(QStringLiteral("xwininfo"), {"-tree", "-id", QString::number(panel.id)}, waitMs,
                         &tree);
        const QRegularExpressionMatch icon =
            QRegularExpression(
                QStringLiteral("\"Toskal\":.*\\s(\\d+)x(\\d+)[+-]-?\\d+[+-]-?\\d+\\s+\\+(-?\\d+)\\+(-?\\d+)"))
                .match(QString::fromUtf8(tree));
        if (icon.hasMatch())
            return QRect(icon.captured(3).toInt(), icon.captured(4).toInt(), icon.captured(1).toInt(),
                         icon.captured(2).toInt());
    }
    return QRect();
}

QList<XvfbSession::Window> TestTray::shown(const QString& name) const
{
    QList<XvfbSession::Window> windows;
    for (const XvfbSession::Window& window : display->topLevelWindows()) {
        if (window.viewable && window.name == name && window.geometry.width() > 1)
            windows.append(window);
    }
    return windows;
}

bool TestTray::waitForOutput(const QByteArray& text)
{
    return QTest::qWaitFor([&] { return output.contains(text) || app->state() == QProcess::NotRunning; },
                           waitMs) &&
           output.contains(text);
}

QString TestTray::describe() const
{
    return QString::fromUtf8(output.right(6000));
}

void TestTray::trayIconShowsTheWindowNotifiesAndEnds_data()
{
    QTest::addColumn<int>("trayDelayMs");
    QTest::newRow("tray before the start") << 0;
    // At login the panel often comes up after the programs of the session.
    QTest::newRow("tray 3 s after the start") << 3000;
}

void TestTray::trayIconShowsTheWindowNotifiesAndEnds()
{
    QFETCH(int, trayDelayMs);
    display = std::make_unique<XvfbSession>(trayDelayMs == 0 ? XvfbSession::WithTray : XvfbSession::NoTray);
    QVERIFY2(display->isRunning(), qPrintable(display->errorString()));
    QElapsedTimer sinceStart;
    sinceStart.start();
    app = std::make_unique<QProcess>();
    app->setProcessChannelMode(QProcess::MergedChannels);
    connect(app.get(), &QProcess::readyRead, this, [this] { output += app->readAll(); });
    app->setProcessEnvironment(display->environment());
    app->start(qEnvironmentVariable("TOSKAL_BUNDLE_DIR") + QStringLiteral("/Contents/MacOS/Toskal"),
               QStringList());
    QVERIFY(app->waitForStarted(waitMs));
    QVERIFY2(waitForOutput("Run Toskal"), qPrintable(describe()));
    if (!display->hasTray()) {
        QVERIFY(QTest::qWaitFor([&] { return sinceStart.elapsed() >= trayDelayMs; }, trayDelayMs + waitMs));
        QVERIFY2(display->startTray(), qPrintable(display->errorString()));
    }

    // The icon finds its home in the tray.
    QRect icon;
    QVERIFY2(QTest::qWaitFor([&] { return !(icon = trayIcon()).isEmpty(); }, waitMs), qPrintable(describe()));

    // Without a calibration the engine reports -6: a notification beside
    // the tray, over the window that stays open. (Reported before a later
    // tray came up, it had nowhere to show: this desktop has no notification
    // service either.)
    QVERIFY2(waitForOutput("status -6 ("), qPrintable(describe()));
    if (trayDelayMs == 0) {
        QVERIFY2(QTest::qWaitFor([&] { return !shown(QStringLiteral("Toskal")).isEmpty(); }, waitMs),
                 qPrintable(describe()));
        const QRect balloon = shown(QStringLiteral("Toskal")).first().geometry;
        QVERIFY(balloon.center().x() > 640 && balloon.center().y() > 400);
    }
    QTRY_COMPARE_WITH_TIMEOUT(shown(QStringLiteral("Toskal - QV")).size(), 1, waitMs);

    // Closed by its close button: hidden, still running.
    QVERIFY(display->requestClose(shown(QStringLiteral("Toskal - QV")).first().id));
    QVERIFY2(QTest::qWaitFor([&] { return shown(QStringLiteral("Toskal - QV")).isEmpty(); }, waitMs),
             qPrintable(describe()));
    QCOMPARE(app->state(), QProcess::Running);

    // A plain click on the icon brings it back.
    const QString x = QString::number(icon.center().x());
    const QString y = QString::number(icon.center().y());
    QCOMPARE(display->runTool(QStringLiteral("xdotool"), {"mousemove", x, y, "click", "1"}), 0);
    QVERIFY2(QTest::qWaitFor([&] { return shown(QStringLiteral("Toskal - QV")).size() == 1; }, waitMs),
             qPrintable(describe()));

    // The icon's menu ends with "Exit", which ends the application with code
    // 0; the first key up in a fresh menu goes to its last entry.
    bool ended = false;
    auto viewableIds = [&] {
        QSet<quint32> ids;
        for (const XvfbSession::Window& window : display->topLevelWindows()) {
            if (window.viewable)
                ids.insert(window.id);
        }
        return ids;
    };
    for (int attempt = 0; attempt < 5 && !ended; ++attempt) {
        const QSet<quint32> before = viewableIds();
        QCOMPARE(display->runTool(QStringLiteral("xdotool"), {"mousemove", x, y, "click", "3"}), 0);
        // The menu opens as a window of its own and takes the keys.
        QTest::qWaitFor([&] { return !(viewableIds() - before).isEmpty(); }, 5000);
        display->runTool(QStringLiteral("xdotool"), {"key", "Up", "Return"});
        ended = QTest::qWaitFor([&] { return app->state() == QProcess::NotRunning; }, 5000);
        if (!ended)
            display->runTool(QStringLiteral("xdotool"), {"key", "Escape"});
    }
    QVERIFY2(ended, qPrintable(describe()));
    QCOMPARE(app->exitStatus(), QProcess::NormalExit);
    QCOMPARE(app->exitCode(), 0);
    QVERIFY2(output.contains("Quit Toskal clicked"), qPrintable(describe()));
}

QTEST_GUILESS_MAIN(TestTray)
#include "tst_tray.moc"

#include "applicationrun.h"
#include "sessionbus.h"
#include "toskalbusclient.h"
#include "xvfbsession.h"

#include <QDBusPendingCall>
#include <QFile>
#include <QtTest>

#include <algorithm>
#include <memory>

namespace
{

const int waitMs = 90000;
const QString dialogTitle = QStringLiteral("Save Diagnostics");

// Resident memory of process pid in KiB, or -1.
qint64 residentKiB(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

} // namespace

// The desktop's "Save Diagnostics" action asked for over and over, as a
// launcher or a script may: one save dialog, brought to the front by every
// further request, on a real X display.
class TestSaveDialog : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<XvfbSession> display;
    std::unique_ptr<SessionBus> bus;

    // How many save dialogs the display shows.
    int shownDialogs() const
    {
        QByteArray found;
        const int code = display->runTool(QStringLiteral("xdotool"),
                                          {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                           QStringLiteral("--name"), QLatin1Char('^') + dialogTitle + '$'},
                                          30000, &found);
        return code == 0 ? found.trimmed().split('\n').size() : 0;
    }

    // Where the dialog lies above the window in the stacking order: its
    // index in the screen's windows less the window's (bottom first); 0
    // where either is not shown.
    int dialogAboveWindow() const
    {
        int dialog = -1;
        int window = -1;
        const QList<XvfbSession::Window> windows = display->topLevelWindows();
        for (int i = 0; i < windows.size(); ++i) {
            if (!windows.at(i).viewable)
                continue;
            if (windows.at(i).name == dialogTitle)
                dialog = i;
            else if (windows.at(i).name == QLatin1String("Toskal - QV"))
                window = i;
        }
        return dialog < 0 || window < 0 ? 0 : dialog - window;
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(XvfbSession::toolAvailable(QStringLiteral("xdotool")), "xdotool");
        display = std::make_unique<XvfbSession>(XvfbSession::NoTray);
        QVERIFY2(display->isRunning(), qPrintable(display->errorString()));
        bus = std::make_unique<SessionBus>();
        QVERIFY2(bus->isRunning(), qPrintable(bus->errorString()));
    }

    void cleanupTestCase()
    {
        bus.reset();
        display.reset();
    }

    void manyRequestsShowOneDialog()
    {
        ApplicationRun app(bus->environment(display->environment()));
        QVERIFY2(app.waitForOutput("Run Toskal", waitMs), qPrintable(app.describe()));
        ToskalBusClient client(bus->connection());
        QTRY_VERIFY_WITH_TIMEOUT(client.ownerPid() == uint(app.pid()), waitMs);
        const auto activate = [&client] {
            return client.callInterface(QStringLiteral("org.freedesktop.Application"),
                                        QStringLiteral("ActivateAction"),
                                        {QStringLiteral("save-diagnostics"), QVariantList(), QVariantMap()});
        };
        const QDBusMessage first = activate();
        QVERIFY2(first.type() == QDBusMessage::ReplyMessage, qPrintable(first.errorMessage()));
        QTRY_COMPARE_WITH_TIMEOUT(shownDialogs(), 1, waitMs);
        const qint64 before = residentKiB(app.pid());
        QVERIFY(before > 0);

        const int requests = 500;
        // Sent a hundred at a time (the bus's bound on a connection's
        // unanswered calls), answered while this test reads the
        // application's output.
        for (int sent = 1; sent < requests;) {
            QList<QDBusPendingCall> calls;
            for (; sent < requests && calls.size() < 100; ++sent) {
                QDBusMessage call = QDBusMessage::createMethodCall(
                    ToskalBusClient::service, ToskalBusClient::path,
                    QStringLiteral("org.freedesktop.Application"), QStringLiteral("ActivateAction"));
                call.setArguments({QStringLiteral("save-diagnostics"), QVariantList(), QVariantMap()});
                calls.append(bus->connection().asyncCall(call, waitMs));
            }
            const auto answered = [&calls] {
                return std::all_of(calls.cbegin(), calls.cend(),
                                   [](const QDBusPendingCall& call) { return call.isFinished(); });
            };
            QTRY_VERIFY_WITH_TIMEOUT(answered(), waitMs);
            for (const QDBusPendingCall& call : calls)
                QVERIFY2(!call.isError(), qPrintable(call.error().message()));
        }
        // Each further request found the dialog open.
        QTRY_VERIFY2_WITH_TIMEOUT(app.count("The save dialog is open already; brought to the front") ==
                                      requests - 1,
                                  qPrintable(app.describe()), waitMs);
        QCOMPARE(shownDialogs(), 1);
        const qint64 after = residentKiB(app.pid());
        qInfo("Resident memory %lld KiB after the first request, %lld KiB after %d", before, after, requests);
        // A dialog per request took about 2 MB each.
        QVERIFY2(after - before < 64 * 1024,
                 qPrintable(QStringLiteral("%1 KiB before, %2 KiB after").arg(before).arg(after)));
        QVERIFY(app.isRunning());

        // Put under the window, it comes back to the front at the next
        // request.
        QTRY_VERIFY_WITH_TIMEOUT(dialogAboveWindow() > 0, waitMs);
        quint32 window = 0;
        for (const XvfbSession::Window& shown : display->topLevelWindows()) {
            if (shown.name == QLatin1String("Toskal - QV"))
                window = shown.id;
        }
        QCOMPARE(display->runTool(QStringLiteral("xdotool"),
                                  {QStringLiteral("windowraise"), QString::number(window)}),
                 0);
        QTRY_VERIFY_WITH_TIMEOUT(dialogAboveWindow() < 0, waitMs);
        QCOMPARE(activate().type(), QDBusMessage::ReplyMessage);
        QTRY_VERIFY_WITH_TIMEOUT(dialogAboveWindow() > 0, waitMs);
        QCOMPARE(shownDialogs(), 1);
    }
};

QTEST_GUILESS_MAIN(TestSaveDialog)
#include "tst_savedialog.moc"

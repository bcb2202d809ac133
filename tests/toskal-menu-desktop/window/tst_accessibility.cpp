#include "accessibilitybus.h"
#include "applicationrun.h"
#include "sessionbus.h"
#include "xvfbsession.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QtTest>

#include <functional>

namespace
{

// The system's interpreter, which has the system's AT-SPI bindings.
const QString python = QStringLiteral("/usr/bin/python3");
const int waitMs = 60000;
const QString calibrationStarted = QStringLiteral("touch calibration started");

// One object of the tree as a screen reader reads it.
struct Node {
    QString role;
    QString name;
    QString description;
    QStringList states;
    QStringList actions;
    QString text;
    QStringList path; // the names of its ancestors, outermost first

    bool showing() const { return states.contains(QLatin1String("showing")); }
    QString describe() const
    {
        return QStringLiteral("%1 \"%2\" [%3] {%4} in %5")
            .arg(role, name, states.join(QLatin1Char(' ')), actions.join(QLatin1Char(' ')),
                 path.join(QLatin1String(" > ")));
    }
};

void flatten(const QJsonObject& object, QStringList path, QList<Node>& into)
{
    Node node;
    node.role = object.value(QLatin1String("role")).toString();
    node.name = object.value(QLatin1String("name")).toString();
    node.description = object.value(QLatin1String("description")).toString();
    for (const QJsonValue& state : object.value(QLatin1String("states")).toArray())
        node.states.append(state.toString());
    for (const QJsonValue& action : object.value(QLatin1String("actions")).toArray())
        node.actions.append(action.toString());
    node.text = object.value(QLatin1String("text")).toString();
    node.path = path;
    into.append(node);
    path.append(node.role + QLatin1Char(':') + node.name);
    for (const QJsonValue& child : object.value(QLatin1String("children")).toArray())
        flatten(child.toObject(), path, into);
}

Node find(const QList<Node>& nodes, const QString& role, const QString& name)
{
    for (const Node& node : nodes) {
        if (node.role == role && node.name == name)
            return node;
    }
    return Node();
}

} // namespace

// The running application as a screen reader sees and drives it: the real
// application on a private display and session bus with the accessibility
// bus, its tree read through AT-SPI by a small client (atspi-client.py).
class TestAccessibility : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void screenReaderSeesEveryView();
    void pressActionStartsCalibration();
    void oneApplicationWithEachActionOnce();

private:
    // The client's answer; an empty string while the application is not
    // (yet) on the bus.
    QByteArray client(const QStringList& arguments, int* exitCode = nullptr) const;
    QList<Node> tree() const;
    QList<Node> showing() const;
    // The showing object with this role and name; waits for it.
    Node waitForShowing(const QString& role, const QString& name, const QStringList& states = {});
    // Does the action of the showing object called name; true when done.
    bool act(const QString& name, const QString& action) const;
    void startSession();
    void startApplication();

    std::unique_ptr<XvfbSession> display;
    std::unique_ptr<SessionBus> bus;
    std::unique_ptr<AccessibilityBus> accessibility;
    std::unique_ptr<ApplicationRun> app;
    QProcessEnvironment environment;
};

void TestAccessibility::initTestCase()
{
    for (const char* tool : {"twm"})
        QVERIFY2(XvfbSession::toolAvailable(QString::fromLatin1(tool)), tool);
    QVERIFY2(QFileInfo(AccessibilityBus::launcherPath()).isExecutable(), "at-spi2-core is not installed");
    QVERIFY2(QProcess::execute(python, {"-c", "import pyatspi"}) == 0, "python3-pyatspi is not installed");
    // One session and one run of the application for all: each start costs
    // seconds on a loaded machine.
    startSession();
}

void TestAccessibility::startSession()
{
    display = std::make_unique<XvfbSession>(XvfbSession::NoTray);
    QVERIFY2(display->isRunning(), qPrintable(display->errorString()));
    QVERIFY2(display->startWindowManager(), qPrintable(display->errorString()));
    bus = std::make_unique<SessionBus>();
    QVERIFY2(bus->isRunning(), qPrintable(bus->errorString()));
    environment = bus->environment(display->environment());
    accessibility = std::make_unique<AccessibilityBus>(*bus, environment);
    QVERIFY2(accessibility->isRunning(), qPrintable(accessibility->errorString()));
    startApplication();
}

void TestAccessibility::cleanupTestCase()
{
    app.reset();
    accessibility.reset();
    bus.reset();
    display.reset();
}

void TestAccessibility::startApplication()
{
    QProcessEnvironment withEngine = AccessibilityBus::forApplications(environment);
    // As on GNOME, where the toolkit loads its GTK platform theme, and GTK
    // its own accessibility bridge.
    withEngine.insert(QStringLiteral("XDG_CURRENT_DESKTOP"), QStringLiteral("GNOME"));
    // Long enough for the busy sign to be read while it shows.
    withEngine.insert(QStringLiteral("TOSKAL_SIM_SCENARIO"), QStringLiteral("calibration-time 4000"));
    app = std::make_unique<ApplicationRun>(withEngine);
    QVERIFY(app->started());
    // Uncalibrated, or calibrated by an earlier run: the buttons can be used.
    QVERIFY2(!waitForShowing("push button", "Touch Calibration", {"enabled"}).role.isEmpty(),
             qPrintable(app->describe()));
}

QByteArray TestAccessibility::client(const QStringList& arguments, int* exitCode) const
{
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(python, QStringList{QStringLiteral(TOSKAL_ATSPI_CLIENT)} + arguments);
    if (!process.waitForFinished(waitMs)) {
        process.kill();
        process.waitForFinished();
    }
    const int code = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    if (exitCode)
        *exitCode = code;
    else if (code != 0 && code != 2) // 2: not there (yet)
        qWarning().noquote() << "atspi-client" << arguments.join(' ') << "failed:" << code
                             << process.readAllStandardError();
    return code == 0 ? process.readAllStandardOutput() : QByteArray();
}

QList<Node> TestAccessibility::tree() const
{
    QList<Node> nodes;
    const QByteArray json = client({QStringLiteral("tree"), QStringLiteral("Toskal")});
    if (!json.isEmpty())
        flatten(QJsonDocument::fromJson(json).object(), {}, nodes);
    return nodes;
}

QList<Node> TestAccessibility::showing() const
{
    QList<Node> result;
    for (const Node& node : tree()) {
        if (node.showing())
            result.append(node);
    }
    return result;
}

Node TestAccessibility::waitForShowing(const QString& role, const QString& name, const QStringList& states)
{
    QList<Node> last;
    const QDeadlineTimer deadline(waitMs);
    do {
        last = showing();
        for (const Node& node : last) {
            if (node.role != role || node.name != name)
                continue;
            bool allStates = true;
            for (const QString& state : states)
                allStates = allStates && node.states.contains(state);
            if (allStates)
                return node;
        }
        QTest::qWait(100);
    } while (!deadline.hasExpired());
    QStringList seen;
    for (const Node& node : last)
        seen.append(node.describe());
    qWarning().noquote() << "showing now:\n" << seen.join(QLatin1Char('\n'));
    return {};
}

bool TestAccessibility::act(const QString& name, const QString& action) const
{
    int code = -1;
    client({QStringLiteral("do"), QStringLiteral("Toskal"), name, action}, &code);
    return code == 0;
}

// Each view as a screen reader has it: the shown view's pane by name, its
// controls with role, name, states and actions; the views not shown are
// not showing.
void TestAccessibility::screenReaderSeesEveryView()
{
    const QStringList usable{"enabled", "sensitive", "focusable", "showing"};
    Node touch = waitForShowing("push button", "Touch Calibration", usable);
    QVERIFY2(!touch.role.isEmpty(), qPrintable(app->describe()));
    QVERIFY2(touch.actions.contains("Press"), qPrintable(touch.describe()));
    QVERIFY(!touch.description.isEmpty());
    QVERIFY2(touch.path.contains("panel:Status and calibration"), qPrintable(touch.describe()));

    auto describeAll = [](const QList<Node>& nodes) {
        QStringList lines;
        for (const Node& node : nodes)
            lines.append(node.describe());
        return lines.join(QLatin1Char('\n'));
    };
    // The status line, readable as plain text. It shows once the engine's
    // first status has ended the start's loading state, which the buttons
    // do not wait for.
    QList<Node> main;
    Node status;
    const QDeadlineTimer settled(waitMs);
    do {
        main = showing();
        for (const Node& node : main) {
            if (node.role == "label" && node.description == "Engine status")
                status = node;
        }
        if (!status.role.isEmpty())
            break;
        QTest::qWait(100);
    } while (!settled.hasExpired());
    QVERIFY2(status.name == "Started, Toskal not calibrated." || status.name == "Started and ready",
             qPrintable(describeAll(main)));
    const Node input = find(main, "push button", "Finger");
    QVERIFY2(input.states.contains("enabled") && input.actions.contains("Press"),
             qPrintable(input.describe()));
    QVERIFY(input.description.contains("stylus"));
    const Node settings = find(main, "push button", "Settings");
    QVERIFY2(settings.actions.contains("Press"), qPrintable(describeAll(main)));
    for (const Node& node : main) {
        // No icon glyph and no markup reaches a screen reader.
        QVERIFY2(!node.name.contains(QRegularExpression("[\\x{f000}-\\x{f8ff}<>]")),
                 qPrintable(node.describe()));
        QVERIFY2(node.name != "Select Input" && node.name != "Back", qPrintable(node.describe()));
    }

    // The input choice.
    QVERIFY(act("Finger", "Press"));
    const Node finger = waitForShowing("radio button", "Finger", {"checked", "enabled", "focused"});
    QVERIFY2(!finger.role.isEmpty(), qPrintable(app->describe()));
    QVERIFY(finger.path.contains("panel:Select Input"));
    const QList<Node> inputView = showing();
    const Node stylus = find(inputView, "radio button", "Stylus");
    QVERIFY2(!stylus.role.isEmpty() && !stylus.states.contains("checked"),
             qPrintable(describeAll(inputView)));
    QVERIFY(!find(inputView, "push button", "Back").role.isEmpty());
    QVERIFY(!find(inputView, "heading", "Select Input").role.isEmpty());
    QVERIFY2(find(inputView, "push button", "Touch Calibration").role.isEmpty(),
             "the main view is still showing");

    // Back, on the button that opened the view; then the settings.
    QVERIFY(act("Back", "Press"));
    QVERIFY(!waitForShowing("push button", "Finger", {"focused"}).role.isEmpty());
    QVERIFY(act("Settings", "Press"));
    const Node autostart = waitForShowing("check box", "Autostart", {"enabled", "focused"});
    QVERIFY2(!autostart.role.isEmpty(), qPrintable(app->describe()));
    QVERIFY2(autostart.actions.contains("Toggle") || autostart.actions.contains("Press"),
             qPrintable(autostart.describe()));
    QVERIFY(autostart.path.contains("panel:Settings"));
    const bool wasChecked = autostart.states.contains("checked");
    QVERIFY(!find(showing(), "push button", "Sensor Viewer").role.isEmpty());

    // Toggling through the screen reader changes the setting and its state.
    QVERIFY(act("Autostart", autostart.actions.contains("Toggle") ? "Toggle" : "Press"));
    QTRY_VERIFY_WITH_TIMEOUT(
        find(showing(), "check box", "Autostart").states.contains("checked") != wasChecked, waitMs);
}

// A screen reader lists the running applications and what each object can
// do: Toskal once (no second, empty one from the GTK platform theme's
// bridge), and no action twice.
void TestAccessibility::oneApplicationWithEachActionOnce()
{
    QVERIFY(!waitForShowing("push button", "Touch Calibration").role.isEmpty());
    const QByteArray counted = client({QStringLiteral("count"), QStringLiteral("Toskal")});
    QCOMPARE(QJsonDocument::fromJson(counted).array().size(), 1);
    for (const Node& node : tree()) {
        QStringList actions = node.actions;
        QVERIFY2(actions.removeDuplicates() == 0, qPrintable(node.describe()));
    }
    const Node touch = find(showing(), "push button", "Touch Calibration");
    QCOMPARE(touch.actions, (QStringList{"Press", "SetFocus"}));
}

// Doing the button's action through AT-SPI runs the command, and the busy
// sign and the disabled buttons are told.
void TestAccessibility::pressActionStartsCalibration()
{
    // Back from the settings the previous test left open.
    if (!find(showing(), "push button", "Back").role.isEmpty())
        QVERIFY(act("Back", "Press"));
    QVERIFY(!waitForShowing("push button", "Touch Calibration", {"enabled"}).role.isEmpty());
    QCOMPARE(app->count(calibrationStarted.toUtf8()), 0);
    QVERIFY(act("Touch Calibration", "Press"));
    QVERIFY2(app->waitForOutput(calibrationStarted.toUtf8(), waitMs), app->output().right(4000).constData());
    const Node busy = waitForShowing("progress bar", "Loading...");
    QVERIFY2(!busy.role.isEmpty(), qPrintable(app->describe()));
    // Busy, the buttons cannot be used, and say so.
    QCOMPARE(waitForShowing("push button", "Touch Calibration").description,
             QStringLiteral("Unavailable while the engine is not ready"));
    // Once the engine is done, the status line says so.
    QVERIFY2(!waitForShowing("label", "Started and ready").role.isEmpty(), qPrintable(app->describe()));
    QCOMPARE(app->count(calibrationStarted.toUtf8()), 1);
}

QTEST_GUILESS_MAIN(TestAccessibility)

#include "tst_accessibility.moc"

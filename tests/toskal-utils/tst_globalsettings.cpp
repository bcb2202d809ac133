/*
 * Checks the defaults of a settings object, the single reading of the configuration and user
 * files, and how the screen size follows the desktop. GS::instance() lasts as long as the process,
 * so the case without a configuration file runs in a child: a copy of this executable in an
 * otherwise empty folder, which prints name=value lines for the parent to parse. In the parent,
 * instanceReadsBothFilesOnce() has to be the first to call GS::instance(), since it expects the
 * log lines of its making. The remaining tests use local objects and leave the shared one alone.
 */
#include "globalsettings.h"
#include "gsfields.h"
#include "logcapture.h"
#include "resolutionchangenotifier.h"

#include <QGuiApplication>
#include <QScreen>
#include <QtTest>

#include <cmath>
#include <cstdio>

namespace
{

// These names are looked up in the map from describe(), and a name not found there prints an empty
// value. The list has to match the map expected in instanceWithoutConfigurationFile(), which is
// compared as a whole.
const char* const printedFields[] = {"penSettingsPath", "userIniPath", "stylusIniPath", "fingerIniPath",
                                     "mcCachePath",     "debugDir",    "fifoPath",      "refifoPath",
                                     "runGuardKey",     "cpuState",    "pointerMode",   "autoStart"};

// Child mode: creates the process-wide settings and prints selected fields.
int printInstance(int argc, char** argv)
{
    // The application object is needed before the settings are made, because the configuration
    // path starts from the application's folder.
    QCoreApplication app(argc, argv);
    const QMap<QString, QString> fields = describe(*GS::instance());
    for (const char* name : printedFields)
        std::printf("%s=%s\n", name, qPrintable(fields.value(QLatin1String(name))));
    return 0;
}

// Splits at the first '=', so a value may itself contain one. "refifoPath=" has it at position 10
// and gives an empty value, while the empty piece after the last line end has none and is skipped.
QMap<QString, QString> parseFields(const QByteArray& output)
{
    QMap<QString, QString> fields;
    for (const QByteArray& line : output.split('\n')) {
        const int equals = line.indexOf('=');
        if (equals > 0)
            fields.insert(QString::fromUtf8(line.left(equals)), QString::fromUtf8(line.mid(equals + 1)));
    }
    return fields;
}

// A short write counts as failure too, so a test never goes on with half a settings file.
bool writeAll(const QString& path, const QByteArray& content)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(content) == content.size();
}

} // namespace

class TestGlobalSettings : public QObject
{
    Q_OBJECT

private slots:
    void constructorDefaults()
    {
        const GS gs;
        QCOMPARE(gs.penSettingsPath, std::string("/var/toskal/pensettings.ini"));
        QCOMPARE(gs.userIniPath, std::string("/var/toskal/user.ini"));
        QCOMPARE(gs.stylusIniPath, std::string("/var/toskal/stylus-toskal.ini"));
        QCOMPARE(gs.fingerIniPath, std::string("/var/toskal/finger-toskal.ini"));
        QCOMPARE(gs.mcCachePath, std::string("/var/toskal/mcCache"));
        QCOMPARE(gs.debugDir, std::string("debug/"));
        QVERIFY(gs.fifoPath.isEmpty() && gs.refifoPath.isEmpty());
        QCOMPARE(gs.runGuardKey, QStringLiteral("toskal"));
        QCOMPARE(gs.updaterName, QStringLiteral("toskal-updater"));
        QCOMPARE(gs.cpuState.load(), 0);
        QCOMPARE(gs.pointerMode, 1);
        QCOMPARE(gs.inputMode, 0);
        QCOMPARE(gs.autoStart, true);
        QCOMPARE(QByteArray(gs.acConfPath), QByteArray("config/ac.conf"));
        QCOMPARE(QByteArray(gs.languageCode), QByteArray("en"));

        // Derived from the default image size of 752 x 480.
        QCOMPARE(gs.imagePixelCount, 360960);
        // Half of each side: 752 / 2 = 376 and 480 / 2 = 240.
        QCOMPARE(gs.imageCenter.x, 376.0);
        QCOMPARE(gs.imageCenter.y, 240.0);
        // 376² + 240² = 141376 + 57600 = 198976, whose root is about 446.067. This line ties the
        // field to the formula, and the next one ties it to a number worked out beforehand.
        QCOMPARE(gs.imageHalfDiagonal, std::sqrt(376.0 * 376.0 + 240.0 * 240.0));
        QVERIFY(std::fabs(gs.imageHalfDiagonal - 446.0672595) < 1e-7);
        QCOMPARE(gs.confReal71Copy, gs.confReal71);
        QCOMPARE(gs.confReal87Copy, gs.confReal87);
    }

    void instanceReadsBothFilesOnce()
    {
        const QString workingDirectory = QDir::homePath() + QStringLiteral("/Documents/Toskal");
        QVERIFY(QDir().mkpath(workingDirectory));
        const QString userIni = workingDirectory + QStringLiteral("/user.ini");
        // Has to be there before the first GS::instance(). The three lines are read in order as
        // inputMode 1, profile 5 and autoStart off.
        QVERIFY(writeAll(userIni, "1\n5\n0"));

        LogCapture log;
        GS* gs = GS::instance();
        QVERIFY(gs);
        const QString configPath =
            QCoreApplication::applicationDirPath() + QStringLiteral("/config/toskal.conf");
        // Compares the whole list, so an extra message or another order fails as well.
        QCOMPARE(log.lines(), (QStringList{
                                  QStringLiteral("Making a new instance of global settings"),
                                  QStringLiteral("Loading global settings from \"%1\"").arg(configPath),
                                  QStringLiteral("load user settings"),
                                  QStringLiteral("loaded user settings, profile is 5 autostart is false"),
                              }));
        // The default is /var/toskal/user.ini, so this path shows that the configuration file was
        // applied before the user settings were read.
        QCOMPARE(QString::fromStdString(gs->userIniPath), userIni);
        QCOMPARE(gs->inputMode, 1);
        QCOMPARE(gs->profile, 5);
        QCOMPARE(gs->autoStart, false);

        // All three values differ from the first ones, so a second reading would show, for example
        // as profile 9. The same pointer, no log line and profile 5 mean that the file was not
        // read again.
        QVERIFY(writeAll(userIni, "0\n9\n1"));
        log.clear();
        QCOMPARE(GS::instance(), gs);
        QCOMPARE(log.lines(), QStringList());
        QCOMPARE(gs->profile, 5);
    }

    // Without its configuration file the object keeps the constructor's
    // defaults, "/var/toskal/" paths included, and still reads user settings.
    void instanceWithoutConfigurationFile()
    {
        QTemporaryDir bundle;
        QVERIFY(bundle.isValid());
        const QString copy = bundle.filePath(QStringLiteral("tst_globalsettings"));
        // The copy looks for config/toskal.conf beside itself, and this folder holds nothing but
        // the copy. QFile::copy() takes the permissions along, so the copy can be started.
        QVERIFY(QFile::copy(QCoreApplication::applicationFilePath(), copy));

        QProcess child;
        child.start(copy, {QStringLiteral("--print-instance")});
        QVERIFY(child.waitForFinished(30000));
        QCOMPARE(child.exitCode(), 0);

        const QMap<QString, QString> fields = parseFields(child.readAllStandardOutput());
        const QMap<QString, QString> expected{
            {"penSettingsPath", "/var/toskal/pensettings.ini"},
            {"userIniPath", "/var/toskal/user.ini"},
            {"stylusIniPath", "/var/toskal/stylus-toskal.ini"},
            {"fingerIniPath", "/var/toskal/finger-toskal.ini"},
            {"mcCachePath", "/var/toskal/mcCache"},
            {"debugDir", "debug/"},
            {"fifoPath", ""},
            {"refifoPath", ""},
            {"runGuardKey", "toskal"},
            {"cpuState", "0"},
            {"pointerMode", "1"},
            {"autoStart", "true"},
        };
        QCOMPARE(fields, expected);

        const QByteArray log = child.readAllStandardError();
        const QList<QByteArray> expectedLog{
            "Making a new instance of global settings",
            "Loading global settings from \"" +
                bundle.filePath(QStringLiteral("config/toskal.conf")).toUtf8() + '"',
            "load user settings",
            "loaded user settings, profile is 0 autostart is true",
        };
        // Each search starts where the last line was found, so the messages have to come in this
        // order, while other output may stand between them. Profile 0 and autostart true presume
        // that the machine has no /var/toskal/user.ini.
        int from = 0;
        for (const QByteArray& line : expectedLog) {
            from = log.indexOf(line, from);
            QVERIFY2(from >= 0, line.constData());
        }
    }

    // Compares a description of all fields before and after, with only the two sizes altered, so a
    // side effect on any other described field fails.
    void resolutionChangeSetsOnlyScreenSize()
    {
        GS gs;
        QMap<QString, QString> expected = describe(gs);
        expected[QStringLiteral("screenWidth")] = QStringLiteral("1280");
        expected[QStringLiteral("screenHeight")] = QStringLiteral("800");
        gs.onResolutionChanged(1280, 800);
        QCOMPARE(describe(gs), expected);
    }

    void initReadsDesktopAndFollowsChanges()
    {
        QScreen* screen = QGuiApplication::primaryScreen();
        QVERIFY(screen);
        // The virtual geometry spans all screens of the desktop together, not just the primary
        // one.
        const QSize desktop = screen->virtualGeometry().size();
        QVERIFY(desktop.width() > 0);

        GS gs;
        // Set before init(), which scales it from the desktop's width to a width of 1920: at 1280
        // pixels, 400 / 1280 * 1920 = 600.
        gs.confReal110 = 400.0;
        gs.init();
        QCOMPARE(gs.screenWidth, desktop.width());
        QCOMPARE(gs.screenHeight, desktop.height());
        QCOMPARE(gs.confReal110, 400.0 / desktop.width() * 1920.0);

        // The object is not called directly, so the new size can only arrive through a connection
        // made in init(). The checks follow at once, so the slot has to run within the emit.
        emit ResolutionChangeNotifier::instance()->resolutionChanged(1024, 768);
        QCOMPARE(gs.screenWidth, 1024);
        QCOMPARE(gs.screenHeight, 768);
    }

    // Qt Test calls this once after the last test, while the application object in main() still
    // exists.
    void cleanupTestCase() { delete ResolutionChangeNotifier::instance(); }
};

// The child mode is handled first because a process can have only one application object: printing
// needs no display, while the tests need a QGuiApplication for the primary screen.
int main(int argc, char** argv)
{
    if (argc == 2 && qstrcmp(argv[1], "--print-instance") == 0)
        return printInstance(argc, argv);
    QGuiApplication app(argc, argv);
    TestGlobalSettings test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_globalsettings.moc"

#include "applicationrun.h"
#include "notificationserver.h"
#include "sessionbus.h"
#include "xvfbsession.h"

#include <QFile>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QXmlStreamReader>
#include <QtTest>

#include <csignal>

namespace
{

const int waitMs = 60000;

// The translations of a catalogue long enough to be recognised in a text
// ("Finger" is German as well as English).
QStringList translatedSentences(const QString& language)
{
    QFile file(QStringLiteral(TOSKAL_SOURCE_DIR "/translations/toskal_") + language + QStringLiteral(".ts"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList sentences;
    QXmlStreamReader xml(&file);
    QString source;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement() && xml.name() == QLatin1String("source"))
            source = xml.readElementText();
        else if (xml.isStartElement() && xml.name() == QLatin1String("translation")) {
            const QString translation = xml.readElementText();
            // The fixed part before any placeholder.
            const QString fixed = translation.section(QLatin1Char('%'), 0, 0).trimmed();
            if (fixed.size() >= 12 && translation != source)
                sentences.append(fixed);
        }
    }
    return sentences;
}

} // namespace

// The built application started under a person's locale: what the person
// reads (the "already running" box, the notifications) is in the person's
// language, what is logged stays English, and log lines name the source
// files as they lie in the source tree, not where they were built.
class TestLanguage : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void startsInThePersonsLanguage_data();
    void startsInThePersonsLanguage();
};

void TestLanguage::initTestCase()
{
    for (const char* tool : {"xdotool", "twm"})
        QVERIFY2(XvfbSession::toolAvailable(QString::fromLatin1(tool)), tool);
    QVERIFY(!translatedSentences(QStringLiteral("de")).isEmpty());
}

void TestLanguage::startsInThePersonsLanguage_data()
{
    QTest::addColumn<QString>("lang");
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("boxTitle");
    QTest::addColumn<QString>("notCalibrated");
    QTest::newRow("German") << "de_DE.UTF-8"
                            << "de"
                            << "Fehler"
                            << "Toskal ist nicht kalibriert. Bitte kalibrieren Sie es!";
    QTest::newRow("French") << "fr_FR.UTF-8"
                            << "fr"
                            << "Erreur"
                            << QString::fromUtf8("Toskal n’est pas étalonné. Veuillez l’étalonner\u00a0!");
    QTest::newRow("English") << "C.UTF-8"
                             << "en"
                             << "Error"
                             << "Toskal not calibrated. Please Calibrate!";
}

void TestLanguage::startsInThePersonsLanguage()
{
    QFETCH(QString, lang);
    QFETCH(QString, language);
    QFETCH(QString, boxTitle);
    QFETCH(QString, notCalibrated);

    XvfbSession display(XvfbSession::NoTray);
    QVERIFY2(display.startWindowManager(), qPrintable(display.errorString()));
    SessionBus bus;
    QVERIFY2(bus.isRunning(), qPrintable(bus.errorString()));
    NotificationServer notifications(bus.connection());
    QVERIFY(notifications.isRegistered());
    QProcessEnvironment environment = bus.environment(display.environment());
    for (const char* name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES"})
        environment.remove(QString::fromLatin1(name));
    environment.insert(QStringLiteral("LANG"), lang);

    ApplicationRun app(environment);
    QVERIFY(app.started());
    // Without a calibration: the notification in the person's language.
    QTRY_VERIFY2_WITH_TIMEOUT(notifications.bodies().contains(notCalibrated),
                              qPrintable(notifications.bodies().join(QLatin1Char('\n')) + app.describe()),
                              waitMs);

    // A second start while the first does not answer: the box of the
    // instance that gives way (one that is answered ends without a box).
    {
        ::kill(pid_t(app.pid()), SIGSTOP);
        auto resume = qScopeGuard([&app] { ::kill(pid_t(app.pid()), SIGCONT); });
        ApplicationRun second(environment);
        QVERIFY(second.started());
        bool answered = false;
        for (int attempt = 0; attempt < 10 && !answered; ++attempt) {
            display.runTool(QStringLiteral("xdotool"),
                            {"search", "--sync", "--onlyvisible", "--name", QLatin1Char('^') + boxTitle + '$',
                             "windowfocus", "--sync", "%1", "key", "Return"},
                            waitMs);
            answered = second.waitForEnd(3000);
        }
        QVERIFY2(answered, qPrintable(second.describe()));
        QVERIFY2(second.endedNormallyWith(0), qPrintable(second.describe()));
    }

    // The log: English, in the program's own words, whatever the language.
    QVERIFY2(app.waitForOutput("status -6 ("), qPrintable(app.describe()));
    const QString output = QString::fromUtf8(app.output());
    QVERIFY2(output.contains(QStringLiteral(": Debug: Language of the window: ") + language +
                             QStringLiteral(" (toskal-menu-desktop/app/main.cpp:")),
             qPrintable(app.describe()));
    for (const QString& line : {QStringLiteral("Start toskal-main"), QStringLiteral("Create MainWindow"),
                                QStringLiteral("Run Toskal")}) {
        QVERIFY2(output.contains(QStringLiteral(": Debug: ") + line +
                                 QStringLiteral(" (toskal-menu-desktop/app/main.cpp:")),
                 qPrintable(line + app.describe()));
    }
    QVERIFY2(output.contains(QStringLiteral(": Debug: status -6 (toskal-menu-desktop/window/mainwindow.cpp:")),
             qPrintable(app.describe()));
    const QRegularExpression absoluteSource(QStringLiteral(" \\(/[^ ]*\\.(cpp|h):\\d+, "));
    QVERIFY2(!absoluteSource.match(output).hasMatch(), qPrintable(absoluteSource.match(output).captured()));
    for (const QString& other : {QStringLiteral("de"), QStringLiteral("fr")}) {
        for (const QString& sentence : translatedSentences(other))
            QVERIFY2(!output.contains(sentence), qPrintable(QStringLiteral("logged: ") + sentence));
    }
}

QTEST_GUILESS_MAIN(TestLanguage)

#include "tst_language.moc"

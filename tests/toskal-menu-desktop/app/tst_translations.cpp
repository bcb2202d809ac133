#include "enginestate.h"
#include "logcapture.h"
#include "mainwindow.h"
#include "mywidget.h"
#include "scenecontract.h"
#include "scenestate.h"
#include "translations.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QQmlContext>
#include <QQmlError>
#include <QQuickItem>
#include <QQuickView>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTranslator>
#include <QXmlStreamReader>
#include <QtTest>

#include <memory>

namespace
{

// Upper limit in milliseconds for things that settle by themselves, such as slides, fades and
// frames. The waits return as soon as their condition holds, so a large value costs time only when
// a test fails.
const int waitMs = 10000;

// The macro has to expand to a string literal. The tests read the translation files and the update
// script from this folder at run time, so the source tree must be there when they run.
const QString sourceDir = QStringLiteral(TOSKAL_SOURCE_DIR);

// One entry of a translation file.
struct Entry {
    QString context;
    QString source;
    QString translation;
    QString type; // "unfinished", "obsolete", "vanished", ... or empty when done

    // Joins context and source, because the same source text may stand in two contexts with
    // different translations: "Exit" in TrayMenu gives "TrayMenu | Exit".
    QString key() const { return context + QStringLiteral(" | ") + source; }
};

// Reads the file in one pass. A context name applies to the messages after it until the next name,
// and an entry is added once its translation element is reached. error is written on failure and
// otherwise left alone, so the caller passes in an empty string and checks it afterwards.
QList<Entry> readEntries(const QString& path, QString* error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = file.errorString();
        return {};
    }
    QList<Entry> entries;
    QXmlStreamReader xml(&file);
    QString context;
    Entry entry;
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement())
            continue;
        if (xml.name() == QLatin1String("name")) {
            context = xml.readElementText();
        } else if (xml.name() == QLatin1String("message")) {
            // Starts from empty fields so that nothing of the previous message is carried into
            // this one.
            entry = Entry{context, QString(), QString(), QString()};
        } else if (xml.name() == QLatin1String("source")) {
            entry.source = xml.readElementText();
        } else if (xml.name() == QLatin1String("translation")) {
            entry.type = xml.attributes().value(QLatin1String("type")).toString();
            // Child elements are included because plural forms are nested in the translation
            // element; without the option, the reader reports an error at the first child.
            entry.translation = xml.readElementText(QXmlStreamReader::IncludeChildElements);
            entries.append(entry);
        }
    }
    // Malformed XML ends the loop early, and the entries read up to then are still returned. A
    // partial list can be told from a whole one by error alone.
    if (xml.hasError())
        *error = xml.errorString();
    return entries;
}

QStringList sorted(QStringList list)
{
    list.sort();
    return list;
}

// What a translation must carry over from its source: the placeholders, the
// markup, and a keyboard accelerator where the source has one. Line breaks
// are the translation's own, to fit the design.
QStringList carriedOver(const QString& text)
{
    // Duplicates are kept, so a placeholder used twice in the source must be used twice in the
    // translation. "Open <b>%1</b>" gives "%1", "<b>" and "</b>".
    QStringList found;
    QRegularExpressionMatchIterator it =
        QRegularExpression(QStringLiteral("%\\d|<(?!br>)[^>]+>")).globalMatch(text);
    while (it.hasNext())
        found.append(it.next().captured());
    // Doubled ampersands are taken out of a copy first, since they show a plain "&" and mark no
    // key. Just one "&" is recorded, without its letter, so "&Quit" and "&Beenden" count as equal
    // while "Save && Quit" asks for no accelerator.
    if (QRegularExpression(QStringLiteral("&[^&\\s]"))
            .match(QString(text).remove(QStringLiteral("&&")))
            .hasMatch())
        found.append(QStringLiteral("&"));
    // Word order differs between languages, so the finds are sorted: "%2 of %1" may stand for "%1:
    // %2".
    return sorted(found);
}

// Stand-ins for what the controller publishes to the scene.
class SceneController : public QObject
{
    Q_OBJECT
public slots:
    // The same system that the scene test publishes as operatingSystem, so the scene gets one
    // answer by either way.
    QString os() { return QStringLiteral("mac"); }
    void startAutoCalibration() {}
    void startManualCalibration() {}
    void calibrateScanrail() {}
    void openSensorViewer() {}
    void offsetCorrection() {}
    void openLogWindow() {}
    void toggleAutoStart() {}
    void toggleProcessorIdleMode() {}
    void toggleKeepACpuAwake() {}
    void restartEngine() {}
};

class SceneSdk : public QObject
{
    Q_OBJECT
public slots:
    void trigger(int) {}
};

bool isText(const QQuickItem* item)
{
    // Asked by class name, because QQuickText is declared in a private header of Qt. Types derived
    // from it count too.
    return item->inherits("QQuickText");
}

// A control of the scene: its own types, named after their documents.
bool isControl(const QQuickItem* item)
{
    const QString type = QString::fromLatin1(item->metaObject()->className());
    for (const char* control : {"CButton", "CSelectionButton", "Checkbox", "CRadioButton"}) {
        // A type made from a QML document gets a suffix after an underscore, as in
        // "CButton_QMLTYPE_12". Matching the underscore as well keeps out a longer name such as
        // "CButtonRow_QMLTYPE_3".
        if (type == QLatin1String(control) || type.startsWith(QLatin1String(control) + QLatin1Char('_')))
            return true;
    }
    return false;
}

void collect(QQuickItem* item, QList<QQuickItem*>* texts, QList<QQuickItem*>* controls)
{
    // Leaves out the whole subtree: opacity() is the item's own value, so the children of a fully
    // faded item would still report 1 and be measured although nobody sees them.
    if (!item->isVisible() || item->opacity() == 0)
        return;
    if (isText(item) && !item->property("text").toString().trimmed().isEmpty())
        texts->append(item);
    if (isControl(item))
        controls->append(item);
    // Goes on below texts and controls too, so a button's label is found as a text of its own.
    for (QQuickItem* child : item->childItems())
        collect(child, texts, controls);
}

bool isInside(const QQuickItem* item, const QQuickItem* ancestor)
{
    // Starts at the item itself, so an item counts as inside itself.
    for (const QQuickItem* up = item; up; up = up->parentItem()) {
        if (up == ancestor)
            return true;
    }
    return false;
}

QString describe(const QQuickItem* item)
{
    const QString text = item->property("text").toString();
    return QStringLiteral("%1 \"%2\" at %3,%4 %5x%6")
        .arg(QString::fromLatin1(item->metaObject()->className()), text.left(60))
        .arg(item->mapRectToScene(item->boundingRect()).x())
        .arg(item->mapRectToScene(item->boundingRect()).y())
        .arg(item->mapRectToScene(item->boundingRect()).width())
        .arg(item->mapRectToScene(item->boundingRect()).height());
}

// Where the view's texts break its design: outside the window, cut short,
// or lying over a control they do not belong to.
QStringList layoutFaults(QQuickItem* view, const QRectF& window)
{
    QList<QQuickItem*> texts;
    QList<QQuickItem*> controls;
    collect(view, &texts, &controls);
    QStringList faults;
    // Half a unit of tolerance on each side absorbs rounding in the layout. In a window 450 wide,
    // a right edge at 450.4 passes and one at 451 is a fault.
    const QRectF inside = window.adjusted(-0.5, -0.5, 0.5, 0.5);
    for (QQuickItem* item : texts + controls) {
        if (!inside.contains(item->mapRectToScene(item->boundingRect())))
            faults.append(QStringLiteral("outside the window: ") + describe(item));
    }
    for (QQuickItem* text : texts) {
        if (text->property("truncated").toBool())
            faults.append(QStringLiteral("cut short: ") + describe(text));
        const QRectF area = text->mapRectToScene(text->boundingRect());
        for (QQuickItem* control : controls) {
            // A label inside its button, or a control embedded in a text, overlaps by design.
            if (isInside(text, control) || isInside(control, text))
                continue;
            // Rectangles that merely touch do not intersect: a text ending at x = 100 beside a
            // control starting at 100 is no fault.
            if (area.intersects(control->mapRectToScene(control->boundingRect())))
                faults.append(QStringLiteral("over a control: ") + describe(text) + QStringLiteral(" / ") +
                              describe(control));
        }
    }
    return faults;
}

} // namespace

// The texts a person reads in German and French: the catalogues are
// complete and match the code, the user's language is chosen as the user
// ordered them, and every view of the scene speaks it within its design.
class TestTranslations : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();

    void bothCataloguesAreCompiledIn();
    void languageFollowsTheUsersOrder_data();
    void languageFollowsTheUsersOrder();
    void everyEntryIsTranslated_data();
    void everyEntryIsTranslated();
    void theCodeHasNoTextTheCataloguesLack();
    void toolkitDialogsSpeakTheLanguageToo();
    void sceneSpeaksTheLanguageWithinItsDesign_data();
    void sceneSpeaksTheLanguageWithinItsDesign();
    void windowSpeaksTheLanguageAndTheLogStaysEnglish_data();
    void windowSpeaksTheLanguageAndTheLogStaysEnglish();

private:
    void removeTranslators();
};

void TestTranslations::removeTranslators()
{
    // Finds the translators as children of the application, so this relies on install() being
    // given qApp as their owner. findChildren() returns a list of its own, which stays valid while
    // the translators are deleted.
    for (QTranslator* translator : qApp->findChildren<QTranslator*>()) {
        QCoreApplication::removeTranslator(translator);
        delete translator;
    }
}

void TestTranslations::initTestCase()
{
    // Registers the resource collection by hand, which Qt needs when resources are linked in from
    // a static library. It runs once, before the first test function.
    Q_INIT_RESOURCE(res);
}

void TestTranslations::cleanup()
{
    removeTranslators();
}

void TestTranslations::bothCataloguesAreCompiledIn()
{
    // Compares the whole list, so a missing language, an additional one or another order fails.
    QCOMPARE(Translations::languages(), (QStringList{QStringLiteral("de"), QStringLiteral("fr")}));
}

// The rows cover regional variants (de-AT gives de), the order among languages that have a
// catalogue (fr-CH before de-CH gives fr) and passing over one that has none (es-ES before fr-FR
// gives fr).
void TestTranslations::languageFollowsTheUsersOrder_data()
{
    QTest::addColumn<QStringList>("uiLanguages");
    QTest::addColumn<QString>("language");
    QTest::newRow("German") << QStringList{"de-DE"} << "de";
    QTest::newRow("Austrian German") << QStringList{"de-AT", "de"} << "de";
    QTest::newRow("Canadian French") << QStringList{"fr-CA"} << "fr";
    QTest::newRow("Swiss French, then German") << QStringList{"fr-CH", "de-CH"} << "fr";
    QTest::newRow("English before German") << QStringList{"en-US", "de-DE"} << "";
    QTest::newRow("Spanish, then French") << QStringList{"es-ES", "fr-FR"} << "fr";
    QTest::newRow("Spanish, then English, then German") << QStringList{"es-ES", "en", "de"} << "";
    QTest::newRow("Spanish only") << QStringList{"es-ES"} << "";
    QTest::newRow("C locale") << QStringList{"C"} << "";
    QTest::newRow("none") << QStringList{} << "";
}

void TestTranslations::languageFollowsTheUsersOrder()
{
    QFETCH(QStringList, uiLanguages);
    QFETCH(QString, language);
    QCOMPARE(Translations::languageFor(uiLanguages), language);
}

void TestTranslations::everyEntryIsTranslated_data()
{
    QTest::addColumn<QString>("file");
    QTest::newRow("German") << "toskal_de.ts";
    QTest::newRow("French") << "toskal_fr.ts";
}

void TestTranslations::everyEntryIsTranslated()
{
    QFETCH(QString, file);
    QString error;
    const QList<Entry> entries = readEntries(sourceDir + QStringLiteral("/translations/") + file, &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    // Keeps the test from passing on a file that parses but yields few or no entries, since the
    // loop below would then find nothing to object to.
    QVERIFY(entries.size() > 50);
    QStringList faults;
    // Collects the faults of the whole file before failing, so one run shows all that is left to
    // translate. An entry is listed once, under the first check it fails.
    for (const Entry& entry : entries) {
        if (!entry.type.isEmpty())
            faults.append(entry.type + QStringLiteral(": ") + entry.key());
        else if (entry.translation.trimmed().isEmpty())
            faults.append(QStringLiteral("empty: ") + entry.key());
        else if (carriedOver(entry.translation) != carriedOver(entry.source))
            faults.append(QStringLiteral("placeholders, markup or accelerator differ: ") + entry.key() +
                          QStringLiteral(" -> ") + entry.translation);
    }
    QVERIFY2(faults.isEmpty(), qPrintable(QStringLiteral("\n") + faults.join(QLatin1Char('\n'))));
}

// The same update the maintainers run, on copies: any text it would add or
// drop means a text of the code has no translation yet, or a translation no
// text any more.
void TestTranslations::theCodeHasNoTextTheCataloguesLack()
{
    // The folder and the copies go away with this object, and the update leaves the files in the
    // source tree untouched.
    QTemporaryDir copies;
    QVERIFY(copies.isValid());
    const QStringList files{QStringLiteral("toskal_de.ts"), QStringLiteral("toskal_fr.ts")};
    for (const QString& file : files)
        QVERIFY(QFile::copy(sourceDir + QStringLiteral("/translations/") + file, copies.filePath(file)));

    QProcess update;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("LUPDATE"), QStringLiteral(TOSKAL_LUPDATE));
    update.setProcessEnvironment(environment);
    // Error output is merged in, so the message of a failing script appears in the failure text
    // below.
    update.setProcessChannelMode(QProcess::MergedChannels);
    update.start(sourceDir + QStringLiteral("/scripts/update-translations.sh"), {copies.path()});
    // Allows two minutes. A script that could not be started makes this false as well.
    QVERIFY(update.waitForFinished(120000));
    // The exit code means something only after a normal exit, so both are asked.
    QVERIFY2(update.exitStatus() == QProcess::NormalExit && update.exitCode() == 0,
             update.readAll().constData());

    for (const QString& file : files) {
        // One string serves both reads: a successful second read does not wipe the error of the
        // first. It is checked before comparing, because a failed read would make texts look new
        // or dropped.
        QString error;
        QStringList committed;
        for (const Entry& entry : readEntries(sourceDir + QStringLiteral("/translations/") + file, &error))
            committed.append(entry.key());
        QStringList current;
        for (const Entry& entry : readEntries(copies.filePath(file), &error))
            current.append(entry.key());
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QStringList faults;
        // Compared in both directions by membership, so entries may move within the file without
        // failing the test.
        for (const QString& key : current) {
            if (!committed.contains(key))
                faults.append(QStringLiteral("new in the code: ") + key);
        }
        for (const QString& key : committed) {
            if (!current.contains(key))
                faults.append(QStringLiteral("no longer in the code: ") + key);
        }
        QVERIFY2(faults.isEmpty(),
                 qPrintable(file +
                            QStringLiteral(" is not up to date (run scripts/update-translations.sh and "
                                           "translate what it marks unfinished):\n") +
                            faults.join(QLatin1Char('\n'))));
    }
}

void TestTranslations::toolkitDialogsSpeakTheLanguageToo()
{
    QCOMPARE(Translations::install(qApp, QLocale(QLocale::German, QLocale::Germany)), QStringLiteral("de"));
    QCOMPARE(QCoreApplication::translate("TrayMenu", "Exit"), QStringLiteral("Beenden"));
    // The toolkit's own catalogue, for its message box and file dialog.
    QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("Abbrechen"));
    // Without this the German translators would still be installed and answer "Beenden" in the
    // English half of the test.
    removeTranslators();
    QCOMPARE(Translations::install(qApp, QLocale(QLocale::English, QLocale::UnitedStates)), QString());
    QCOMPARE(QCoreApplication::translate("TrayMenu", "Exit"), QStringLiteral("Exit"));
    // For English no translator is installed at all; the texts in the code serve as they are.
    QVERIFY(qApp->findChildren<QTranslator*>().isEmpty());
}

void TestTranslations::sceneSpeaksTheLanguageWithinItsDesign_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("ready");
    QTest::addColumn<QString>("settings");
    QTest::newRow("English") << "en_US"
                             << "Started and ready"
                             << "Settings";
    QTest::newRow("German") << "de_DE"
                            << "Gestartet und bereit"
                            << "Einstellungen";
    QTest::newRow("French") << "fr_FR" << QString::fromUtf8("Démarré et prêt")
                            << QString::fromUtf8("Paramètres");
}

// Each view in each state, as a person sees it; with TOSKAL_SCREENSHOT_DIR
// set, also saved there as <locale>-<view>.png.
void TestTranslations::sceneSpeaksTheLanguageWithinItsDesign()
{
    QFETCH(QString, locale);
    QFETCH(QString, ready);
    QFETCH(QString, settings);
    Translations::install(qApp, QLocale(locale));

    // Declared before the view, and so destroyed after it: the scene's bindings refer to these
    // objects until the view is gone.
    SceneController controller;
    SceneSdk sdk;
    // Made under the language: their words are in it from the start.
    EngineState engineState;
    SceneState sceneState;
    QQuickView view;
    // State, context properties and types have to be in place before setSource(), which creates
    // the scene and evaluates its bindings at once.
    SceneContract::provideState(view.engine(), &engineState, &sceneState);
    view.rootContext()->setContextProperty(QStringLiteral("mainwindow"), &controller);
    view.rootContext()->setContextProperty(QStringLiteral("sdk"), &sdk);
    view.rootContext()->setContextProperty(QStringLiteral("operatingSystem"), QStringLiteral("mac"));
    SceneContract::registerTypes();
    view.setSource(QUrl(QStringLiteral("qrc:/qml/main.qml")));
    QQuickItem* root = view.rootObject();
    QStringList errors;
    for (const QQmlError& error : view.errors())
        errors.append(error.toString());
    // The root is null when the document fails to load; the joined QML errors then say why.
    QVERIFY2(root, qPrintable(errors.join(QLatin1Char('\n'))));
    view.show();
    // An unexposed window draws no frames, and check() below waits for one.
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    const QRectF window(0, 0, root->width(), root->height());
    QCOMPARE(window.size(), QSizeF(450, 240));

    // Searches by objectName on each call, so items the scene creates later are found too. Gives
    // null for a name that does not exist at the moment.
    auto item = [root](const char* name) { return root->findChild<QQuickItem*>(QLatin1String(name)); };
    const QString screenshots = qEnvironmentVariable("TOSKAL_SCREENSHOT_DIR");
    // A failing macro in here returns from the lambda only, not from the test function. That is
    // why the callers look at currentTestFailed() before they go on.
    auto check = [&](const QString& name, QQuickItem* shown) {
        // Slid fully in, drawn.
        QTRY_COMPARE_WITH_TIMEOUT(shown->mapToScene(QPointF(0, 0)).x(), qreal(0), waitMs);
        // A frame drawn after the last change: the rows have placed their
        // items again.
        QSignalSpy frame(&view, &QQuickWindow::frameSwapped);
        // Asks for a frame even if nothing has changed, as otherwise the wait could run out on a
        // still scene. The spy exists already, so the frame cannot be missed.
        view.update();
        QVERIFY(frame.wait(waitMs));
        // Measured before the picture is taken but judged after it, so a view with faults is saved
        // as well.
        const QStringList faults = layoutFaults(shown, window);
        if (!screenshots.isEmpty()) {
            const QString path =
                QDir(screenshots).filePath(locale + QLatin1Char('-') + name + QStringLiteral(".png"));
            const QImage image = view.grabWindow();
            // The folder must exist already, since save() does not create it. Status -6 in German
            // becomes "de_DE-status-6.png".
            QVERIFY2(image.save(path),
                     qPrintable(path + QStringLiteral(" %1x%2").arg(image.width()).arg(image.height())));
        }
        QVERIFY2(faults.isEmpty(), qPrintable(name + QStringLiteral(":\n") + faults.join(QLatin1Char('\n'))));
    };

    // Every status text, with the buttons of both inputs.
    const QList<int> statuses{0, -1, -2, -3, -4, -6, -10, -12, -13, -14, 1};
    for (bool touch : {true, false}) {
        engineState.setTouch(touch);
        for (int status : statuses) {
            engineState.report(status);
            // The words without the busy sign: a code without words of its
            // own ends it and keeps them.
            engineState.report(42);
            check(QStringLiteral("status%1").arg(status), item("mainView"));
            if (QTest::currentTestFailed())
                return;
        }
    }
    engineState.report(0);
    QCOMPARE(item("statusText")->property("text").toString(), ready);
    // Compares the end only, which leaves room for something in front of the word.
    QVERIFY(item("settingsBtn")->property("text").toString().endsWith(settings));
    check(QStringLiteral("main"), item("mainView"));
    if (QTest::currentTestFailed())
        return;

    // Busy: the loading text, once faded in.
    engineState.startLoading();
    // At opacity 0 the indicator would be left out of the measuring, and during the fade the
    // picture would show it half drawn.
    QTRY_COMPARE_WITH_TIMEOUT(item("loadingIndicator")->opacity(), qreal(1), waitMs);
    check(QStringLiteral("loading"), item("mainView"));
    if (QTest::currentTestFailed())
        return;
    engineState.report(42);

    for (const char* name : {"inputSelection", "settingsView"}) {
        QQuickItem* selection = item(name);
        QMetaObject::invokeMethod(selection, "show");
        check(QString::fromLatin1(name), selection);
        if (QTest::currentTestFailed())
            return;
        QMetaObject::invokeMethod(selection, "hide");
        // Hidden means slid out to the right edge, x = 450. Waiting for it keeps this view from
        // lying over the next one while that is checked.
        QTRY_COMPARE_WITH_TIMEOUT(selection->mapToScene(QPointF(0, 0)).x(), window.width(), waitMs);
    }

    // The engine given up: why, and its last lines.
    const QString engineOutput = QStringLiteral("[toskal] sensor opened\n[toskal] segmentation fault\n");
    // Built from the translated parts so that its length is real for the language. In English it
    // reads "The engine ended 7 times: 6× killed by signal 11 (SIGSEGV), 1× exit code 1.", where 7
    // is the sum of the two counts.
    sceneState.showEngineFailure(
        false,
        QCoreApplication::translate("EngineEnds", "The engine ended %1 times: %2.")
            .arg(7)
            .arg(QStringLiteral("6× ") +
                 QCoreApplication::translate("EngineEnds", "killed by signal %1 (%2)")
                     .arg(11)
                     .arg(QStringLiteral("SIGSEGV")) +
                 QStringLiteral(", 1× ") + QCoreApplication::translate("EngineEnds", "exit code %1").arg(1)),
        engineOutput);
    engineState.report(-12);
    // The headline may not exist until the scene has reacted, so its existence is waited for
    // before measuring.
    QTRY_VERIFY_WITH_TIMEOUT(item("failureHeadline"), waitMs);
    check(QStringLiteral("failure"), item("mainView"));
    if (QTest::currentTestFailed())
        return;
    // The long path has no spaces to wrap at, a hard case for the width of the view.
    sceneState.showEngineFailure(
        true,
        QCoreApplication::translate("SdkHelper", "The engine program %1 is missing.")
            .arg(QStringLiteral("/usr/lib/toskal/Toskal.app/Contents/MacOS/toskal-main")),
        engineOutput);
    check(QStringLiteral("cannotstart"), item("mainView"));
    if (QTest::currentTestFailed())
        return;
    sceneState.showEngineFailure(false, QString(), QString());
    engineState.report(0);

    // Both pages of the aspect-ratio warning.
    QQuickItem* warning = item("aspectRatioWarning");
    QMetaObject::invokeMethod(warning, "show");
    QTRY_VERIFY_WITH_TIMEOUT(item("firstPage"), waitMs);
    check(QStringLiteral("warning"), warning);
    if (QTest::currentTestFailed())
        return;
    // Calls the button's click by name, so no mouse position is needed.
    QMetaObject::invokeMethod(item("graphicsSettingsBtn"), "click");
    // Waits for visibility, because collect() passes over invisible items and would find nothing
    // to measure on the page.
    QTRY_VERIFY_WITH_TIMEOUT(item("secondPage")->isVisible(), waitMs);
    check(QStringLiteral("warning-graphics"), warning);
}

void TestTranslations::windowSpeaksTheLanguageAndTheLogStaysEnglish_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QStringList>("menus");
    QTest::addColumn<QStringList>("fileMenu");
    QTest::addColumn<QString>("notCalibrated");
    QTest::newRow("German") << "de_DE"
                            << "toskal_de.ts" << QStringList{"Datei", "Kalibrierung"}
                            << QStringList{"&Ausblenden", QString::fromUtf8("Diagnosedaten speichern …"),
                                           "&Beenden"}
                            << "Gestartet, Toskal ist nicht kalibriert.";
    QTest::newRow("French") << "fr_FR"
                            << "toskal_fr.ts" << QStringList{"Fichier", QString::fromUtf8("Étalonnage")}
                            << QStringList{"&Masquer", QString::fromUtf8("Enregistrer les diagnostics…"),
                                           "&Quitter"}
                            << QString::fromUtf8("Démarré, Toskal n’est pas étalonné.");
}

// The controller as start-up makes it, under the person's language: its
// menus and scene speak it, and what it logs meanwhile is English.
void TestTranslations::windowSpeaksTheLanguageAndTheLogStaysEnglish()
{
    QFETCH(QString, locale);
    QFETCH(QString, file);
    QFETCH(QStringList, menus);
    QFETCH(QStringList, fileMenu);
    QFETCH(QString, notCalibrated);
    Translations::install(qApp, QLocale(locale));

    // Made before the controller, so that lines logged during its construction are among those
    // checked.
    LogCapture log;
    // The controller is not asked for its window; the window is found as the MyWidget that was not
    // there before.
    const QWidgetList before = QApplication::topLevelWidgets();
    auto* controller =
        new MainWindow(QStringLiteral("Open"), QStringLiteral("Exit"), QStringLiteral("1.4.59"));
    MyWidget* window = nullptr;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (!before.contains(widget) && qobject_cast<MyWidget*>(widget))
            window = static_cast<MyWidget*>(widget);
    }
    QVERIFY(window);
    // The window takes its controller with it.
    std::unique_ptr<MyWidget> owner(window);

    QMenuBar* bar = window->findChild<QMenuBar*>();
    QVERIFY(bar);
    QStringList titles;
    for (QAction* action : bar->actions())
        titles.append(action->text());
    QCOMPARE(titles, menus);
    QStringList fileEntries;
    // first() is valid here, because the comparison above has shown that the bar has its two
    // menus. A separator would add an entry without text and fail the comparison.
    for (QAction* action : bar->actions().first()->menu()->actions())
        fileEntries.append(action->text());
    QCOMPARE(fileEntries, fileMenu);

    controller->onStatusChanged(-6);
    QCOMPARE(controller->rootObject()->findChild<QQuickItem*>(QStringLiteral("statusText"))->property("text"),
             QVariant(notCalibrated));

    // Logged meanwhile: in the program's own English words only.
    QVERIFY2(log.contains(QStringLiteral("status -6")), qPrintable(log.lines().join(QLatin1Char('\n'))));
    QString error;
    for (const Entry& entry : readEntries(sourceDir + QStringLiteral("/translations/") + file, &error)) {
        // The part before the first placeholder, since a logged line would hold the filled-in
        // value instead of "%1". "Der Dienst %1 fehlt" is searched for as "Der Dienst".
        const QString fixed = entry.translation.section(QLatin1Char('%'), 0, 0).trimmed();
        // Short pieces could turn up in an English line by chance, and an empty one, from a
        // translation that begins with a placeholder, would match any line. A translation equal to
        // its source cannot tell the languages apart.
        if (fixed.size() < 12 || entry.translation == entry.source)
            continue;
        for (const QString& line : log.lines())
            QVERIFY2(!line.contains(fixed), qPrintable(QStringLiteral("logged: ") + line));
    }
}

// Creates a full QApplication, which the widgets and menus of the window test need.
QTEST_MAIN(TestTranslations)

#include "tst_translations.moc"

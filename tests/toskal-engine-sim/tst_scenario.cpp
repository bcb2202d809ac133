/*
 * Checks how Scenario turns text into steps, settings and error messages, and where load() takes
 * that text from. describe() folds the parsed steps into one string, so the table in steps_data()
 * can put the expected result next to its input. The settings are compared field by field in
 * settings(). No step is carried out, so "crash" and "hang" are harmless words here.
 */
#include "scenario.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>

class TestScenario : public QObject
{
    Q_OBJECT

private:
    static QString describe(const Scenario& scenario)
    {
        // Indexed by step.kind, so the order must be that of the enum in Scenario::Step. A kind
        // put in between shifts the names, and one after the ninth reads past the array.
        static const char* const names[] = {"startup",   "status", "sleep", "print", "print-partial",
                                            "wait-file", "exit",   "crash", "hang"};
        QStringList parts;
        for (const Scenario::Step& step : scenario.steps) {
            QString part = QLatin1String(names[step.kind]);
            // The number of a startup step is not shown: "startup 200" comes out as plain
            // "startup", and settings() checks its value through startupMs instead.
            if (step.kind == Scenario::Step::Status || step.kind == Scenario::Step::Sleep ||
                step.kind == Scenario::Step::Exit || step.kind == Scenario::Step::Crash)
                part += QLatin1Char(' ') + QString::number(step.number);
            // The brackets make stray blanks visible: "print-partial  abc " must give [abc].
            if (!step.text.isEmpty())
                part += QStringLiteral(" [%1]").arg(step.text);
            parts.append(part);
        }
        return parts.join(QLatin1Char('|'));
    }

private slots:
    void steps_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<int>("errors");

        QTest::newRow("empty: normal start-up") << ""
                                                << "startup" << 0;
        QTest::newRow("settings only: normal start-up") << "no-status\nsdk-hang"
                                                        << "startup" << 0;
        QTest::newRow("one status replaces the start-up") << "status -1"
                                                          << "status -1" << 0;
        // Steps end at a semicolon, "\n" or "\r\n". Blanks around a step and before its argument
        // are dropped, while the one inside "hello world" stays.
        QTest::newRow("semicolons and line ends")
            << "startup 200; sleep 50\r\nprint hello world ;print-partial  abc \nexit 3"
            << "startup|sleep 50|print [hello world]|print-partial [abc]|exit 3" << 0;
        // A bare crash means SIGSEGV and a bare exit means code 1. The signal numbers are filled
        // in from the constants, since they belong to the platform.
        QTest::newRow("comments, blanks, defaults")
            << "# engine dies\n\n   crash\ncrash abort\nexit\nhang\nwait-file go"
            << QStringLiteral("crash %1|crash %2|exit 1|hang|wait-file [go]").arg(SIGSEGV).arg(SIGABRT) << 0;
        // Fourteen lines, of which only "status 13" is valid, hence 13 errors. That one step is
        // enough to keep the normal start-up out. Refused are words where a number belongs, values
        // out of range, a slash in the name for wait-file, and extra words after a step or setting
        // that takes none.
        QTest::newRow("bad lines are left out")
            << "status x\nsleep -5\nexit 300\ncrash boom\nwait-file ../x\nwait-file a/b\nfrobnicate\nhang "
               "now\n"
               "status 13\nsdk-fail 0\nstartup soon\ncalibration-time -1\nno-status please\noutlive-parent "
               "now"
            << "status 13" << 13;
    }

    void steps()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QFETCH(int, errors);
        const Scenario scenario = Scenario::parse(text);
        QCOMPARE(describe(scenario), expected);
        // QVERIFY2 instead of QCOMPARE, so a wrong count prints the messages themselves.
        QVERIFY2(scenario.errors.size() == errors, qPrintable(scenario.errors.join(QLatin1Char('\n'))));
        for (const QString& error : scenario.errors)
            QVERIFY2(error.startsWith(QLatin1String("line ")), qPrintable(error));
    }

    void settings()
    {
        const Scenario plain = Scenario::parse(QString());
        QVERIFY(plain.writesStatus);
        QVERIFY(!plain.toolHangs);
        QVERIFY(!plain.toolFails);
        QVERIFY(!plain.outlivesParent);

        const Scenario tuned =
            Scenario::parse(QStringLiteral("no-status; calibration-time 120; startup 40; "
                                           "sdk-fail 7; sdk-timeout 900; sdk-hang; outlive-parent"));
        QVERIFY(!tuned.writesStatus);
        QVERIFY(tuned.outlivesParent);
        QCOMPARE(tuned.calibrationMs, 120);
        QCOMPARE(tuned.startupMs, 40);
        QVERIFY(tuned.toolFails);
        // sdk-fail sets two fields, the flag and the code. The table in steps_data() has "sdk-fail
        // 0" refused, so a failing tool cannot be given the code of success.
        QCOMPARE(tuned.toolExitCode, 7);
        QCOMPARE(tuned.toolTimeoutMs, 900);
        QVERIFY(tuned.toolHangs);
        QVERIFY(tuned.errors.isEmpty());
    }

    // The file in the working directory decides; the environment is the
    // fallback; without either the engine starts normally.
    void load()
    {
        QTemporaryDir directory;
        QVERIFY(directory.isValid());
        // The variable could be inherited from the shell that runs the test and would then take
        // the place of the default.
        qunsetenv(Scenario::environmentVariable);
        QCOMPARE(describe(Scenario::load(directory.path())), QStringLiteral("startup"));
        // source tells where the text came from: empty for the default, else the name of the
        // variable or the path of the file.
        QVERIFY(Scenario::load(directory.path()).source.isEmpty());

        qputenv(Scenario::environmentVariable, "status -2; exit 4");
        Scenario fromEnvironment = Scenario::load(directory.path());
        QCOMPARE(describe(fromEnvironment), QStringLiteral("status -2|exit 4"));
        QCOMPARE(fromEnvironment.source, QString::fromLatin1(Scenario::environmentVariable));

        // The variable is still set while the file appears, so getting "status -14" and not
        // "status -2|exit 4" proves that the file wins.
        QFile file(QDir(directory.path()).filePath(QLatin1String(Scenario::fileName)));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("status -14\n");
        // QFile buffers what is written; load() reads the file by its name and could find it empty
        // before close().
        file.close();
        const Scenario fromFile = Scenario::load(directory.path());
        QCOMPARE(describe(fromFile), QStringLiteral("status -14"));
        QCOMPARE(fromFile.source, file.fileName());
        qunsetenv(Scenario::environmentVariable);
    }
};

QTEST_GUILESS_MAIN(TestScenario)
#include "tst_scenario.moc"

/*
 * Checks how GS loads and saves the user settings, working on real files in temporary folders.
 * Most tests put bytes at a path, point a GS at it, call loadUserSettings() or saveUserSettings(),
 * and compare the fields, the file or the captured log with exact expectations. The tests share
 * one folder, whose user.ini is removed before each test, while those that count folder entries
 * around links and leftovers make their own. The kill test starts this same executable again with
 * --save-forever, so main() has to branch to the saving loop before the test framework sees the
 * arguments.
 */
#include "globalsettings.h"
#include "logcapture.h"

#include <QtTest>

#include <clocale>
#include <csignal>
#include <cstdio>
#include <random>

#include <sys/stat.h>

namespace
{

// One value per line with no final line feed: inputMode, profile, autoStart, pointerMode,
// cpuState, then userReal1 to userReal6. The position alone gives a line its meaning, so a changed
// order breaks the expectations throughout.
const QByteArray defaultsFile = "0\n0\n1\n1\n0\n1\n1\n0\n0\n1\n1";

// A plain copy of the loaded fields that a test data row can hold. The rows and valuesOf() fill it
// by position, so the member order matters.
struct UserValues {
    int inputMode;
    int profile;
    bool autoStart;
    int pointerMode;
    int cpuState;
    QList<double> reals;
};

UserValues valuesOf(const GS& gs)
{
    return {gs.inputMode,
            gs.profile,
            gs.autoStart,
            gs.pointerMode,
            gs.cpuState.load(),
            {gs.userReal1, gs.userReal2, gs.userReal3, gs.userReal4, gs.userReal5, gs.userReal6}};
}

QByteArray readAll(const QString& path)
{
    QFile file(path);
    // The marker keeps a file that cannot be opened apart from an empty one in a failed
    // comparison.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

bool writeAll(const QString& path, const QByteArray& content)
{
    QFile file(path);
    // A short write counts as failure too, so a test does not go on with half of its input.
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(content) == content.size();
}

// Child mode: saves two alternating states as fast as it can until killed.
int saveForever(const QString& path)
{
    GS gs;
    gs.userIniPath = path.toStdString();
    for (unsigned long round = 0;; ++round) {
        const bool odd = round % 2 == 1;
        gs.cpuState = odd ? 2 : 0;
        gs.autoStart = !odd;
        gs.userReal3 = odd ? 0.125 : 0.0;
        gs.saveUserSettings();
        // After round 1 each state has been saved once. The parent waits for this output before it
        // starts its kill delay, and the flush is needed because stdout to a pipe is buffered.
        if (round == 1) {
            std::printf("saving\n");
            std::fflush(stdout);
        }
    }
}

} // namespace

// Lets a test data column carry the struct. The macro specialises a Qt template and so has to
// stand outside the unnamed namespace.
Q_DECLARE_METATYPE(UserValues)

class TestUserSettings : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir dir;

    QString iniPath() const { return dir.filePath(QStringLiteral("user.ini")); }

    void settingsAt(GS& gs, const QString& path) { gs.userIniPath = path.toStdString(); }

private slots:
    void initTestCase() { QVERIFY(dir.isValid()); }

    // Runs before each test function and each data row. It removes a file, link or pipe but not a
    // folder, so a test that puts a folder at this path has to clear it itself.
    void init() { QFile::remove(iniPath()); }

    void savesDefaultsExactly()
    {
        GS gs;
        settingsAt(gs, iniPath());
        gs.saveUserSettings();
        QCOMPARE(readAll(iniPath()), defaultsFile);
    }

    void load_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<UserValues>("expected");
        const QList<double> defaultReals{1, 1, 0, 0, 1, 1};

        QTest::newRow("defaults") << defaultsFile << UserValues{0, 0, true, 1, 0, defaultReals};
        // Lines the file does not have leave their fields at the defaults, here pointerMode 1 and
        // the six reals.
        QTest::newRow("three lines") << QByteArray("1\n4\n0") << UserValues{1, 4, false, 1, 0, defaultReals};
        // The final line feed must not count as an empty fourth line, which would turn pointerMode
        // from 1 to 0.
        QTest::newRow("three lines with final line feed")
            << QByteArray("1\n4\n0\n") << UserValues{1, 4, false, 1, 0, defaultReals};
        QTest::newRow("every line") << QByteArray("1\n3\n0\n0\n2\n0.5\n2\n-1.25\n1e-07\n1.23457e+06\n7")
                                    << UserValues{1, 3, false, 0, 2, {0.5, 2, -1.25, 1e-07, 1234570, 7}};
        QTest::newRow("CRLF") << QByteArray("1\r\n3\r\n0\r\n0\r\n2\r\n0.5\r\n2\r\n-1.25\r\n0\r\n0\r\n7\r\n")
                              << UserValues{1, 3, false, 0, 2, {0.5, 2, -1.25, 0, 0, 7}};
        // The whole line has to be an integer: 1.5 gives 0, not 1, and the next line is still read
        // as profile 2.
        QTest::newRow("real on an integer line")
            << QByteArray("1.5\n2") << UserValues{0, 2, true, 1, 0, defaultReals};
        QTest::newRow("7 means autostart")
            << QByteArray("0\n0\n7") << UserValues{0, 0, true, 1, 0, defaultReals};
        // A line that is present but unreadable gives 0 or false, not the default: autoStart and
        // pointerMode fall from 1 to 0, and so do the first two reals. The last four reals have no
        // line and keep 0, 0, 1, 1.
        QTest::newRow("garbage") << QByteArray("x\nnone\nyes\n\n-\n1,5\nabc")
                                 << UserValues{0, 0, false, 0, 0, {0, 0, 0, 0, 1, 1}};
        // Empty lines hold their place. If they were skipped, the 1 would land in inputMode
        // instead of autoStart.
        QTest::newRow("empty lines count")
            << QByteArray("\n\n1") << UserValues{0, 0, true, 1, 0, defaultReals};
        QTest::newRow("empty file") << QByteArray() << UserValues{0, 0, true, 1, 0, defaultReals};
        QTest::newRow("later lines ignored")
            << QByteArray(defaultsFile + "\n5\n6\n7") << UserValues{0, 0, true, 1, 0, defaultReals};
        // A line of a damaged file longer than any number is not a number;
        // the lines around it read as usual, up to 1 KiB each.
        const QByteArray padded = QByteArray(1022, ' ') + "5";
        // 1022 spaces and the digit make 1023 bytes, 1024 with the line feed. The leading spaces
        // do not spoil the number, so profile is 5.
        QTest::newRow("line of 1 KiB still read")
            << QByteArray("1\n" + padded + "\n0") << UserValues{1, 5, false, 1, 0, defaultReals};
        // The 1025 digits give profile 0, yet the line still takes up its place: 0, 3 and 2 go to
        // autoStart, pointerMode and cpuState.
        QTest::newRow("longer line reads as 0") << QByteArray("1\n" + QByteArray(1025, '7') + "\n0\n3\n2")
                                                << UserValues{1, 0, false, 3, 2, defaultReals};
        // Each line is bounded on its own: a damaged first line does not
        // take the person's choices in the lines after it along.
        QTest::newRow("20 KB first line, autostart off")
            << QByteArray(QByteArray(20000, '9') + "\n4\n0\n2\n1")
            << UserValues{0, 4, false, 2, 1, defaultReals};
        // The x line gives inputMode 0 and the carriage returns give autoStart false, while 4, 3
        // and 2 between and after them arrive in their own fields.
        QTest::newRow("several damaged lines")
            << QByteArray(QByteArray(300000, 'x') + "\n4\n" + QByteArray(5000, '\r') + "\n3\n2")
            << UserValues{0, 4, false, 3, 2, defaultReals};
        // A line that runs on past 1 MiB ends the file.
        QTest::newRow("line without end") << QByteArray("1\n4\n0\n2\n" + QByteArray(4 << 20, '7'))
                                          << UserValues{1, 4, false, 2, 0, defaultReals};
    }
    void load()
    {
        QFETCH(QByteArray, content);
        QFETCH(UserValues, expected);
        QVERIFY(writeAll(iniPath(), content));
        GS gs;
        settingsAt(gs, iniPath());
        gs.loadUserSettings();

        // Compared field by field, so a failure points at the setting that went wrong.
        const UserValues actual = valuesOf(gs);
        QCOMPARE(actual.inputMode, expected.inputMode);
        QCOMPARE(actual.profile, expected.profile);
        QCOMPARE(actual.autoStart, expected.autoStart);
        QCOMPARE(actual.pointerMode, expected.pointerMode);
        QCOMPARE(actual.cpuState, expected.cpuState);
        QCOMPARE(actual.reals, expected.reals);
    }

    void logLines_data()
    {
        QTest::addColumn<bool>("fileExists");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("summary");
        // A missing file is no error here: the log has the same two lines as a normal load, with
        // the default values in the summary.
        QTest::newRow("missing file")
            << false << QByteArray() << "loaded user settings, profile is 0 autostart is true";
        QTest::newRow("values read") << true << QByteArray("1\n12\n0")
                                     << "loaded user settings, profile is 12 autostart is false";
    }
    void logLines()
    {
        QFETCH(bool, fileExists);
        QFETCH(QByteArray, content);
        QFETCH(QString, summary);
        if (fileExists)
            QVERIFY(writeAll(iniPath(), content));
        GS gs;
        settingsAt(gs, iniPath());
        LogCapture log;
        gs.loadUserSettings();
        // The whole list is compared, so an extra log line fails the test as well.
        QCOMPARE(log.lines(), (QStringList{QStringLiteral("load user settings"), summary}));
    }

    void roundTrip_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QByteArray>("saved");
        QTest::newRow("defaults") << defaultsFile << defaultsFile;
        // autoStart is a bool, so the 7 is true after loading and is written back as 1.
        QTest::newRow("autostart 7 saves as 1") << QByteArray("0\n0\n7") << defaultsFile;
        // Three lines go in and eleven come out: the save writes the full set, with defaults for
        // what the input lacked.
        QTest::newRow("CRLF saves as LF")
            << QByteArray("1\r\n4\r\n0\r\n") << QByteArray("1\n4\n0\n1\n0\n1\n1\n0\n0\n1\n1");
        // Reals are written with up to six significant digits, so 1234567 becomes 1.23457e+06.
        // Trailing zeros go, and -0.000 loses its sign.
        QTest::newRow("reals in short notation")
            << QByteArray("0\n0\n1\n1\n0\n0.5\n1.0\n1e-7\n1234567\n-0.000\n2.50")
            << QByteArray("0\n0\n1\n1\n0\n0.5\n1\n1e-07\n1.23457e+06\n0\n2.5");
    }
    void roundTrip()
    {
        QFETCH(QByteArray, content);
        QFETCH(QByteArray, saved);
        QVERIFY(writeAll(iniPath(), content));
        GS gs;
        settingsAt(gs, iniPath());
        gs.loadUserSettings();
        gs.saveUserSettings();
        QCOMPARE(readAll(iniPath()), saved);

        // A second load and save must leave the bytes alone, so rounding happens once: 1.23457e+06
        // reads as 1234570 and is written the same way again.
        GS again;
        settingsAt(again, iniPath());
        again.loadUserSettings();
        again.saveUserSettings();
        QCOMPARE(readAll(iniPath()), saved);
    }

    void processorModeChangesOnlyItsLine()
    {
        // No line but the fifth, cpuState, may differ afterwards. Most of the other values are not
        // defaults, so a save that fell back to defaults would show.
        const QByteArray before = "1\n3\n0\n0\n1\n0.5\n2\n0\n0\n1\n4";
        QVERIFY(writeAll(iniPath(), before));
        GS gs;
        settingsAt(gs, iniPath());
        gs.loadUserSettings();
        gs.cpuState = 2;
        gs.saveUserSettings();
        QCOMPARE(readAll(iniPath()), QByteArray("1\n3\n0\n0\n2\n0.5\n2\n0\n0\n1\n4"));
    }

    void savesWithDotUnderCommaLocale()
    {
        // setlocale() returns null when the locale is not installed. Without this check the test
        // would run under a dot locale and prove nothing.
        QVERIFY2(std::setlocale(LC_ALL, "de_DE.UTF-8"),
                 "the de_DE.UTF-8 locale is installed by scripts/deps.sh");
        // The C library and QLocale keep separate locales, so both are switched to one that writes
        // 0,5.
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        GS gs;
        settingsAt(gs, iniPath());
        gs.userReal1 = 0.5;
        gs.saveUserSettings();
        GS reread;
        settingsAt(reread, iniPath());
        reread.loadUserSettings();
        // Both locales go back before the comparisons, because a failing QCOMPARE returns at once
        // and would leave the later tests under the German one.
        QLocale::setDefault(QLocale::c());
        std::setlocale(LC_ALL, "C");

        QCOMPARE(readAll(iniPath()), QByteArray("0\n0\n1\n1\n0\n0.5\n1\n0\n0\n1\n1"));
        QCOMPARE(reread.userReal1, 0.5);
    }

    // Nothing is written, the value stays in memory, and the log says why.
    void unwritableLocationIsLogged_data()
    {
        QTest::addColumn<QString>("relativePath");
        QTest::addColumn<QString>("reason");
        QTest::newRow("missing folder") << "missing-folder/user.ini"
                                        << "no temporary copy could be made";
        QTest::newRow("folder in its place") << "a-folder"
                                             << "a folder";
    }
    void unwritableLocationIsLogged()
    {
        QFETCH(QString, relativePath);
        QFETCH(QString, reason);
        // mkpath() also succeeds when the folder is already there, as it is for the second row.
        QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("a-folder")));
        const QString path = dir.filePath(relativePath);
        GS gs;
        settingsAt(gs, path);
        LogCapture log;
        // Differs from the default 0, so the check below can tell that the failed save left the
        // value in memory.
        gs.cpuState = 1;
        gs.saveUserSettings();
        // The save must not create the missing parent folder on its own.
        QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("missing-folder"))));
        QVERIFY(QFileInfo(dir.filePath(QStringLiteral("a-folder"))).isDir());
        QCOMPARE(gs.cpuState.load(), 1);
        QCOMPARE(log.lines().size(), 1);
        const QString line = log.lines().constFirst();
        QVERIFY2(line.startsWith(QStringLiteral("Could not save the user settings to ") + path),
                 qPrintable(line));
        QVERIFY2(line.contains(reason), qPrintable(line));
    }

    // Whatever stands at the path in place of a file, the load neither waits
    // nor reads it: the defaults stay, and the log says what is there.
    void notAFileReadsAsMissing_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("said");
        QTest::newRow("pipe without a writer") << "fifo"
                                               << "not a regular file: a pipe";
        QTest::newRow("folder") << "folder"
                                << "not a regular file: a folder";
    }
    void notAFileReadsAsMissing()
    {
        QFETCH(QString, kind);
        QFETCH(QString, said);
        // A plain blocking open of a pipe for reading waits until a writer comes, so a load that
        // did this would hang here.
        if (kind == QLatin1String("fifo"))
            QCOMPARE(::mkfifo(QFile::encodeName(iniPath()).constData(), 0600), 0);
        else
            QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("user.ini")));
        GS gs;
        settingsAt(gs, iniPath());
        // The opposite of the default, so a load that reset the fields instead of leaving them
        // would be noticed.
        gs.autoStart = false;
        LogCapture log;
        gs.loadUserSettings();
        // One of these two calls fits the row and the other fails without effect. They come before
        // the comparisons because a failed one returns early, and init() could not remove the
        // folder.
        QDir(dir.path()).rmdir(QStringLiteral("user.ini"));
        QFile::remove(iniPath());
        QCOMPARE(gs.autoStart, false);
        QCOMPARE(log.lines().size(), 3);
        QCOMPARE(log.lines().at(1),
                 QStringLiteral("Could not read the user settings ") + iniPath() + " - " + said);
    }

    void saveReplacesFileAndKeepsPermissions()
    {
        // Longer than the eleven lines to be saved, so old lines left behind the new content would
        // show up.
        QVERIFY(writeAll(iniPath(), "1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n11\n12\n13\n14\n15\n16\n17\n18\n19\n20"));
        // Narrower than the permissions a new file usually gets, so a replacement that did not
        // take them over would be caught.
        QVERIFY(QFile::setPermissions(iniPath(), QFile::ReadOwner | QFile::WriteOwner));
        GS gs;
        settingsAt(gs, iniPath());
        gs.saveUserSettings();
        QCOMPARE(readAll(iniPath()), defaultsFile);
        // Masks out the bits for the current user (0x0700), which Qt reports in addition to those
        // of owner, group and others.
        const QFile::Permissions ownerGroupOther(0x7077);
        QCOMPARE(QFile::permissions(iniPath()) & ownerGroupOther, QFile::ReadOwner | QFile::WriteOwner);
    }

    // A settings file that is a link stays one: the file it names is
    // replaced, and its own folder takes the temporary copy.
    void saveFollowsALink()
    {
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        QVERIFY(QDir(folder.path()).mkdir(QStringLiteral("elsewhere")));
        const QString real = folder.filePath(QStringLiteral("elsewhere/user.ini"));
        QVERIFY(writeAll(real, "1"));
        QVERIFY(QFile::link(real, folder.filePath(QStringLiteral("user.ini"))));

        GS gs;
        settingsAt(gs, folder.filePath(QStringLiteral("user.ini")));
        gs.saveUserSettings();

        // Renaming a new file over the path itself would have put a regular file where the link
        // was.
        QVERIFY(QFileInfo(folder.filePath(QStringLiteral("user.ini"))).isSymLink());
        QCOMPARE(readAll(real), defaultsFile);
        QCOMPARE(QDir(folder.filePath(QStringLiteral("elsewhere"))).entryList(QDir::Files | QDir::Hidden),
                 QStringList{"user.ini"});
    }

    // Temporary copies left by an interrupted save are removed by the next
    // save; nothing else in the folder is touched, whatever its name: the
    // user's own copies of the file least of all.
    void saveRemovesOnlyLeftovers()
    {
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        // The form to be removed: a dot, the settings file's name, ".toskal-save-" and exactly six
        // ASCII letters or digits.
        const QStringList leftovers{".user.ini.toskal-save-aB3xY9", ".user.ini.toskal-save-000000"};
        // Near misses of that form: no leading dot, seven characters, a hyphen, a further suffix,
        // a letter outside ASCII, a line feed as the sixth character, another file's name, and
        // text before the dot.
        const QStringList others{"user.ini.backup",
                                 "user.ini.old123",
                                 "user.ini.aB3xY9",
                                 "user.ini.toskal-save-aB3xY9",
                                 ".user.ini.toskal-save-aB3xY9Z",
                                 ".user.ini.toskal-save-aB3-Y9",
                                 ".user.ini.toskal-save-aB3xY9.tmp",
                                 ".user.ini.toskal-save-aB3xY\u00e4",
                                 ".user.ini.toskal-save-aB3xY\n",
                                 ".other.ini.toskal-save-aB3xY9",
                                 "x.user.ini.toskal-save-aB3xY9",
                                 "pensettings.ini",
                                 "fifo1"};
        for (const QString& name : leftovers + others)
            QVERIFY(writeAll(folder.filePath(name), "0\n0\n1"));
        // This folder and the link below have names that fit the form exactly, yet both must stay
        // because they are not regular files.
        QVERIFY(QDir(folder.path()).mkdir(QStringLiteral(".user.ini.toskal-save-dirABC")));
        QVERIFY(QFile::link(QStringLiteral("pensettings.ini"),
                            folder.filePath(QStringLiteral(".user.ini.toskal-save-link00"))));

        GS gs;
        settingsAt(gs, folder.filePath(QStringLiteral("user.ini")));
        gs.saveUserSettings();

        QStringList expected = others;
        expected << QStringLiteral("user.ini") << QStringLiteral(".user.ini.toskal-save-dirABC")
                 << QStringLiteral(".user.ini.toskal-save-link00");
        // The listing is ordered by name, so the expected names need the same order to compare
        // equal.
        expected.sort();
        QCOMPARE(
            QDir(folder.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name),
            expected);
        QCOMPARE(readAll(folder.filePath(QStringLiteral("user.ini"))), defaultsFile);
        QCOMPARE(readAll(folder.filePath(QStringLiteral("user.ini.backup"))), QByteArray("0\n0\n1"));
    }

    // A writer killed at random moments while it saves over and over: the
    // file is always one complete version, and temporary copies never pile up.
    void killedWriterNeverTruncates()
    {
        const QByteArray even = "0\n0\n1\n1\n0\n1\n1\n0\n0\n1\n1";
        const QByteArray odd = "0\n0\n0\n1\n2\n1\n1\n0.125\n0\n1\n1";
        // Gives the file a complete version before the first writer starts.
        QVERIFY(writeAll(iniPath(), even));

        // The fixed seed repeats the same delays in each run, though where in a save a kill lands
        // still depends on the machine.
        std::mt19937 random(12345);
        std::uniform_int_distribution<int> delayMicroseconds(0, 3000);
        int seenEven = 0;
        int seenOdd = 0;
        QElapsedTimer budget;
        budget.start();
        const QRegularExpression saveCopy(QStringLiteral("^\\.user\\.ini\\.toskal-save-[A-Za-z0-9]{6}$"));
        int leftovers = 0;
        int round = 0;
        // Ends after 300 rounds or about 45 seconds. A slow machine does fewer, and the check
        // after the loop asks for at least 20.
        for (; round < 300 && budget.elapsed() < 45000; ++round) {
            QProcess writer;
            writer.start(QCoreApplication::applicationFilePath(),
                         {QStringLiteral("--save-forever"), iniPath()});
            QVERIFY(writer.waitForStarted(10000));
            // Waits for the line the child prints after two saves, so the kill hits a running save
            // loop and not the program start.
            QVERIFY(writer.waitForReadyRead(10000));
            // Random jitter so the kill lands in every phase of a save.
            QThread::usleep(static_cast<unsigned long>(delayMicroseconds(random)));
            // On Unix this is SIGKILL, which the writer cannot catch, so it has no chance to tidy
            // up. Waiting for its end makes sure that nothing changes the file while it is read
            // below.
            writer.kill();
            QVERIFY(writer.waitForFinished(10000));
            QCOMPARE(writer.exitStatus(), QProcess::CrashExit);

            const QByteArray content = readAll(iniPath());
            if (content == even)
                ++seenEven;
            else if (content == odd)
                ++seenOdd;
            else
                QFAIL(qPrintable(QStringLiteral("round %1 left a damaged file: %2")
                                     .arg(round)
                                     .arg(QString::fromLatin1(content.toPercentEncoding()))));

            // At most the copy of the save that was cut short, which the
            // next save recognises as its own.
            QStringList files = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden);
            files.removeOne(QStringLiteral("user.ini"));
            // Leftovers must not add up over the rounds: each writer's own saves have to clear the
            // copy its predecessor left.
            QVERIFY2(files.size() <= 1, qPrintable(files.join(QLatin1Char(' '))));
            for (const QString& name : files) {
                QVERIFY2(saveCopy.match(name).hasMatch(), qPrintable(name));
                ++leftovers;
            }
        }
        // The leftover count is reported but not required, since it depends on timing whether a
        // kill leaves a copy.
        qInfo() << "rounds" << round << "ms" << budget.elapsed() << "leftovers" << leftovers;
        QVERIFY(round >= 20);
        // If just one state had ever turned up, the rounds would not show that the writer was
        // really replacing the file.
        QVERIFY(seenEven > 0 && seenOdd > 0);

        // One undisturbed save clears what the last kill may have left, so user.ini remains as the
        // single file.
        GS gs;
        settingsAt(gs, iniPath());
        gs.cpuState = 1;
        gs.saveUserSettings();
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"user.ini"});
    }
};

int main(int argc, char** argv)
{
    // The child runs without an application object and does not return from saveForever(). It ends
    // when the parent kills it.
    if (argc == 3 && qstrcmp(argv[1], "--save-forever") == 0)
        return saveForever(QString::fromLocal8Bit(argv[2]));
    QCoreApplication app(argc, argv);
    TestUserSettings test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_usersettings.moc"

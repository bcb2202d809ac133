/*
 * Checks how GS::load() turns a configuration file into fields, where the zero-based position of a
 * line, not its label, decides which field it sets. Tests build the content in memory,
 * loadContent() writes it to a temporary toskal.conf and loads that, and the outcome is compared
 * as text: one field through confLine(), or the whole object through describe() against
 * expectedAfterLoad(). The latter starts from a default-constructed GS, so a field that changes
 * without being named by the test makes it fail. The program needs config/toskal.conf beside its
 * binary and a Documents folder in the home directory.
 */
#include "filehelper.h"
#include "globalsettings.h"
#include "gsfields.h"
#include "logcapture.h"

#include <QtTest>

#include <clocale>
#include <cmath>
#include <cstdlib>
#include <memory>

using FieldMap = QMap<QString, QString>;

namespace
{

QString shippedConfigPath()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/config/toskal.conf");
}

// Gives the lines without their line feeds. If the file cannot be opened the list is empty, which
// wholeFiles_data() and shippedFileIsLabelled() catch by expecting 124 lines.
QList<QByteArray> shippedLines()
{
    QFile file(shippedConfigPath());
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QList<QByteArray> lines = file.readAll().split('\n');
    // Splitting leaves an empty piece after a final line feed: "a\nb\n" gives "a", "b" and "".
    // Kept, that piece would count as one more line.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

// The ending follows the last line too, so a file without a final line feed has to be cut
// afterwards.
QByteArray joined(const QList<QByteArray>& lines, const QByteArray& ending = "\n")
{
    QByteArray text;
    for (const QByteArray& line : lines)
        text += line + ending;
    return text;
}

// The per-user paths every successful load points into the working directory.
FieldMap derivedPaths(const QString& workingDirectory)
{
    const QString base = workingDirectory + QLatin1Char('/');
    return {
        {QStringLiteral("penSettingsPath"), base + QStringLiteral("pensettings.ini")},
        {QStringLiteral("stylusIniPath"), base + QStringLiteral("stylus-toskal.ini")},
        {QStringLiteral("fingerIniPath"), base + QStringLiteral("finger-toskal.ini")},
        {QStringLiteral("mcCachePath"), base + QStringLiteral("mcCache")},
        {QStringLiteral("userIniPath"), base + QStringLiteral("user.ini")},
        {QStringLiteral("fifoPath"), base + QStringLiteral("fifo1")},
        {QStringLiteral("refifoPath"), base + QStringLiteral("refifo")},
        {QStringLiteral("debugDir"), base + QStringLiteral("debug")},
    };
}

// What a load is expected to give: the constructor's defaults with the
// derived paths, changed by the given fields.
FieldMap expectedAfterLoad(const FieldMap& changes)
{
    GS defaults;
    FieldMap expected = describe(defaults);
    const FieldMap paths = derivedPaths(QDir::homePath() + QStringLiteral("/Documents/Toskal"));
    for (auto it = paths.begin(); it != paths.end(); ++it)
        expected[it.key()] = it.value();
    // Applied last, so a change wins over a default or a derived path. A name that describe() does
    // not know is added as a new key here, and compareFields() then fails on the key lists, so a
    // misspelt field name cannot pass unnoticed.
    for (auto it = changes.begin(); it != changes.end(); ++it)
        expected[it.key()] = it.value();
    return expected;
}

// Stops at the first difference and names the field. The check macros return from this function
// alone, not from the calling test, so the callers make it their last step.
void compareFields(const FieldMap& actual, const FieldMap& expected)
{
    // Compared first because value() gives an empty string for a missing key: a field absent from
    // one side would otherwise look equal to an empty one. QMap keeps its keys sorted, so the
    // lists compare directly.
    QCOMPARE(actual.keys(), expected.keys());
    for (auto it = expected.begin(); it != expected.end(); ++it) {
        if (actual.value(it.key()) != it.value()) {
            QFAIL(qPrintable(QStringLiteral("%1 is \"%2\", expected \"%3\"")
                                 .arg(it.key(), actual.value(it.key()), it.value())));
        }
    }
}

// Uses the line index as position in confLines(), which holds as long as that table is in index
// order without gaps. eachLineSetsItsOwnField() needs the same order, as it writes one line per
// entry.
const ConfLine& confLine(int index)
{
    return confLines().at(static_cast<std::size_t>(index));
}

} // namespace

class TestConfigReader : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir dir;

    // Null means that the file could not be written in full or that the load failed, so one
    // QVERIFY(gs) covers both. The caller owns the result. The file is truncated on each call, so
    // nothing of a longer earlier content remains.
    std::unique_ptr<GS> loadContent(const QByteArray& content)
    {
        const QString path = dir.filePath(QStringLiteral("toskal.conf"));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(content) != content.size())
            return nullptr;
        // QFile buffers what is written; closing brings it to disk before GS::load() opens the
        // same path on its own.
        file.close();
        return std::unique_ptr<GS>(GS::load(path));
    }

private slots:
    // Qt Test runs this slot first and skips the test slots if it fails, so the others can rely on
    // these conditions.
    void initTestCase()
    {
        QVERIFY(dir.isValid());
        QVERIFY2(QFileInfo(QDir::homePath() + QStringLiteral("/Documents")).isDir(),
                 "the test runs in a private home with a Documents folder");
        QCOMPARE(int(confLines().size()), 124);
    }

    void logsTheFileItReads()
    {
        LogCapture log;
        const QString path = dir.filePath(QStringLiteral("logged.conf"));
        std::unique_ptr<GS> missing(GS::load(path));
        QVERIFY(!missing);
        // The file was never made, yet its path must have been logged. Comparing the whole list
        // also shows that the failed load logs nothing further.
        QCOMPARE(log.lines(), QStringList{QStringLiteral("Loading global settings from \"%1\"").arg(path)});
    }

    void missingFileGivesNull()
    {
        QVERIFY(!GS::load(dir.filePath(QStringLiteral("absent/toskal.conf"))));
        QVERIFY(!GS::load(QString()));
    }

    // Every line filled with a value that only its own field can show: each
    // index must reach exactly the field it names, and no other.
    void eachLineSetsItsOwnField()
    {
        QByteArray content;
        FieldMap changes;
        for (const ConfLine& line : confLines()) {
            const int i = line.index;
            QByteArray value;
            switch (line.kind) {
            case ConfKind::Bytes:
            case ConfKind::Text:
                value = "text" + QByteArray::number(i);
                changes[line.name] = QString::fromLatin1(value);
                break;
            case ConfKind::DerivedPath:
                // Written to the file but not entered in changes: the expected value stays the
                // path from derivedPaths(), so a load that took over this text would fail.
                value = "/elsewhere/" + QByteArray::number(i);
                break;
            case ConfKind::Int:
                value = QByteArray::number(i) + ".75";
                changes[line.name] = QString::number(i);
                break;
            case ConfKind::Real:
                // A quarter has an exact binary form, so the number read and i + 0.25 are the same
                // double and give the same text.
                value = QByteArray::number(i) + ".25";
                changes[line.name] = realText(i + 0.25);
                break;
            case ConfKind::FlagNonZero:
                value = "3";
                changes[line.name] = QStringLiteral("true");
                break;
            case ConfKind::FlagOne:
                value = "1";
                changes[line.name] = QStringLiteral("true");
                break;
            case ConfKind::InputMode:
                // Any number other than zero must come out as mode 1, so 7 must not be stored as
                // it stands.
                value = "7";
                changes[line.name] = QStringLiteral("1");
                break;
            case ConfKind::Nothing:
                value = "999";
                break;
            }
            content += "label " + QByteArray::number(i) + " = " + value + '\n';
        }
        // Lines 2 and 3 are the image size, 71 and 87 the copied values.
        changes[QStringLiteral("imagePixelCount")] = QStringLiteral("6");
        changes[QStringLiteral("imageCenter")] = QStringLiteral("(1, 1)");
        changes[QStringLiteral("imageHalfDiagonal")] = realText(std::sqrt(2.0));
        changes[QStringLiteral("confReal71Copy")] = realText(71.25);
        changes[QStringLiteral("confReal87Copy")] = realText(87.25);

        std::unique_ptr<GS> gs = loadContent(content);
        QVERIFY(gs);
        compareFields(describe(*gs), expectedAfterLoad(changes));
    }

    // The index is the line the text is placed on and so picks the conversion under test: 4 is an
    // integer, 6 a real, 9 a not-zero flag, 35 and 65 equals-one flags, 49 the input mode.
    // Expected values are text, as ConfLine::value() gives them.
    void conversion_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<QString>("expected");

        // The first equals sign ends the label and later ones belong to the value; spaces around
        // the value are dropped. Without an equals sign, as in the next rows, the whole line is
        // the value.
        QTest::newRow("two equals signs") << 0 << QByteArray("usb = a = b ") << "a = b";
        QTest::newRow("no equals sign, number") << 2 << QByteArray("  42") << "42";
        QTest::newRow("no equals sign, text") << 1 << QByteArray("  sensor.conf  ") << "sensor.conf";
        QTest::newRow("label is free text") << 1 << QByteArray("# x: y = z") << "z";
        QTest::newRow("truncates positive") << 2 << QByteArray("width = 752.9") << "752";
        QTest::newRow("truncates negative") << 4 << QByteArray("p = -3.7") << "-3";
        QTest::newRow("hexadecimal") << 4 << QByteArray("p = 0x10") << "16";
        QTest::newRow("number prefix") << 6 << QByteArray("p = 1e-2xyz") << realText(0.01);
        QTest::newRow("no number") << 6 << QByteArray("p = abc") << "0";
        QTest::newRow("leading tab skipped") << 6 << QByteArray("p =\t0.5") << "0.5";
        QTest::newRow("comma is no decimal point") << 6 << QByteArray("p = 0,75") << "0";
        QTest::newRow("empty real") << 6 << QByteArray("p =") << "0";
        QTest::newRow("spaces only real") << 6 << QByteArray("p =     ") << "0";
        // A line that is there but empty sets the field to 0. A line missing at the end of the
        // file leaves the default instead, as the "empty file" row of wholeFiles_data() shows.
        QTest::newRow("empty line") << 4 << QByteArray("") << "0";
        QTest::newRow("infinity") << 6 << QByteArray("p = inf") << "inf";
        // Converting a double outside the range of int is undefined in C++, so the reader has to
        // limit it first: 1e20 becomes the largest int, -1e20 the smallest, and NaN, which has no
        // nearest end, becomes 0.
        QTest::newRow("int above range") << 4 << QByteArray("p = 1e20") << "2147483647";
        QTest::newRow("int below range") << 4 << QByteArray("p = -1e20") << "-2147483648";
        QTest::newRow("int infinity") << 4 << QByteArray("p = -inf") << "-2147483648";
        QTest::newRow("int NaN") << 4 << QByteArray("p = nan") << "0";
        QTest::newRow("int largest") << 4 << QByteArray("p = 2147483647.9") << "2147483647";
        QTest::newRow("text empty") << 16 << QByteArray("ac =") << "";
        QTest::newRow("text spaces only") << 16 << QByteArray("ac =    ") << "";
        // Trimming text takes spaces only: in " \tx\t " the outer spaces go and both tabs stay.
        QTest::newRow("text keeps tabs") << 16 << QByteArray("ac = \tx\t ") << "\tx\t";
        QTest::newRow("text without default") << 67 << QByteArray("t = value") << "value";
        QTest::newRow("bytes empty") << 0 << QByteArray("usb = ") << "";

        QTest::newRow("not-zero flag, 2") << 9 << QByteArray("f = 2") << "true";
        QTest::newRow("not-zero flag, 0.0") << 9 << QByteArray("f = 0.0") << "false";
        // NaN compares unequal to zero, hence true. The word "true" in the next row has no leading
        // number, reads as 0 and so gives false.
        QTest::newRow("not-zero flag, NaN") << 9 << QByteArray("f = nan") << "true";
        QTest::newRow("not-zero flag, text") << 9 << QByteArray("f = true") << "false";
        QTest::newRow("equals-one flag, 2") << 35 << QByteArray("f = 2") << "false";
        QTest::newRow("equals-one flag, 1") << 35 << QByteArray("f = 1") << "true";
        QTest::newRow("equals-one flag, 1.0") << 35 << QByteArray("f = 1.0") << "true";
        QTest::newRow("equals-one flag, 1e0") << 35 << QByteArray("f = 1e0") << "true";
        // The number is compared with 1 as a real, without rounding: 1.0 and 1e0 match, 0.99 and 2
        // do not.
        QTest::newRow("equals-one flag, 0.99") << 35 << QByteArray("f = 0.99") << "false";
        QTest::newRow("equals-one flag, text") << 35 << QByteArray("f = true") << "false";
        QTest::newRow("equals-one flag, empty") << 65 << QByteArray("f =") << "false";
        QTest::newRow("input mode 5") << 49 << QByteArray("mode = 5") << "1";
        // The test for zero comes before any truncation; cut to an int first, -0.5 would become 0
        // and give mode 0.
        QTest::newRow("input mode -0.5") << 49 << QByteArray("mode = -0.5") << "1";
        QTest::newRow("input mode 0.0") << 49 << QByteArray("mode = 0.0") << "0";
        QTest::newRow("input mode text") << 49 << QByteArray("mode = stylus") << "0";

        QTest::newRow("CR kept in bytes") << 0 << QByteArray("usb = a.conf\r") << "a.conf\r";
        QTest::newRow("CR kept in text") << 52 << QByteArray("lang = de\r") << "de\r";
        QTest::newRow("CR ignored by reals") << 6 << QByteArray("p = 0.75\r") << "0.75";
        QTest::newRow("CR ignored by ints") << 4 << QByteArray("p = 12\r") << "12";
        QTest::newRow("CR ignored by flags") << 35 << QByteArray("f = 1\r") << "true";
    }
    void conversion()
    {
        QFETCH(int, index);
        QFETCH(QByteArray, line);
        QFETCH(QString, expected);

        // Filler lines move the tested line to its position: for index 4, four lines "#" take
        // positions 0 to 3. They are read as values of their own fields, which does no harm as one
        // field alone is compared.
        QByteArray content;
        for (int i = 0; i < index; ++i)
            content += "#\n";
        content += line + '\n';
        std::unique_ptr<GS> gs = loadContent(content);
        QVERIFY(gs);
        QCOMPARE(confLine(index).value(*gs), expected);
    }

    // Whole files, each compared field by field with the defaults.
    void wholeFiles_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<FieldMap>("changes");

        const QList<QByteArray> shipped = shippedLines();
        // The rows below edit lines by index up to 123, so a list that came back short must stop
        // here.
        QCOMPARE(shipped.size(), 124);

        // Lines 67 to 69 have no default; the shipped file leaves them empty.
        const FieldMap emptyTexts{{"confText67", ""}, {"confText68", ""}, {"confText69", ""}};

        QTest::newRow("empty file") << QByteArray() << FieldMap();
        QTest::newRow("shipped file") << joined(shipped) << emptyTexts;
        // The third line sets the image width to 752, which is its default, so it is not among the
        // changes.
        QTest::newRow("three lines") << QByteArray("a = x.conf\nb = y.conf\nc = 752\n")
                                     << FieldMap{{"cyusbConfPath", "x.conf"}, {"sensorConfPath", "y.conf"}};

        QList<QByteArray> lines121 = shipped.mid(0, 121);
        lines121[120] = "last = 7.5";
        FieldMap lastLine = emptyTexts;
        lastLine.insert(QStringLiteral("confReal120"), QStringLiteral("7.5"));
        QTest::newRow("121 lines") << joined(lines121) << lastLine;

        QList<QByteArray> lines200 = shipped;
        for (int i = 124; i < 200; ++i)
            lines200.append("extra " + QByteArray::number(i) + " = 5");
        QTest::newRow("200 lines") << joined(lines200) << emptyTexts;

        QList<QByteArray> line33 = shipped;
        // Starts with a number and goes on with text, so it would show up in a numeric field as
        // well as in a text field.
        line33[33] = "reserved = 12345 /text";
        QTest::newRow("line 33 sets nothing") << joined(line33) << emptyTexts;

        QList<QByteArray> userPaths = shipped;
        for (int i : {17, 18, 19, 70, 83, 86})
            userPaths[i] = "path = /tmp/not-here";
        QTest::newRow("per-user paths ignored") << joined(userPaths) << emptyTexts;

        QList<QByteArray> noFinalNewline = shipped;
        noFinalNewline[123] = "last = 7";
        QByteArray noFinal = joined(noFinalNewline);
        // Takes off just the line feed that joined() put after "last = 7"; the line must still
        // count without it.
        noFinal.chop(1);
        FieldMap finalLine = emptyTexts;
        finalLine.insert(QStringLiteral("confReal123"), QStringLiteral("7"));
        QTest::newRow("no final line feed") << noFinal << finalLine;

        // Text values keep the carriage return; numbers do not notice it.
        GS defaults;
        FieldMap withCarriageReturns;
        for (const ConfLine& line : confLines()) {
            // The default serves as the expected text here because the shipped file repeats the
            // defaults for these fields.
            if (line.kind == ConfKind::Bytes)
                withCarriageReturns[line.name] = line.value(defaults) + QLatin1Char('\r');
            // Taken from the shipped line, since some texts have no default. An empty value
            // becomes a lone carriage return, which is why emptyTexts is not added to this row.
            // The part between the first two equals signs is used, so a shipped text must not
            // contain one itself.
            if (line.kind == ConfKind::Text)
                withCarriageReturns[line.name] =
                    QString::fromLatin1(shipped.at(line.index).split('=').at(1).trimmed()) +
                    QLatin1Char('\r');
        }
        QTest::newRow("CRLF endings") << joined(shipped, "\r\n") << withCarriageReturns;

        // A damaged file: a line holds up to 8 KiB (a label and any path);
        // a longer one reads as an empty line, the lines after it as usual.
        QList<QByteArray> longest = shipped;
        // The slash and the five characters of "ac = " make up the 6 taken off: 5 + 1 + 8186 =
        // 8192 bytes, exactly the longest line that is kept.
        const QByteArray longPath = "/" + QByteArray(8192 - 6, 'p');
        longest[16] = "ac = " + longPath;
        FieldMap longestChanges = emptyTexts;
        longestChanges.insert(QStringLiteral("acConfPath"), QString::fromLatin1(longPath));
        QTest::newRow("line of 8 KiB still read") << joined(longest) << longestChanges;
        QList<QByteArray> tooLong = shipped;
        // One byte more makes 8193, and the whole line reads as empty rather than being cut to a
        // shorter path.
        tooLong[16] = "ac = " + longPath + "p";
        tooLong[5] = "int5 = " + QByteArray(9000, '7');
        FieldMap tooLongChanges = emptyTexts;
        tooLongChanges.insert(QStringLiteral("acConfPath"), QString());
        tooLongChanges.insert(QStringLiteral("confInt5"), QStringLiteral("0"));
        QTest::newRow("longer line reads as empty") << joined(tooLong) << tooLongChanges;
        // Past the bytes 124 such lines can hold, the file seems to end.
        QTest::newRow("line without end")
            << QByteArray(joined(shipped.mid(0, 12)) + "int12 = " + QByteArray(4 << 20, '7'))
            << FieldMap{{"confInt12", "0"}};
        QTest::newRow("long line after the last one")
            << QByteArray(joined(shipped) + QByteArray(4 << 20, '#')) << emptyTexts;
    }
    void wholeFiles()
    {
        QFETCH(QByteArray, content);
        // The alias is needed: written out, the comma in QMap<QString, QString> would split the
        // macro's arguments.
        QFETCH(FieldMap, changes);
        std::unique_ptr<GS> gs = loadContent(content);
        QVERIFY(gs);
        compareFields(describe(*gs), expectedAfterLoad(changes));
    }

    void shippedFileIsLabelled()
    {
        const QList<QByteArray> lines = shippedLines();
        QCOMPARE(lines.size(), 124);
        // Greater than 0 asks for a label as well: a line that begins with " =" gives 0, one
        // without it -1.
        for (const QByteArray& line : lines)
            QVERIFY2(line.indexOf(" =") > 0, line.constData());
    }

    void derivedValues_data()
    {
        QTest::addColumn<QByteArray>("width");
        QTest::addColumn<QByteArray>("height");
        QTest::addColumn<int>("pixelCount");
        QTest::addColumn<double>("centerX");
        QTest::addColumn<double>("centerY");
        QTest::newRow("odd sizes") << QByteArray("641") << QByteArray("479") << 307039 << 320.0 << 239.0;
        QTest::newRow("negative truncates toward zero")
            << QByteArray("-641") << QByteArray("3") << -1923 << -320.0 << 1.0;
        QTest::newRow("product beyond int32")
            << QByteArray("100000") << QByteArray("100000") << 2147483647 << 50000.0 << 50000.0;
        // Written as a subtraction because 2147483648 does not fit an int; its negative would have
        // a wider type than the int column.
        QTest::newRow("product below int32")
            << QByteArray("-100000") << QByteArray("100000") << (-2147483647 - 1) << -50000.0 << 50000.0;
    }
    void derivedValues()
    {
        QFETCH(QByteArray, width);
        QFETCH(QByteArray, height);
        QFETCH(int, pixelCount);
        QFETCH(double, centerX);
        QFETCH(double, centerY);
        std::unique_ptr<GS> gs = loadContent("a\nb\nw = " + width + "\nh = " + height + "\n");
        QVERIFY(gs);
        QCOMPARE(gs->imagePixelCount, pixelCount);
        QCOMPARE(gs->imageCenter.x, centerX);
        QCOMPARE(gs->imageCenter.y, centerY);
        QCOMPARE(gs->imageHalfDiagonal, EVector(centerX, centerY).length());
    }

    void derivedPathsFollowDocuments_data()
    {
        QTest::addColumn<bool>("hasDocuments");
        QTest::newRow("documents folder") << true;
        QTest::newRow("no documents folder") << false;
    }
    void derivedPathsFollowDocuments()
    {
        QFETCH(bool, hasDocuments);
        const QString documents = QDir::homePath() + QStringLiteral("/Documents");
        const QString hidden = QDir::homePath() + QStringLiteral("/Documents.away");
        if (!hasDocuments)
            QVERIFY(QDir().rename(documents, hidden));
        std::unique_ptr<GS> gs = loadContent(joined(shippedLines()));
        // Put back before the result is checked: a failing check returns at once and would leave
        // the later tests without the folder.
        if (!hasDocuments)
            QVERIFY(QDir().rename(hidden, documents));
        QVERIFY(gs);

        // Without the folder: where it is to be made, never a relative path.
        const QString workingDirectory = documents + QStringLiteral("/Toskal");
        const FieldMap expected = derivedPaths(workingDirectory);
        const FieldMap actual = describe(*gs);
        for (auto it = expected.begin(); it != expected.end(); ++it)
            QCOMPARE(actual.value(it.key()), it.value());
    }

    // The application object hands the environment's locale to the C library;
    // a comma locale must not change how the file's numbers read.
    void commaLocaleStillReadsDots()
    {
        // setlocale() gives null and changes nothing if the locale is not installed, so the test
        // fails here instead of passing under the old locale.
        QVERIFY2(std::setlocale(LC_ALL, "de_DE.UTF-8"),
                 "the de_DE.UTF-8 locale is installed by scripts/deps.sh");
        const double plainConversion = std::atof("0.75");
        std::unique_ptr<GS> gs = loadContent("a\nb\nw = 752.9\nh\np\nq\nr = 0.75\ns = 1e-2\n");
        // Reset before the first comparison, as a failure there returns and would leave the comma
        // locale set for whatever runs next.
        std::setlocale(LC_ALL, "C");

        QCOMPARE(plainConversion, 0.0); // the locale really does take a comma
        QVERIFY(gs);
        QCOMPARE(gs->imageWidth, 752);
        // The reals carry the proof: with a comma locale 0.75 would stop at the dot and read 0,
        // whereas 752.9 gives 752 either way.
        QCOMPARE(gs->confReal6, 0.75);
        QCOMPARE(gs->confReal7, 0.01);
    }
};

// Creates a QCoreApplication before the tests run, which applicationDirPath() in
// shippedConfigPath() needs.
QTEST_GUILESS_MAIN(TestConfigReader)
#include "tst_configreader.moc"

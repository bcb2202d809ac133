#include "boundedlinereader.h"

#include <QBuffer>
#include <QtTest>

#include <cstring>

namespace
{

// A device without end: the same byte again and again, as a disk full of
// garbage or a broken writer would give. Counts what was taken from it.
class EndlessDevice : public QIODevice
{
public:
    explicit EndlessDevice(char byte)
        : byte(byte)
    {
        open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    }
    bool isSequential() const override { return true; }
    qint64 taken = 0;

protected:
    qint64 readData(char* data, qint64 maxSize) override
    {
        std::memset(data, byte, size_t(maxSize));
        taken += maxSize;
        return maxSize;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    char byte;
};

} // namespace

class TestBoundedLineReader : public QObject
{
    Q_OBJECT

private slots:
    void lines_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<int>("maxLines");
        QTest::addColumn<int>("maxLineLength");
        QTest::addColumn<QList<QByteArray>>("expected");
        QTest::addColumn<QList<bool>>("tooLong");

        QTest::newRow("empty") << QByteArray() << 3 << 8 << QList<QByteArray>{} << QList<bool>{};
        QTest::newRow("last line without line feed")
            << QByteArray("a\nbc") << 3 << 8 << QList<QByteArray>{"a", "bc"} << QList<bool>{false, false};
        QTest::newRow("empty remainder is no line")
            << QByteArray("a\n\n") << 3 << 8 << QList<QByteArray>{"a", ""} << QList<bool>{false, false};
        QTest::newRow("carriage return stays")
            << QByteArray("a\r\nb") << 3 << 8 << QList<QByteArray>{"a\r", "b"} << QList<bool>{false, false};
        QTest::newRow("zero bytes stay") << QByteArray("a\0b\n", 4) << 3 << 8
                                         << QList<QByteArray>{QByteArray("a\0b", 3)} << QList<bool>{false};
        QTest::newRow("only the first lines") << QByteArray("1\n2\n3\n4\n") << 2 << 8
                                              << QList<QByteArray>{"1", "2"} << QList<bool>{false, false};
        QTest::newRow("line as long as the bound")
            << QByteArray("12345678\nx") << 3 << 8 << QList<QByteArray>{"12345678", "x"}
            << QList<bool>{false, false};
        QTest::newRow("longer line reads empty, the next as usual")
            << QByteArray("123456789\nx\n") << 3 << 8 << QList<QByteArray>{"", "x"}
            << QList<bool>{true, false};
        QTest::newRow("longer last line without line feed")
            << QByteArray("a\n123456789") << 3 << 8 << QList<QByteArray>{"a", ""} << QList<bool>{false, true};
        // Each line is bounded on its own: a long line costs the lines after
        // it nothing (a damaged first line of a settings file must not take
        // the others with it).
        QTest::newRow("long line does not use up the lines after it")
            << QByteArray("12345678901234567890123456\nnext\nlast\n") << 3 << 8
            << QList<QByteArray>{"", "next", "last"} << QList<bool>{true, false, false};
        QTest::newRow("several long lines")
            << QByteArray("123456789012\n1234567890123456789\nx") << 3 << 8 << QList<QByteArray>{"", "", "x"}
            << QList<bool>{true, true, false};
        QTest::newRow("no lines wanted")
            << QByteArray("a\n") << 0 << 8 << QList<QByteArray>{} << QList<bool>{};
    }
    void lines()
    {
        QFETCH(QByteArray, content);
        QFETCH(int, maxLines);
        QFETCH(int, maxLineLength);
        QFETCH(QList<QByteArray>, expected);
        QFETCH(QList<bool>, tooLong);

        QBuffer buffer(&content);
        QVERIFY(buffer.open(QIODevice::ReadOnly));
        BoundedLineReader reader(&buffer, maxLines, maxLineLength);
        QList<QByteArray> lines;
        QList<bool> longLines;
        QByteArray line;
        while (reader.readLine(&line)) {
            lines.append(line);
            longLines.append(reader.lineTooLong());
        }
        QCOMPARE(lines, expected);
        QCOMPARE(longLines, tooLong);
        QVERIFY(reader.bytesRead() <= reader.maximumBytes());
        QVERIFY(buffer.pos() <= reader.maximumBytes());
    }

    // A line that runs on past its scan limit ends the reading: nothing after
    // it is taken for a line, and no more than the limit is read.
    void lineScanLimit_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QList<QByteArray>>("expected");
        QTest::addColumn<qint64>("bytesRead");

        QTest::newRow("within the limit") << QByteArray("a\n1234567890123456789\nb\n")
                                          << QList<QByteArray>{"a", "", "b"} << qint64(24);
        QTest::newRow("past the limit the file ends") << QByteArray("a\n12345678901234567890\nlost\n")
                                                      << QList<QByteArray>{"a", ""} << qint64(2 + 20);
    }
    void lineScanLimit()
    {
        QFETCH(QByteArray, content);
        QFETCH(QList<QByteArray>, expected);
        QFETCH(qint64, bytesRead);

        QBuffer buffer(&content);
        QVERIFY(buffer.open(QIODevice::ReadOnly));
        // Lines of at most 4 bytes kept; 20 bytes looked through for a line end.
        BoundedLineReader reader(&buffer, 5, 4, 20);
        QCOMPARE(reader.lineScanLimit(), qint64(20));
        QList<QByteArray> lines;
        QByteArray line;
        while (reader.readLine(&line))
            lines.append(line);
        QCOMPARE(lines, expected);
        QCOMPARE(reader.bytesRead(), bytesRead);
        QCOMPARE(buffer.pos(), bytesRead);
    }

    // Whatever the device holds, no more than the bound is ever taken from it.
    void endlessDevice_data()
    {
        QTest::addColumn<char>("byte");
        QTest::newRow("one line without end") << '7';
        QTest::newRow("endless empty lines") << '\n';
    }
    void endlessDevice()
    {
        QFETCH(char, byte);
        EndlessDevice device(byte);
        BoundedLineReader reader(&device, 124, 8192);
        QByteArray line;
        int lines = 0;
        while (reader.readLine(&line)) {
            QVERIFY(line.isEmpty());
            ++lines;
        }
        QVERIFY(lines <= 124);
        QVERIFY(device.taken <= reader.maximumBytes());
        QCOMPARE(reader.maximumBytes(), qint64(124) * 8193 * BoundedLineReader::defaultScanFactor);
    }
};

QTEST_GUILESS_MAIN(TestBoundedLineReader)
#include "tst_boundedlinereader.moc"

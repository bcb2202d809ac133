/*
 * Checks that trimming strips spaces alone from both ends, and that copying a string into a C
 * string field yields a new, terminated buffer which the caller has to free.
 */
#include "stringutil.h"

#include <QtTest>

#include <memory>
#include <string>

class TestStringUtil : public QObject
{
    Q_OBJECT

private slots:
    void trim_data()
    {
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<QByteArray>("trimmed");
        QTest::newRow("empty") << QByteArray("") << QByteArray("");
        QTest::newRow("spaces only") << QByteArray("    ") << QByteArray("");
        QTest::newRow("one space") << QByteArray(" ") << QByteArray("");
        QTest::newRow("both ends") << QByteArray("  a b  ") << QByteArray("a b");
        QTest::newRow("untouched") << QByteArray("abc") << QByteArray("abc");
        // Trimming stops at the first character that is not a space, so the tabs and the spaces
        // between them and the text are judged one by one from outside.
        QTest::newRow("tabs stay") << QByteArray(" \tabc\t ") << QByteArray("\tabc\t");
        QTest::newRow("carriage return stays") << QByteArray(" 0.5\r") << QByteArray("0.5\r");
        QTest::newRow("single character") << QByteArray("  x") << QByteArray("x");
    }
    void trim()
    {
        QFETCH(QByteArray, input);
        QFETCH(QByteArray, trimmed);
        QCOMPARE(QByteArray::fromStdString(StringUtil::trim(input.toStdString())), trimmed);
    }

    void copy_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("empty") << QByteArray("");
        QTest::newRow("path") << QByteArray("config/ac.conf");
        // The length is given because the constructor would otherwise stop at the zero byte.
        QTest::newRow("embedded zero") << QByteArray("a\0b", 3);
    }
    void copy()
    {
        QFETCH(QByteArray, text);
        // A static array cannot be freed, so the field's old text must be left alone when the
        // pointer is replaced.
        static const char constantText[] = "constant default";
        const char* field = constantText;

        const char* returned = StringUtil::copy(text.toStdString(), &field);
        // Returned pointer and field are the same buffer, so it is freed once, as an array.
        std::unique_ptr<const char[]> owner(returned);

        QCOMPARE(returned, field);
        QVERIFY(field != constantText);
        QCOMPARE(QByteArray(field, text.size()), text);
        QCOMPARE(field[text.size()], '\0');
        QCOMPARE(QByteArray(constantText), QByteArray("constant default"));
    }
};

QTEST_APPLESS_MAIN(TestStringUtil)
#include "tst_stringutil.moc"

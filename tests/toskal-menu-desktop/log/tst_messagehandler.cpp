/*
 * Checks the text that myMessageOutput() writes to standard output, byte for byte except for the
 * time. StdoutCapture collects the output, and linePattern() builds the expression that a single
 * written line must match. The handler is called directly with made-up contexts, then through a
 * real qDebug(), and last from two threads at once. The capture has to exist before the first
 * message and is read after the last one.
 */
#include "mainwindow.h"
#include "messagehandler.h"
#include "stdoutcapture.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryFile>
#include <QtTest>

#include <cstdio>
#include <thread>
#include <unistd.h>

namespace
{

// date, blank, time, ": ", level word, ": ", text, " (file:line, function)"
QRegularExpression linePattern(const QString& level, const QString& text, const QString& file, int line,
                               const QString& function)
{
    // The level, text, file and function are escaped, since text such as "char**" or "f()" would
    // otherwise act as pattern syntax. Capture 1 is the time. For the "warning" row, the part
    // after the time is ": Warning: careful (a.cpp:1, f())" and a line feed.
    return QRegularExpression(
        QStringLiteral("^(\\d\\d\\.\\d\\d\\.\\d{4} \\d\\d:\\d\\d:\\d\\d): ") +
        QRegularExpression::escape(level) + QStringLiteral(": ") + QRegularExpression::escape(text) +
        QStringLiteral(" \\(") + QRegularExpression::escape(file) + QLatin1Char(':') + QString::number(line) +
        QStringLiteral(", ") + QRegularExpression::escape(function) + QStringLiteral("\\)\n$"));
}

} // namespace

class TestMessageHandler : public QObject
{
    Q_OBJECT
private slots:
    void writesOneLinePerMessage_data();
    void writesOneLinePerMessage();
    void carriesTheSourceOfRealMessages();
    void keepsLinesOfTwoThreadsWhole();
};

void TestMessageHandler::writesOneLinePerMessage_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<int>("line");
    QTest::addColumn<QByteArray>("function");
    QTest::addColumn<QString>("level");

    QTest::newRow("debug") << int(QtDebugMsg) << "Run Toskal" << QByteArray("main.cpp") << 93
                           << QByteArray("int main(int, char**)") << "Debug";
    QTest::newRow("warning") << int(QtWarningMsg) << "careful" << QByteArray("a.cpp") << 1
                             << QByteArray("f()") << "Warning";
    QTest::newRow("critical") << int(QtCriticalMsg) << "broken" << QByteArray("b.cpp") << 7
                              << QByteArray("g()") << "Critical";
    // The informational level has no word: the time's ": " is followed
    // directly by the message part's ": ".
    QTest::newRow("info") << int(QtInfoMsg) << "just so" << QByteArray("c.cpp") << 3 << QByteArray("h()")
                          << "";
    // These would be replaced if the text were put in before other values are filled in by arg().
    QTest::newRow("placeholders stay") << int(QtDebugMsg) << "100%2 done, %1 left %3%4" << QByteArray("d.cpp")
                                       << 12 << QByteArray("i()") << "Debug";
    // Empty names become null pointers in the context. The line keeps its form and ends in " (:0,
    // )".
    QTest::newRow("no source") << int(QtWarningMsg) << "from the toolkit" << QByteArray() << 0 << QByteArray()
                               << "Warning";
    QTest::newRow("utf-8") << int(QtDebugMsg) << QString::fromUtf8("Grüße ✓ <br>") << QByteArray("e.cpp") << 5
                           << QByteArray("j()") << "Debug";
}

void TestMessageHandler::writesOneLinePerMessage()
{
    QFETCH(int, type);
    QFETCH(QString, text);
    QFETCH(QByteArray, file);
    QFETCH(int, line);
    QFETCH(QByteArray, function);
    QFETCH(QString, level);

    QVERIFY(mainWindow.load() == nullptr); // no controller: standard output only
    // The context keeps bare pointers, so the byte arrays must outlive it; they are locals of this
    // function.
    const QMessageLogContext context(file.isEmpty() ? nullptr : file.constData(), line,
                                     function.isEmpty() ? nullptr : function.constData(), "default");

    // The written time has whole seconds only. A message at 12.9 s is stamped 12, which is before
    // the real start, so the lower limit is set one second back.
    const QDateTime before = QDateTime::currentDateTime().addMSecs(-1000);
    StdoutCapture output;
    myMessageOutput(QtMsgType(type), context, text);
    const QByteArray written = output.contents();
    const QDateTime after = QDateTime::currentDateTime();

    const QString writtenText = QString::fromUtf8(written);
    // Decoding turns invalid bytes into replacement characters, so encoding again would not give
    // the same bytes.
    QCOMPARE(writtenText.toUtf8(), written); // valid UTF-8
    const QRegularExpressionMatch match =
        linePattern(level, text, QString::fromUtf8(file), line, QString::fromUtf8(function))
            .match(writtenText);
    QVERIFY2(match.hasMatch(), written.constData());

    // The format must match the digits in linePattern(). The expression accepts impossible values
    // such as month 99, which isValid() then rejects.
    const QDateTime stamp = QDateTime::fromString(match.captured(1), QStringLiteral("dd.MM.yyyy HH:mm:ss"));
    QVERIFY(stamp.isValid());
    QVERIFY2(stamp >= before && stamp <= after, qPrintable(match.captured(1)));
}

void TestMessageHandler::carriesTheSourceOfRealMessages()
{
    StdoutCapture output;
    // The previous handler is put back before any check, so that later messages and an early
    // return from a failed check do not leave this one installed.
    const QtMessageHandler previous = qInstallMessageHandler(myMessageOutput);
    // The qDebug() must stay on the very next line, or the expected number is wrong.
    const int line = __LINE__ + 1;
    qDebug() << "Run Toskal";
    qInstallMessageHandler(previous);

    const QString written = QString::fromUtf8(output.contents());
    // Q_FUNC_INFO gives the same function here as in the qDebug() above. Release builds of Qt code
    // leave the source out of messages unless QT_MESSAGELOGCONTEXT is defined.
    QVERIFY2(linePattern(QStringLiteral("Debug"), QStringLiteral("Run Toskal"), QString::fromUtf8(__FILE__),
                         line, QString::fromUtf8(Q_FUNC_INFO))
                 .match(written)
                 .hasMatch(),
             qPrintable(written));
}

void TestMessageHandler::keepsLinesOfTwoThreadsWhole()
{
    // Long lines too, well past the stream's buffer, which are written in
    // several pieces.
    const int linesPerThread = 2000;
    // The thread number shows in the text, the filler letter and the source line (10 or 11), so a
    // mix of two messages can be told in several places.
    auto log = [](int thread) {
        const QMessageLogContext context("worker.cpp", 10 + thread, "void work()", "default");
        for (int i = 0; i < linesPerThread; ++i) {
            // Every fiftieth line has 12000 filler characters; the others have 0 to 199 by index,
            // such as 1 for i = 201.
            const QString text = QStringLiteral("thread %1 line %2 ").arg(thread).arg(i) +
                                 QString(i % 50 == 0 ? 12000 : i % 200, QLatin1Char('a' + thread));
            myMessageOutput(QtDebugMsg, context, text);
        }
    };

    StdoutCapture output;
    std::thread first(log, 0);
    std::thread second(log, 1);
    // Both threads must be done before the output is read, or lines would be missing.
    first.join();
    second.join();
    const QList<QByteArray> lines = output.contents().split('\n');

    // The last line feed leaves an empty piece after it: 4000 lines give 4001 pieces.
    QCOMPARE(lines.size(), 2 * linesPerThread + 1);
    QVERIFY(lines.last().isEmpty());
    // The filler may mix both letters here; the exact comparison in the loop is what rejects a
    // mix.
    const QRegularExpression whole(
        QStringLiteral("^\\d\\d\\.\\d\\d\\.\\d{4} \\d\\d:\\d\\d:\\d\\d: Debug: thread (\\d) line (\\d+) "
                       "([ab]*) \\(worker\\.cpp:(\\d+), void work\\(\\)\\)$"));
    QSet<QString> seen;
    // Stops before the empty last piece.
    for (int i = 0; i + 1 < lines.size(); ++i) {
        const QString line = QString::fromUtf8(lines.at(i));
        const QRegularExpressionMatch match = whole.match(line);
        // Cut to 200 characters, as a long line would flood the report.
        QVERIFY2(match.hasMatch(), qPrintable(line.left(200)));
        const int thread = match.captured(1).toInt();
        const int index = match.captured(2).toInt();
        const QString filler = match.captured(3);
        QCOMPARE(match.captured(4).toInt(), 10 + thread);
        QCOMPARE(filler, QString(index % 50 == 0 ? 12000 : index % 200, QLatin1Char('a' + thread)));
        // A key such as "1/17" for thread and index. With 4000 lines read, 4000 different keys
        // mean that none is repeated.
        seen.insert(match.captured(1) + QLatin1Char('/') + match.captured(2));
    }
    QCOMPARE(seen.size(), 2 * linesPerThread);
}

// Only standard output is tested, so no GUI application or display is needed.
QTEST_GUILESS_MAIN(TestMessageHandler)
#include "tst_messagehandler.moc"

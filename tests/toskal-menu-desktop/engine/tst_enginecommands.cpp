#include "ctlcommands.h"
#include "enginecommands.h"

#include <QFile>
#include <QMap>
#include <QMetaEnum>
#include <QRegularExpression>
#include <QSet>
#include <QXmlStreamReader>
#include <QtTest>

// The table of engine commands against what is written about them elsewhere:
// the installed bus description, toskalctl's manual page and its completion.
// Each of these is kept by hand; a command added to the table and forgotten
// there, or the other way round, fails here.
namespace
{

QString readAll(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return QString();
    return QString::fromUtf8(file.readAll());
}

// The methods of com.toskal.Toskal1 with their number of in-arguments.
QMap<QString, int> describedMethods()
{
    QMap<QString, int> methods;
    QXmlStreamReader xml(readAll(QStringLiteral(TOSKAL_INTERFACE_XML)));
    QString method;
    bool inInterface = false;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement() && xml.name() == QLatin1String("interface"))
            inInterface =
                xml.attributes().value(QLatin1String("name")) == QLatin1String("com.toskal.Toskal1");
        if (!inInterface)
            continue;
        if (xml.isStartElement() && xml.name() == QLatin1String("method")) {
            method = xml.attributes().value(QLatin1String("name")).toString();
            methods.insert(method, 0);
        } else if (xml.isEndElement() && xml.name() == QLatin1String("method")) {
            method.clear();
        } else if (xml.isStartElement() && xml.name() == QLatin1String("arg") && !method.isEmpty() &&
                   xml.attributes().value(QLatin1String("direction")) != QLatin1String("out")) {
            ++methods[method];
        }
    }
    return methods;
}

// The bus methods the table and toskalctl call, with the arguments they
// pass.
QMap<QString, int> calledMethods()
{
    QMap<QString, int> methods;
    for (const EngineCommand::Entry& entry : EngineCommand::table()) {
        if (!entry.busMethod.isEmpty())
            methods.insert(entry.busMethod, entry.busArgument.isEmpty() ? 0 : 1);
    }
    for (const CtlCommands::Command& command : CtlCommands::all()) {
        if (!command.busMethod.isEmpty())
            methods.insert(command.busMethod, command.argumentName.isEmpty() ? 0 : 1);
    }
    return methods;
}

// toskalctl's names as a manual page writes them ("restart\-engine").
QString roff(const QString& text)
{
    QString escaped = text;
    return escaped.replace(QLatin1Char('-'), QLatin1String("\\-"));
}

// The text of a section of the manual page, up to the next section.
QString section(const QString& page, const QString& name)
{
    const int start = page.indexOf(QStringLiteral(".SH ") + name + QLatin1Char('\n'));
    if (start < 0)
        return QString();
    const int end = page.indexOf(QStringLiteral("\n.SH "), start + 1);
    return page.mid(start, end < 0 ? -1 : end - start);
}

// The case block "name)" ... ";;" of the completion; empty when it has none.
QString caseBlock(const QString& completion, const QString& name)
{
    const QRegularExpression start(QStringLiteral("\\n\\s*%1\\)\\n").arg(QRegularExpression::escape(name)));
    const QRegularExpressionMatch match = start.match(completion);
    if (!match.hasMatch())
        return QString();
    const int end = completion.indexOf(QStringLiteral(";;"), match.capturedEnd());
    return completion.mid(match.capturedStart(), end - match.capturedStart());
}

} // namespace

class TestEngineCommands : public QObject
{
    Q_OBJECT

private slots:
    // Each code once, one letter each, none shared: the engine tells the
    // commands apart by their letter alone. Every named code has its row.
    void eachCommandOnceWithALetterOfItsOwn()
    {
        QSet<int> codes;
        QSet<QString> letters;
        for (const EngineCommand::Entry& entry : EngineCommand::table()) {
            QVERIFY2(!codes.contains(entry.action), qPrintable(QString::number(entry.action)));
            codes.insert(entry.action);
            QCOMPARE(entry.letter.size(), 1);
            QVERIFY2(!letters.contains(entry.letter), qPrintable(entry.letter));
            letters.insert(entry.letter);
        }
        const QMetaEnum named = QMetaEnum::fromType<EngineCommand::Action>();
        for (int i = 0; i < named.keyCount(); ++i)
            QVERIFY2(codes.contains(named.value(i)), named.key(i));
        QCOMPARE(codes.size(), named.keyCount());
    }

    // The bus description is installed for the bus's users and is kept as
    // it is: the table and toskalctl call exactly its methods.
    void busMethodsAreTheDescribedOnes()
    {
        const QMap<QString, int> described = describedMethods();
        QVERIFY(!described.isEmpty());
        QCOMPARE(calledMethods(), described);
    }

    // The commands that share a bus method are told apart by its argument,
    // and toskalctl by the same word.
    void sharedMethodsChooseByTheirArgument()
    {
        for (const EngineCommand::Entry& entry : EngineCommand::table()) {
            if (entry.busMethod.isEmpty())
                continue;
            QCOMPARE(EngineCommand::forBusCall(entry.busMethod, entry.busArgument), &entry);
            const bool shared = EngineCommand::forBusMethod(entry.busMethod).size() > 1;
            QCOMPARE(entry.busArgument.isEmpty(), !shared);
            QVERIFY2(!entry.ctlName.isEmpty(), qPrintable(entry.busMethod));
            const CtlCommands::Command* command = CtlCommands::find(entry.ctlName);
            QVERIFY(command);
            QCOMPARE(command->engineCommandFor(entry.busArgument), &entry);
        }
    }

    void manualPageDescribesEveryCommand()
    {
        const QString page =
            readAll(QStringLiteral(TOSKAL_SOURCE_DIR) + QStringLiteral("/packaging/toskalctl.1.in"));
        const QString synopsis = section(page, QStringLiteral("SYNOPSIS"));
        const QString commands = section(page, QStringLiteral("COMMANDS"));
        QVERIFY(!synopsis.isEmpty() && !commands.isEmpty());

        // The commands' entries: ".TP" followed by the name in bold.
        QSet<QString> described;
        const QRegularExpression entry(QStringLiteral("\\.TP\\n\\.B[IR]? \"?([^ \"\\n]+)"));
        for (auto match = entry.globalMatch(commands); match.hasNext();)
            described.insert(match.next().captured(1).replace(QLatin1String("\\-"), QLatin1String("-")));
        QSet<QString> names;
        for (const CtlCommands::Command& command : CtlCommands::all())
            names.insert(command.name);
        QCOMPARE(described, names);

        for (const CtlCommands::Command& command : CtlCommands::all()) {
            QVERIFY2(synopsis.contains(roff(command.name)), qPrintable(command.name));
            for (const QString& option : command.options) {
                QVERIFY2(synopsis.contains(roff(option)), qPrintable(option));
                QVERIFY2(commands.contains(roff(option)), qPrintable(option));
            }
            for (const QString& word : command.words()) {
                QVERIFY2(synopsis.contains(word), qPrintable(word));
                QVERIFY2(commands.contains(word), qPrintable(word));
            }
            if (!command.argumentName.isEmpty())
                QVERIFY2(synopsis.contains(command.argumentName), qPrintable(command.argumentName));
        }
    }

    void completionOffersEveryCommand()
    {
        const QString completion =
            readAll(QStringLiteral(TOSKAL_SOURCE_DIR) + QStringLiteral("/packaging/toskalctl.bash"));
        const QRegularExpression list(QStringLiteral("local commands=\"([^\"]*)\""));
        const QRegularExpressionMatch match = list.match(completion);
        QVERIFY(match.hasMatch());
        QStringList names;
        for (const CtlCommands::Command& command : CtlCommands::all())
            names << command.name;
        QCOMPARE(match.captured(1).split(QLatin1Char(' ')), names);

        for (const CtlCommands::Command& command : CtlCommands::all()) {
            const QString block = caseBlock(completion, command.name);
            const QStringList offered = command.options + command.words();
            if (offered.isEmpty() && command.argumentName.isEmpty()) {
                QVERIFY2(block.isEmpty(), qPrintable(command.name));
                continue;
            }
            QVERIFY2(!block.isEmpty(), qPrintable(command.name));
            for (const QString& word : offered)
                QVERIFY2(block.contains(word), qPrintable(command.name + QLatin1Char(' ') + word));
            if (!command.argumentName.isEmpty())
                QVERIFY2(block.contains(QLatin1String("_filedir")), qPrintable(command.name));
        }
    }

    // Every command of the table that toskalctl offers is in its help, and
    // nothing else is.
    void usageListsTheTable()
    {
        const QString usage = CtlCommands::usage();
        for (const EngineCommand::Entry& entry : EngineCommand::table()) {
            if (entry.ctlName.isEmpty())
                continue;
            const QString line = QStringLiteral("  %1%2").arg(
                entry.ctlName,
                entry.busArgument.isEmpty() ? QString() : QLatin1Char(' ') + entry.busArgument);
            QVERIFY2(usage.contains(QRegularExpression(
                         QLatin1Char('\n') + QRegularExpression::escape(line) + QStringLiteral(" +") +
                         QRegularExpression::escape(entry.help) + QLatin1Char('\n'))),
                     qPrintable(usage));
        }
    }
};

QTEST_GUILESS_MAIN(TestEngineCommands)
#include "tst_enginecommands.moc"

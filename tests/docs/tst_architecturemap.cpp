#include <QtTest>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QSet>

// docs/ARCHITECTURE.md against the tree: every module of the application and
// of the shared code is named in one of the map's module tables, and every
// module a table names is there; and every test that the map or
// docs/RELIABILITY.md names as "suite::function" is there.
//
// A module table is a table with a column "Module" under a heading
// "### Modules of ... `folder/`"; a column "Folder" adds a subfolder. Its
// module cells hold names in backquotes: a module is a header or, where
// there is none, a source; a name that ends in "/" is a folder. A source
// "<module>_<platform>.cpp" belongs to the header "<module>.h".
namespace
{

const QStringList mappedFolders = {QStringLiteral("toskal-menu-desktop"), QStringLiteral("toskal-utils")};

QString sourceDir()
{
    return QStringLiteral(TOSKAL_SOURCE_DIR);
}

QStringList cellsOf(const QString& line)
{
    QString row = line.trimmed();
    row = row.mid(1, row.size() - (row.endsWith(QLatin1Char('|')) ? 2 : 1));
    QStringList cells = row.split(QLatin1Char('|'));
    for (QString& cell : cells)
        cell = cell.trimmed();
    return cells;
}

QStringList quotedNames(const QString& cell)
{
    QStringList names;
    static const QRegularExpression quoted(QStringLiteral("`([^`]+)`"));
    for (auto match = quoted.globalMatch(cell); match.hasNext();)
        names << match.next().captured(1);
    return names;
}

// "folder/module" (or "folder/sub/") for every name in the map's module tables.
QStringList namedModules()
{
    QFile map(sourceDir() + QStringLiteral("/docs/ARCHITECTURE.md"));
    if (!map.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    QStringList named;
    QString base;
    int moduleColumn = -1;
    int folderColumn = -1;
    bool separatorSeen = false;
    for (const QString& line : QString::fromUtf8(map.readAll()).split(QLatin1Char('\n'))) {
        if (line.startsWith(QLatin1Char('#'))) {
            const QStringList names = quotedNames(line);
            base = line.startsWith(QLatin1String("### Modules of")) && !names.isEmpty() ? names.last()
                                                                                        : QString();
            moduleColumn = -1;
            continue;
        }
        if (!line.startsWith(QLatin1Char('|'))) {
            moduleColumn = -1;
            continue;
        }
        const QStringList cells = cellsOf(line);
        if (moduleColumn < 0) {
            if (base.isEmpty())
                continue;
            moduleColumn = cells.indexOf(QStringLiteral("Module"));
            folderColumn = cells.indexOf(QStringLiteral("Folder"));
            separatorSeen = false;
            continue;
        }
        if (!separatorSeen) {
            separatorSeen = true;
            continue;
        }
        if (moduleColumn >= cells.size())
            continue;
        QString folder = base;
        if (folderColumn >= 0 && folderColumn < cells.size() && !quotedNames(cells[folderColumn]).isEmpty())
            folder += quotedNames(cells[folderColumn]).first();
        for (const QString& name : quotedNames(cells[moduleColumn]))
            named << folder + name;
    }
    return named;
}

// Whether a source is a module's, whose header is beside it.
bool hasHeader(const QFileInfo& source)
{
    const QString folder = source.path() + QLatin1Char('/');
    const QString name = source.completeBaseName();
    const int platform = name.lastIndexOf(QLatin1Char('_'));
    return QFileInfo::exists(folder + name + QStringLiteral(".h")) ||
           (platform > 0 && QFileInfo::exists(folder + name.left(platform) + QStringLiteral(".h")));
}

// "folder/module" for every header, and every source without a header.
QStringList modulesInTheTree()
{
    QStringList modules;
    const QDir root(sourceDir());
    for (const QString& top : mappedFolders) {
        QDirIterator it(root.filePath(top), {QStringLiteral("*.h"), QStringLiteral("*.cpp")}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QFileInfo file(it.next());
            if (file.suffix() == QLatin1String("cpp") && hasHeader(file))
                continue;
            modules << root.relativeFilePath(file.path()) + QLatin1Char('/') + file.completeBaseName();
        }
    }
    modules.sort();
    return modules;
}

// "suite::function" for every test the two documents name.
QStringList namedTests()
{
    QStringList named;
    static const QRegularExpression test(QStringLiteral("\\b(tst_[a-z0-9_]+)::([A-Za-z_][A-Za-z0-9_]*)"));
    for (const QString& document : {QStringLiteral("ARCHITECTURE.md"), QStringLiteral("RELIABILITY.md")}) {
        QFile file(sourceDir() + QStringLiteral("/docs/") + document);
        if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
            continue;
        const QString text = QString::fromUtf8(file.readAll());
        for (auto match = test.globalMatch(text); match.hasNext();) {
            const QRegularExpressionMatch found = match.next();
            named << found.captured(1) + QStringLiteral("::") + found.captured(2);
        }
    }
    named.removeDuplicates();
    return named;
}

} // namespace

class TestArchitectureMap : public QObject
{
    Q_OBJECT

private slots:
    void everyModuleIsNamed_data()
    {
        QTest::addColumn<QString>("module");
        for (const QString& module : modulesInTheTree())
            QTest::newRow(qPrintable(module)) << module;
    }
    void everyModuleIsNamed()
    {
        QFETCH(QString, module);
        static const QStringList named = namedModules();
        QVERIFY2(
            named.contains(module),
            qPrintable(
                QStringLiteral("%1 is not named in a module table of docs/ARCHITECTURE.md").arg(module)));
    }

    void everyNamedModuleExists_data()
    {
        QTest::addColumn<QString>("module");
        for (const QString& module : namedModules())
            QTest::newRow(qPrintable(module)) << module;
    }
    void everyNamedModuleExists()
    {
        QFETCH(QString, module);
        const QString path = sourceDir() + QLatin1Char('/') + module;
        if (module.endsWith(QLatin1Char('/'))) {
            QVERIFY2(QFileInfo(path).isDir(), qPrintable(QStringLiteral("no folder %1").arg(module)));
            return;
        }
        QVERIFY2(QFileInfo::exists(path + QStringLiteral(".h")) ||
                     QFileInfo::exists(path + QStringLiteral(".cpp")),
                 qPrintable(QStringLiteral("the map names %1, which has no header or source").arg(module)));
    }

    // The reliability notes and the map point at the tests that show each
    // claim; a renamed test leaves a claim without its proof.
    void everyNamedTestExists_data()
    {
        QTest::addColumn<QString>("test");
        for (const QString& test : namedTests())
            QTest::newRow(qPrintable(test)) << test;
    }
    void everyNamedTestExists()
    {
        QFETCH(QString, test);
        const QString suite = test.section(QStringLiteral("::"), 0, 0);
        const QString function = test.section(QStringLiteral("::"), 1);
        QString source;
        QDirIterator it(sourceDir() + QStringLiteral("/tests"),
                        {suite + QStringLiteral(".cpp"), suite + QStringLiteral(".qml")}, QDir::Files,
                        QDirIterator::Subdirectories);
        if (it.hasNext()) {
            QFile file(it.next());
            if (file.open(QIODevice::ReadOnly | QIODevice::Text))
                source = QString::fromUtf8(file.readAll());
        }
        QVERIFY2(!source.isEmpty(), qPrintable(QStringLiteral("no suite %1 under tests/").arg(suite)));
        const QRegularExpression declared(
            QStringLiteral("\\b%1\\b").arg(QRegularExpression::escape(function)));
        QVERIFY2(source.contains(declared),
                 qPrintable(QStringLiteral("%1 has no test %2").arg(suite, function)));
    }
};

QTEST_GUILESS_MAIN(TestArchitectureMap)
#include "tst_architecturemap.moc"

#include "loginitems.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTextStream>

#include <utility>

namespace platform
{

namespace
{

const QString entryGroup = QStringLiteral("[Desktop Entry]");
const QString hideOnLaunchKey = QStringLiteral("X-Toskal-HideOnLaunch");

// Escapes of the key-file layer, which every string value passes through.
QString escapeValue(const QString& text)
{
    QString out;
    out.reserve(text.size() + 8);
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '\\':
            out += QLatin1String("\\\\");
            break;
        case '\n':
            out += QLatin1String("\\n");
            break;
        case '\t':
            out += QLatin1String("\\t");
            break;
        case '\r':
            out += QLatin1String("\\r");
            break;
        default:
            out += c;
        }
    }
    // Leading blanks would be taken for the blank after '='.
    if (out.startsWith(QLatin1Char(' ')))
        out.replace(0, 1, QLatin1String("\\s"));
    return out;
}

QString unescapeValue(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c != QLatin1Char('\\') || i + 1 == text.size()) {
            out += c;
            continue;
        }
        const QChar next = text.at(++i);
        switch (next.unicode()) {
        case 's':
            out += QLatin1Char(' ');
            break;
        case 'n':
            out += QLatin1Char('\n');
            break;
        case 't':
            out += QLatin1Char('\t');
            break;
        case 'r':
            out += QLatin1Char('\r');
            break;
        case '\\':
            out += QLatin1Char('\\');
            break;
        default:
            // Not a key-file escape: leave it to the quoting rules of Exec.
            out += c;
            out += next;
        }
    }
    return out;
}

// The unlocalised value of key in the main group of a desktop entry.
std::optional<QString> readEntryValue(const QString& path, const QString& key)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return std::nullopt;
    QTextStream in(&file);
    in.setCodec("UTF-8");
    bool inEntryGroup = false;
    while (!in.atEnd()) {
        const QString line = in.readLine();
        const QString trimmed = line.trimmed();
        if (trimmed.isEmpty() || trimmed.startsWith(QLatin1Char('#')))
            continue;
        if (trimmed.startsWith(QLatin1Char('['))) {
            inEntryGroup = trimmed == entryGroup;
            continue;
        }
        if (!inEntryGroup)
            continue;
        const int equals = line.indexOf(QLatin1Char('='));
        if (equals < 0 || line.left(equals).trimmed() != key)
            continue;
        QString value = line.mid(equals + 1);
        while (value.startsWith(QLatin1Char(' ')) || value.startsWith(QLatin1Char('\t')))
            value.remove(0, 1);
        return unescapeValue(value);
    }
    return std::nullopt;
}

// Whether the file at path holds exactly content: writing it again would
// change nothing but its time stamp, at the price of a write to the disk.
bool holdsExactly(const QString& path, const QByteArray& content)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) && file.size() == content.size() && file.readAll() == content;
}

} // namespace

LoginItemList LoginItemList::sessionLoginItems()
{
    const QString configHome = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    return LoginItemList(configHome + QStringLiteral("/autostart"));
}

LoginItemList::LoginItemList(QString folder)
    : itemFolder(std::move(folder))
{
}

QString LoginItemList::execValueFor(const QString& program)
{
    // The whole path is one quoted argument, so blanks and the other reserved
    // characters stay part of it; inside the quotes, '"', '`', '$' and '\'
    // take a backslash. '%' would start a field code anywhere and is doubled.
    QString quoted = QStringLiteral("\"");
    for (const QChar c : program) {
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\'))
            quoted += QLatin1Char('\\');
        if (c == QLatin1Char('%'))
            quoted += QLatin1Char('%');
        quoted += c;
    }
    quoted += QLatin1Char('"');
    return escapeValue(quoted);
}

QString LoginItemList::programOfExecValue(const QString& value)
{
    // value has passed the key-file layer already; what is left are the
    // quoting rules of the command line. Only the first argument counts.
    QString program;
    int i = 0;
    while (i < value.size() && value.at(i) == QLatin1Char(' '))
        ++i;
    if (i == value.size())
        return QString();
    if (value.at(i) == QLatin1Char('"')) {
        for (++i; i < value.size(); ++i) {
            QChar c = value.at(i);
            if (c == QLatin1Char('"'))
                break;
            if (c == QLatin1Char('\\') && i + 1 < value.size())
                c = value.at(++i);
            program += c;
        }
        if (i == value.size())
            return QString(); // no closing quote
    } else {
        for (; i < value.size() && value.at(i) != QLatin1Char(' '); ++i)
            program += value.at(i);
    }
    program.replace(QLatin1String("%%"), QLatin1String("%"));
    return program;
}

QString LoginItemList::itemFileNameFor(const QString& program) const
{
    // Readable, and unique per program path, so that inserting the same
    // program again finds its own item and other copies keep theirs.
    QString base;
    for (const QChar c : QFileInfo(program).completeBaseName().toLower()) {
        if ((c >= QLatin1Char('a') && c <= QLatin1Char('z')) ||
            (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('-') ||
            c == QLatin1Char('_'))
            base += c;
    }
    if (base.isEmpty())
        base = QStringLiteral("program");
    const QByteArray digest = QCryptographicHash::hash(program.toUtf8(), QCryptographicHash::Sha1).toHex();
    return base + QLatin1Char('-') + QString::fromLatin1(digest.left(8)) + QStringLiteral(".desktop");
}

std::optional<LoginItem> LoginItemList::insertItemLast(const QUrl& programUrl, const QVariantMap& properties)
{
    if (!programUrl.isLocalFile())
        return std::nullopt;
    const QString program = programUrl.toLocalFile();
    if (program.isEmpty() || !QDir().mkpath(itemFolder))
        return std::nullopt;

    QString entry;
    QTextStream out(&entry);
    out << entryGroup << '\n'
        << "Type=Application\n"
        << "Name=" << escapeValue(QFileInfo(program).completeBaseName()) << '\n'
        << "Exec=" << execValueFor(program) << '\n'
        << "Terminal=false\n";
    const auto hide = properties.constFind(QLatin1String(hideOnLaunchProperty));
    if (hide != properties.constEnd())
        out << hideOnLaunchKey << '=' << (hide->toBool() ? "true" : "false") << '\n';
    out.flush();

    LoginItem item{itemFolder + QLatin1Char('/') + itemFileNameFor(program)};
    // Inserted again at every start with autostart on: the same item.
    const QByteArray bytes = entry.toUtf8();
    if (holdsExactly(item.location, bytes))
        return item;
    QSaveFile file(item.location);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) < 0 || !file.commit())
        return std::nullopt;
    return item;
}

QList<LoginItem> LoginItemList::snapshot() const
{
    QList<LoginItem> items;
    const QDir dir(itemFolder);
    const QStringList names =
        dir.entryList({QStringLiteral("*.desktop")}, QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    for (const QString& name : names)
        items.append(LoginItem{dir.filePath(name)});
    return items;
}

std::optional<QUrl> LoginItemList::resolve(const LoginItem& item) const
{
    const std::optional<QString> exec = readEntryValue(item.location, QStringLiteral("Exec"));
    if (!exec)
        return std::nullopt;
    QString program = programOfExecValue(*exec);
    if (program.isEmpty())
        return std::nullopt;
    if (!program.contains(QLatin1Char('/')))
        program = QStandardPaths::findExecutable(program);
    if (program.isEmpty() || QDir::isRelativePath(program))
        return std::nullopt;
    return QUrl::fromLocalFile(program);
}

bool LoginItemList::remove(const LoginItem& item)
{
    return QFile::remove(item.location);
}

} // namespace platform

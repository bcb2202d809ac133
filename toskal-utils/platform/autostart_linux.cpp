#include "autostart.h"

#include "filehelper.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <glib.h>

#include <memory>
#include <utility>

namespace platform
{

namespace
{

const char entryGroup[] = "Desktop Entry";
const char hiddenStartKey[] = "X-Toskal-HideOnLaunch";

struct KeyFileFree {
    void operator()(GKeyFile* file) const { g_key_file_free(file); }
};

} // namespace

const QString Autostart::entryName = QStringLiteral("com.toskal.Toskal.desktop");

Autostart Autostart::ofUser()
{
    const QString configHome = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    return Autostart(configHome + QStringLiteral("/autostart"));
}

Autostart::Autostart(QString folder)
    : itemFolder(std::move(folder))
{
}

QString Autostart::entryPath() const
{
    return itemFolder + QLatin1Char('/') + entryName;
}

const QString Autostart::hiddenStartArgument = QStringLiteral("--hidden");

QString Autostart::commandLineFor(const QStringList& arguments)
{
    // Each argument is quoted whole, so blanks and the other reserved
    // characters stay part of it; inside the quotes '"', '`', '$' and '\'
    // take a backslash. '%' would start a field code anywhere and is doubled.
    QStringList quoted;
    for (const QString& argument : arguments) {
        QString word = QStringLiteral("\"");
        for (const QChar c : argument) {
            if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') ||
                c == QLatin1Char('\\'))
                word += QLatin1Char('\\');
            if (c == QLatin1Char('%'))
                word += QLatin1Char('%');
            word += c;
        }
        quoted.append(word + QLatin1Char('"'));
    }
    return quoted.join(QLatin1Char(' '));
}

QByteArray Autostart::entryFor(const QString& program, Start start)
{
    // The key file does the escapes of the file format (backslashes, line
    // breaks, leading blanks); the command line's own quoting comes first.
    const std::unique_ptr<GKeyFile, KeyFileFree> entry(g_key_file_new());
    const auto set = [&entry](const char* key, const QString& value) {
        g_key_file_set_string(entry.get(), entryGroup, key, value.toUtf8().constData());
    };
    set("Type", QStringLiteral("Application"));
    set("Name", QFileInfo(program).completeBaseName());
    set("Exec", commandLineFor(start == Start::Hidden ? QStringList{program, hiddenStartArgument}
                                                      : QStringList{program}));
    g_key_file_set_boolean(entry.get(), entryGroup, "Terminal", false);
    g_key_file_set_boolean(entry.get(), entryGroup, hiddenStartKey, start == Start::Hidden);

    gsize length = 0;
    gchar* data = g_key_file_to_data(entry.get(), &length, nullptr);
    const QByteArray bytes(data, int(length));
    g_free(data);
    return bytes;
}

QString Autostart::olderEntryPathFor(const QString& program) const
{
    // Earlier versions named the item after the program's file name and a
    // digest of its path.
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
    return itemFolder + QLatin1Char('/') + base + QLatin1Char('-') + QString::fromLatin1(digest.left(8)) +
           QStringLiteral(".desktop");
}

bool Autostart::enable(const QString& program, Start start)
{
    if (program.isEmpty() || QDir::isRelativePath(program) || !QDir().mkpath(itemFolder))
        return false;
    // An item left by an earlier version would start the program a second
    // time at login.
    QFile::remove(olderEntryPathFor(program));
    // Enabled again at every start with autostart on: the same item.
    return FileHelper::replaceIfChanged(entryPath(), entryFor(program, start));
}

bool Autostart::disable(const QString& program)
{
    QFile::remove(olderEntryPathFor(program));
    return QFile::remove(entryPath()) || !QFileInfo::exists(entryPath());
}

} // namespace platform

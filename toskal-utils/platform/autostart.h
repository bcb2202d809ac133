#ifndef PLATFORM_AUTOSTART_H
#define PLATFORM_AUTOSTART_H

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace platform
{

// The application's login item: the entry by which the desktop starts the
// program when the user logs in. It is one desktop entry with a fixed name in
// the user's autostart folder ($XDG_CONFIG_HOME/autostart, by default
// ~/.config/autostart), so the application finds its own item by name and
// never has to read the entries there. Entries of other programs, and entries
// the user wrote by hand, are left alone.
class Autostart
{
public:
    // The file name of the login item: the application's reverse-domain
    // identity, as its other desktop entries use it.
    static const QString entryName;

    enum class Start {
        Shown,
        Hidden, // the desktop should start the program without showing it
    };
    // The argument by which a hidden login item starts the program: an
    // autostart reader runs the entry's Exec and nothing else.
    static const QString hiddenStartArgument;

    // The login items of the user's session.
    static Autostart ofUser();
    explicit Autostart(QString folder);

    const QString& folder() const { return itemFolder; }
    QString entryPath() const;

    // Makes program, an absolute path, the application's login item; an item
    // there before is replaced. Returns whether the item is in place.
    bool enable(const QString& program, Start start);
    // Removes the application's login item. Returns whether none is left.
    bool disable(const QString& program);

    // The desktop entry that starts program, with hiddenStartArgument for a
    // hidden start.
    static QByteArray entryFor(const QString& program, Start start);
    // The command line of an entry's Exec key for the given program and
    // arguments, before the escapes every value of the file takes.
    static QString commandLineFor(const QStringList& arguments);

private:
    QString olderEntryPathFor(const QString& program) const;

    QString itemFolder;
};

} // namespace platform

#endif // PLATFORM_AUTOSTART_H

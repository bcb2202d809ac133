#ifndef PLATFORM_LOGINITEMS_H
#define PLATFORM_LOGINITEMS_H

#include <QList>
#include <QString>
#include <QUrl>
#include <QVariantMap>

#include <optional>

namespace platform
{

// Item property: the desktop should start the program without showing it.
constexpr char hideOnLaunchProperty[] = "com.apple.loginitem.HideOnLaunch";

struct LoginItem {
    QString location; // where the item is kept
};

// The user's login items: the programs the desktop starts when the user logs
// in. Each item is a desktop entry in the user's autostart folder
// ($XDG_CONFIG_HOME/autostart, by default ~/.config/autostart).
class LoginItemList
{
public:
    static LoginItemList sessionLoginItems();
    explicit LoginItemList(QString folder);

    const QString& folder() const { return itemFolder; }

    // Makes the program at programUrl a login item, with the given item
    // properties. A program has one item of its own: inserting it again
    // rewrites that item. Returns the item, or none on failure.
    std::optional<LoginItem> insertItemLast(const QUrl& programUrl, const QVariantMap& properties);
    // The current items, in file name order.
    QList<LoginItem> snapshot() const;
    // The program the item starts, or none when the item cannot be read or
    // starts no program that can be found.
    std::optional<QUrl> resolve(const LoginItem& item) const;
    bool remove(const LoginItem& item);

    // Exec value of a desktop entry that starts program with no arguments.
    static QString execValueFor(const QString& program);
    // The program an Exec value starts; empty when the value is malformed.
    static QString programOfExecValue(const QString& value);

private:
    QString itemFileNameFor(const QString& program) const;

    QString itemFolder;
};

} // namespace platform

#endif // PLATFORM_LOGINITEMS_H

#ifndef TRAYICON_H
#define TRAYICON_H

#include <QElapsedTimer>
#include <QIcon>
#include <QMenu>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QSystemTrayIcon>

#include <memory>

class QDBusServiceWatcher;

// The application's icon in whatever tray the desktop has, also one that
// comes up after the application (at login, programs often start before the
// panel):
// - a panel that shows status notifier items (a register of items on the
//   session bus): the icon, its title and menu are published there, from
//   the moment the register appears;
// - otherwise the toolkit's own tray icon, which finds an XEmbed tray of the
//   X display whenever one starts, and has balloons of its own.
// It reports clicks the way the toolkit's tray icon does.
class TrayIcon : public QObject
{
    Q_OBJECT
public:
    // menu stays the caller's; the published menu shows its actions.
    TrayIcon(const QIcon& icon, const QString& title, QMenu* menu, QObject* parent);
    ~TrayIcon() override;

    void show();
    void hide();
    bool isVisible() const { return visible; }
    QMenu* contextMenu() const { return menu; }

    // Whether a tray shows the icon at this moment (an XEmbed tray that
    // leaves it unembedded for a few seconds does not).
    bool isInTray() const;
    // A balloon beside the icon, where the tray has its own (XEmbed); false
    // when there is none to show it in.
    bool showBalloon(const QString& title, const QString& text, int timeoutMs);

signals:
    void activated(QSystemTrayIcon::ActivationReason reason);
    void messageClicked();

private slots:
    void onItemActivated();
    void onItemSecondaryActivated();
    // Says so in the log when an XEmbed tray left the icon unembedded.
    void reportUnembedded();

private:
    void follow();
    bool registerPresent() const;
    void publish();
    void unpublish();
    QSystemTrayIcon* toolkitIcon();

    QIcon icon;
    QString title;
    QPointer<QMenu> menu;
    bool visible = false;
    QDBusServiceWatcher* registerWatcher = nullptr;
    QSystemTrayIcon* ownIcon = nullptr;
    // Since the toolkit's icon was last shown.
    QElapsedTimer ownIconShown;
    // The status notifier item, from its module.
    std::unique_ptr<QObject> item;
};

#endif // TRAYICON_H

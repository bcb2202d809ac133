#include "xembedcheck.h"

#include <QApplication>
#include <QGuiApplication>
#include <QSystemTrayIcon>
#include <QWidget>
#include <qpa/qplatformnativeinterface.h>

#include <xcb/xcb.h>

#include <cstdlib>

namespace XEmbedCheck
{

namespace
{

// The toolkit draws an XEmbed tray icon in a small top-level widget of its
// own, one per shown icon, made only while a tray is there. It has no
// parent; it carries the icon's tool tip.
QWidget* iconWindow(const QSystemTrayIcon* icon)
{
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->inherits("QSystemTrayIconSys") && widget->toolTip() == icon->toolTip())
            return widget;
    }
    return nullptr;
}

} // namespace

bool isEmbedded(const QSystemTrayIcon* icon)
{
    if (!icon || QGuiApplication::platformName() != QLatin1String("xcb"))
        return false;
    QWidget* window = iconWindow(icon);
    QPlatformNativeInterface* native = QGuiApplication::platformNativeInterface();
    if (!window || !window->testAttribute(Qt::WA_WState_Created) || !native)
        return false;
    auto* connection = static_cast<xcb_connection_t*>(native->nativeResourceForIntegration("connection"));
    if (!connection)
        return false;
    xcb_query_tree_reply_t* tree =
        xcb_query_tree_reply(connection, xcb_query_tree(connection, xcb_window_t(window->winId())), nullptr);
    // The tray reparents the icon's window into its own.
    const bool embedded = tree && tree->parent != tree->root;
    std::free(tree);
    return embedded;
}

} // namespace XEmbedCheck

#ifndef XEMBEDCHECK_H
#define XEMBEDCHECK_H

class QSystemTrayIcon;

// Whether the toolkit's XEmbed tray icon sits inside a tray on the X display:
// a tray that takes the selection but never embeds the icon (a panel
// without a tray of that kind, a broken one) leaves the icon's window on the
// root window, where nobody sees it. False where the icon has no window of
// its own (not X11, or not shown). Icons are told apart by their tool tips.
namespace XEmbedCheck
{

bool isEmbedded(const QSystemTrayIcon* icon);

} // namespace XEmbedCheck

#endif // XEMBEDCHECK_H

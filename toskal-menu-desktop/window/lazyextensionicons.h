#ifndef LAZYEXTENSIONICONS_H
#define LAZYEXTENSIONICONS_H

#include <QProxyStyle>

// The application's style, but the extension arrows of menu bars and tool
// bars are read only when first drawn. Every menu bar makes its extension
// button at once and asks the style for its icon, an image of the toolkit
// named by file, which asks every image format plug-in whether it can read
// it and so loads all of them (Qt SVG and libjpeg among them); the button
// shows only when the menu bar does not fit its window, which this window's
// never does.
class LazyExtensionIcons : public QProxyStyle
{
public:
    LazyExtensionIcons();

    QIcon standardIcon(StandardPixmap standardIcon, const QStyleOption* option = nullptr,
                       const QWidget* widget = nullptr) const override;
};

#endif // LAZYEXTENSIONICONS_H

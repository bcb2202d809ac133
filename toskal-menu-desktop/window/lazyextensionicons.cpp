/*
 * Puts off loading the two extension arrow icons until something draws or measures them.
 * standardIcon() returns a QIcon around an engine that holds just the style and the icon's number;
 * each query of that engine goes through icon(), which fetches the real icon once and then
 * forwards to it.
 */
#include "lazyextensionicons.h"

#include <QIconEngine>
#include <QPainter>
#include <QPixmap>
#include <QPointer>

namespace
{

// Asks the style for the icon the first time it is used.
class DeferredStyleIcon : public QIconEngine
{
public:
    DeferredStyleIcon(QStyle* style, QStyle::StandardPixmap which)
        : style(style)
        , which(which)
    {
    }

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override
    {
        icon().paint(painter, rect, Qt::AlignCenter, mode, state);
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        return icon().pixmap(size, mode, state);
    }
    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        return icon().actualSize(size, mode, state);
    }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) const override
    {
        return const_cast<DeferredStyleIcon*>(this)->icon().availableSizes(mode, state);
    }
    // The copy starts unloaded and asks the style itself when first used.
    QIconEngine* clone() const override { return new DeferredStyleIcon(style, which); }

private:
    const QIcon& icon()
    {
        // If the style is destroyed before the first use, the QPointer is null and the icon stays
        // empty.
        if (loaded.isNull() && style)
            loaded = style->standardIcon(which);
        return loaded;
    }

    QPointer<QStyle> style;
    QStyle::StandardPixmap which;
    QIcon loaded;
};

} // namespace

LazyExtensionIcons::LazyExtensionIcons() = default;

QIcon LazyExtensionIcons::standardIcon(StandardPixmap standardIcon, const QStyleOption* option,
                                       const QWidget* widget) const
{
    // The engine gets the base style because asking this one would land here again and return
    // another deferred icon, without end.
    if (!option && (standardIcon == SP_ToolBarHorizontalExtensionButton ||
                    standardIcon == SP_ToolBarVerticalExtensionButton))
        return QIcon(new DeferredStyleIcon(baseStyle(), standardIcon));
    return QProxyStyle::standardIcon(standardIcon, option, widget);
}

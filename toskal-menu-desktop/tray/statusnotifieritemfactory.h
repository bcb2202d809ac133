#ifndef STATUSNOTIFIERITEMFACTORY_H
#define STATUSNOTIFIERITEMFACTORY_H

#include <QString>

#include <functional>

class QIcon;
class QMenu;
class QObject;

// The desktop frameworks' status notifier item lives in a module of the
// bundle (see bundlemodule.h), loaded only where a panel keeps a register of
// such items.
//
// The module's one function makes an active item with title, icon and a menu
// of its own holding menu's entries. The caller owns the item; a click on it
// calls activated, a middle click secondaryActivated.
using MakeStatusNotifierItem = QObject* (*)(const QString& title, const QIcon& icon, QMenu* menu,
                                            const std::function<void()>& activated,
                                            const std::function<void()>& secondaryActivated);

namespace StatusNotifierItemFactory
{

// The module's function, or null when the module cannot be loaded (said
// once on the log).
MakeStatusNotifierItem load();

inline const char* functionName()
{
    return "toskalMakeStatusNotifierItem";
}

} // namespace StatusNotifierItemFactory

#endif // STATUSNOTIFIERITEMFACTORY_H

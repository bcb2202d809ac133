/*
 * Keeps a method table for each class and finds, replaces or adds implementations in it. The free
 * functions forward to the class, and answer null or false when given none.
 */
#include "runtime.h"

#include <utility>

namespace platform
{

RuntimeClass::RuntimeClass(QByteArray name)
    : className(std::move(name))
{
}

MethodImp RuntimeClass::instanceMethod(Selector selector) const
{
    // The key is the selector's text, so equal names match whatever their pointers.
    const auto it = methods.constFind(QByteArray(selector));
    return it == methods.constEnd() ? nullptr : it->imp;
}

MethodImp RuntimeClass::replaceMethod(Selector selector, MethodImp imp, const char* types)
{
    // An unknown selector gets an empty entry here; its null imp marks the method as new below.
    Method& method = methods[QByteArray(selector)];
    MethodImp previous = method.imp;
    method.imp = imp;
    // Like a new method, a replaced one keeps the signature it was declared with.
    if (!previous)
        method.types = types;
    return previous;
}

bool RuntimeClass::addMethod(Selector selector, MethodImp imp, const char* types)
{
    // An entry whose imp was replaced by null counts as absent, and the insert overwrites it.
    if (!imp || instanceMethod(selector))
        return false;
    methods.insert(QByteArray(selector), Method{imp, QByteArray(types)});
    return true;
}

RuntimeClass* classOf(Id object)
{
    return object ? object->isa : nullptr;
}

MethodImp classGetInstanceMethod(RuntimeClass* cls, Selector selector)
{
    return cls ? cls->instanceMethod(selector) : nullptr;
}

MethodImp classReplaceMethod(RuntimeClass* cls, Selector selector, MethodImp imp, const char* types)
{
    return cls ? cls->replaceMethod(selector, imp, types) : nullptr;
}

bool classAddMethod(RuntimeClass* cls, Selector selector, MethodImp imp, const char* types)
{
    return cls && cls->addMethod(selector, imp, types);
}

} // namespace platform

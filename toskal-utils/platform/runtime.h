#ifndef PLATFORM_RUNTIME_H
#define PLATFORM_RUNTIME_H

#include <QByteArray>
#include <QHash>

// A small run-time object model for the application delegate: objects belong
// to a class, and a class answers messages by selector name through a method
// table that can be looked up, replaced and extended while the program runs.
namespace platform
{

class RuntimeClass;

struct RuntimeObject {
    RuntimeClass* isa = nullptr;
};

using Id = RuntimeObject*;
using Selector = const char*;

// A method's implementation as stored in a class. It is called through a
// pointer of its real type, which the sender knows from the selector: every
// implementation takes the receiver and the selector first, then the
// message's own arguments.
using MethodImp = void (*)();

template <typename Fn>
MethodImp toMethodImp(Fn* fn)
{
    return reinterpret_cast<MethodImp>(fn);
}

class RuntimeClass
{
public:
    explicit RuntimeClass(QByteArray name);

    const QByteArray& name() const { return className; }

    // The implementation the class has for selector, or none.
    MethodImp instanceMethod(Selector selector) const;
    // Sets the implementation of selector, adding the method when the class
    // has none; returns the implementation it had before, or none.
    MethodImp replaceMethod(Selector selector, MethodImp imp, const char* types);
    // Adds a method the class does not have yet; false when it has one.
    bool addMethod(Selector selector, MethodImp imp, const char* types);

private:
    struct Method {
        MethodImp imp = nullptr;
        QByteArray types;
    };

    QByteArray className;
    QHash<QByteArray, Method> methods;
};

// The class of an object; none for no object.
RuntimeClass* classOf(Id object);

// Sending to a class that is absent fails the way sending to no object does.
MethodImp classGetInstanceMethod(RuntimeClass* cls, Selector selector);
MethodImp classReplaceMethod(RuntimeClass* cls, Selector selector, MethodImp imp, const char* types);
bool classAddMethod(RuntimeClass* cls, Selector selector, MethodImp imp, const char* types);

} // namespace platform

#endif // PLATFORM_RUNTIME_H

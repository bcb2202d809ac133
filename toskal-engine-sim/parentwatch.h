#ifndef PARENTWATCH_H
#define PARENTWATCH_H

class QCoreApplication;

// Keeps a stand-in from outliving the program that started it.
class ParentWatch
{
public:
    // The system ends this process when its parent ends.
    static void endWithParent();
    // Also ends the event loop when standard input is a pipe and its writer
    // goes away: the application holds that pipe open for the engine's whole
    // life and never writes to it.
    static void endWithInputPipe(QCoreApplication* app);
    // Takes back endWithParent(): the process goes on after its parent has
    // ended, and output nobody reads any more no longer ends it either.
    static void outliveParent();
};

#endif // PARENTWATCH_H

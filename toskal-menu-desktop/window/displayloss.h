#ifndef DISPLAYLOSS_H
#define DISPLAYLOSS_H

// The toolkit, and the X library under it, end the process with exit(1) when
// the connection to the display is lost (the X server or the Wayland
// compositor went away, as at the end of a session that ends its programs
// that way). That exit may come from any thread: the user interface
// thread, or the scene's render thread inside the X library. The event
// loop never returns then, and the process's own ending (static objects,
// other threads still drawing) can crash or wait for ever on the display.
//
// While armed, such an exit runs the orderly exit's steps that need no
// display (the log lines, the processor idle state given back) and then
// ends the process at once with code 1, whatever the other threads are
// doing. A second thread that exits meanwhile waits for that end.
namespace DisplayLoss
{

// From the start of the event loop on, and through the application's
// teardown after it: the display may go while the quit takes down the
// windows.
void arm();
// Once the application object is gone: exit() is the normal end again.
void disarm();

// Disarms when it goes out of scope; made before the application object, so
// that it ends after it.
class DisarmedAtEnd
{
public:
    DisarmedAtEnd() = default;
    DisarmedAtEnd(const DisarmedAtEnd&) = delete;
    DisarmedAtEnd& operator=(const DisarmedAtEnd&) = delete;
    ~DisarmedAtEnd() { disarm(); }
};

} // namespace DisplayLoss

#endif // DISPLAYLOSS_H

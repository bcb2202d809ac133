#ifndef FONTWARMUP_H
#define FONTWARMUP_H

#include <thread>

// Reads the system's font configuration and list of fonts on a thread of its
// own while start-up goes on. The scene's first text needs both, and reading
// them is the largest single piece of work before the window can show; done
// beside the rest it costs the window nothing on a machine with a second
// core. The font database is safe to use from any thread: the scene simply
// finds it ready, or waits for it.
class FontWarmUp
{
public:
    // Needs the application object.
    FontWarmUp();
    // Waits for the reading to end.
    ~FontWarmUp();

    FontWarmUp(const FontWarmUp&) = delete;
    FontWarmUp& operator=(const FontWarmUp&) = delete;

private:
    std::thread thread;
};

#endif // FONTWARMUP_H

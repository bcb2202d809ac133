#ifndef OSHELPER_H
#define OSHELPER_H

// Per-platform desktop services of the shared code. On this platform the login
// item is handled by MacManager, so the autostart operation here is empty.
class OsHelper
{
public:
    static OsHelper* instance();
    // Takes no action; false tells a caller that autostart was not changed.
    static bool setAutostart();

    OsHelper(const OsHelper&) = delete;
    OsHelper& operator=(const OsHelper&) = delete;

private:
    OsHelper() = default;

    static OsHelper* _instance;
};

#endif // OSHELPER_H

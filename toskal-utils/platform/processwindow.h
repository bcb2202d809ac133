#ifndef PLATFORM_PROCESSWINDOW_H
#define PLATFORM_PROCESSWINDOW_H

#include <QtGlobal>

// How the desktop presents the process and its windows.
namespace platform
{

using OSStatus = qint32;
constexpr OSStatus noErr = 0;

// Serial number of the current process.
constexpr quint32 currentProcessHigh = 0;
constexpr quint32 currentProcessLow = 2;

enum ProcessTransform : quint32 {
    TransformToForegroundApplication = 1,
};

// Makes the process a foreground application: one with an entry among the
// running applications of the desktop and a menu bar.
OSStatus transformProcessType(quint32 processHigh, quint32 processLow, ProcessTransform transform);

// Window levels: windows of a higher level stay in front of lower ones.
enum WindowLevelKey {
    MainMenuWindowLevelKey = 8,
};
int windowLevelForKey(WindowLevelKey key);
// Sets the level of the native window winId; returns whether it was set.
bool setWindowLevel(quintptr winId, int level);

} // namespace platform

#endif // PLATFORM_PROCESSWINDOW_H

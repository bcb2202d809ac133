#ifndef PLATFORM_RUNTIMEFOLDER_H
#define PLATFORM_RUNTIMEFOLDER_H

#include <QString>

namespace platform
{

// The folder where the user's running program keeps what must belong to
// that user alone: the single-instance lock and marker, the local socket.
// Nobody else can create, replace or link anything in it.
//
// It is the session's runtime folder ($XDG_RUNTIME_DIR) when that is the
// user's own and closed to others. Otherwise the program makes a folder of
// its own in the temporary folder, named with the user id ("toskal-<uid>"),
// with mode 0700, and uses it only while it is a real folder (not a link),
// owned by the user and closed to everyone else. A folder of that name that
// fails the check (put there by another user, or opened up) is never used:
// the caller gets the reason instead.
class RuntimeFolder
{
public:
    // The folder's absolute path, or an empty string when there is no usable
    // one; then *problem (where given) says why, in words for the user.
    static QString path(QString* problem = nullptr);
    // The folder made in the temporary folder when the session has no usable
    // runtime folder.
    static QString fallbackPath();
};

} // namespace platform

#endif // PLATFORM_RUNTIMEFOLDER_H

#ifndef SANDBOX_H
#define SANDBOX_H

#include <QProcessEnvironment>
#include <QString>
#include <QTemporaryDir>

// A private temporary HOME (with Documents), runtime and temporary folder for
// one measured program, so no run sees the files, shared memory or
// semaphores of another run or of the real user. Removed with the object.
class Sandbox
{
public:
    Sandbox();
    // Removes what a program that did not end in order left behind.
    ~Sandbox();

    bool isValid() const { return root.isValid() && temporary.isValid(); }
    QString path(const QString& relative) const { return root.filePath(relative); }
    // The application's working directory inside the sandbox.
    QString workingDirectory() const { return path(QStringLiteral("home/Documents/Toskal")); }
    // The sandbox's folders, offscreen with the software scene graph unless a
    // DisplayServer points the environment elsewhere.
    QProcessEnvironment environment() const;
    // An engine stand-in started here finds a calibration and reports
    // itself ready (status 0) instead of asking for a calibration.
    void markCalibrated() const;

private:
    void releaseLeftoverMarkers();

    QTemporaryDir root;
    // The toolkit keys shared memory and semaphores by the inode of a file
    // in the temporary folder; on a file system of its own the keys cannot
    // meet those of test suites running on the same machine.
    QTemporaryDir temporary;
};

#endif // SANDBOX_H

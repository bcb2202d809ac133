#ifndef NOTALINESDKHELPER_H
#define NOTALINESDKHELPER_H

#include <QString>

#include <memory>

class QProcess;

// Hides and shows the annotation program's toolbar through the two command
// programs of its SDK folder, found relative to the current directory.
class NotalineSDKHelper
{
public:
    NotalineSDKHelper();
    ~NotalineSDKHelper();

    NotalineSDKHelper(const NotalineSDKHelper&) = delete;
    NotalineSDKHelper& operator=(const NotalineSDKHelper&) = delete;

    void hideNotalineAnnotationToolbar();
    void showNotalineAnnotationToolbar();
    // True when path exists and is a regular file (not a folder).
    bool fileExists(QString path);

private:
    void startCommand(const QString& command);

    // One process object serves both commands: while one runs, the other is
    // refused.
    std::unique_ptr<QProcess> process;
    QString hideToolbarCommand;
    QString showToolbarCommand;
};

#endif // NOTALINESDKHELPER_H

#ifndef SIMPATHS_H
#define SIMPATHS_H

#include <QString>

// Where the stand-ins find their files: the same settings the application
// reads (config/toskal.conf beside the executable), so both always agree.
struct SimPaths {
    QString workingDirectory;
    QString statusFile;
    QString commandPipe;
    QString replyPipe;
    QString stylusCalibration;
    QString fingerCalibration;

    static SimPaths fromSettings();
};

#endif // SIMPATHS_H

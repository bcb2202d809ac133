#include "filehelper.h"

void FileHelper::cleanWorkingDirectory() {}
bool FileHelper::fileExists(const char*) { return false; }
void FileHelper::cleanToskalCalibFiles() {}
QString FileHelper::workingDirectory() { return QStringLiteral("Toskal"); }

#include "statuswriter.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

StatusWriter::StatusWriter(QString path)
    : filePath(std::move(path))
{
}

bool StatusWriter::write(int code)
{
    // The application creates the working directory at start-up; an engine
    // started on its own must not depend on that.
    QDir().mkpath(QFileInfo(filePath).absolutePath());
    QSaveFile file(filePath);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(QByteArrayLiteral("Result=") + QByteArray::number(code) + '\n');
    return file.commit();
}

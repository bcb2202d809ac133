/*
 * Gives the fuzz targets a quiet Qt application object and turns their input bytes into a file
 * that path-based readers can load.
 */
#include "fuzzsupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <cstdlib>

namespace
{

void dropMessage(QtMsgType, const QMessageLogContext&, const QString&) {}

} // namespace

void FuzzSupport::setUp()
{
    // Static because QCoreApplication keeps referring to argc and argv for as long as it lives.
    static int argc = 1;
    static char name[] = "toskal-fuzz";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* application = new QCoreApplication(argc, argv);
    Q_UNUSED(application);
    qInstallMessageHandler(dropMessage);
}

QString FuzzSupport::writeInput(const char* name, const std::uint8_t* data, std::size_t size)
{
    // The process id keeps parallel fuzzers apart; within one process the next input overwrites
    // the last.
    const QString path = QDir::temp().filePath(
        QStringLiteral("%1.%2").arg(QLatin1String(name)).arg(QCoreApplication::applicationPid()));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        file.write(reinterpret_cast<const char*>(data), qint64(size)) != qint64(size))
        std::abort(); // the fuzzer's own folder is broken; nothing to learn here
    return path;
}

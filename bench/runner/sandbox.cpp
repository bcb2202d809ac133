#include "sandbox.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <sys/ipc.h>
#include <sys/sem.h>
#include <sys/shm.h>

namespace
{

QString temporaryBase()
{
    const QFileInfo shm(QStringLiteral("/dev/shm"));
    return shm.isDir() && shm.isWritable() ? shm.filePath() : QDir::tempPath();
}

} // namespace

Sandbox::Sandbox()
    : root(QDir::tempPath() + QStringLiteral("/toskal-bench.XXXXXX"))
    , temporary(temporaryBase() + QStringLiteral("/toskal-bench-tmp.XXXXXX"))
{
    if (!root.isValid())
        return;
    QDir(root.path()).mkpath(QStringLiteral("home/Documents"));
    QDir(root.path()).mkpath(QStringLiteral("run"));
    QFile::setPermissions(path(QStringLiteral("run")),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

QProcessEnvironment Sandbox::environment() const
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    const QString home = path(QStringLiteral("home"));
    env.insert(QStringLiteral("HOME"), home);
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/.local/share"));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), home + QStringLiteral("/.cache"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), path(QStringLiteral("run")));
    env.insert(QStringLiteral("TMPDIR"), temporary.path());
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("QT_QUICK_BACKEND"), QStringLiteral("software"));
    env.remove(QStringLiteral("XDG_CURRENT_DESKTOP"));
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    env.remove(QStringLiteral("QT_LOGGING_RULES"));
    env.remove(QStringLiteral("LD_PRELOAD"));
    return env;
}

void Sandbox::markCalibrated() const
{
    QDir().mkpath(workingDirectory());
    QFile file(workingDirectory() + QStringLiteral("/finger-toskal.ini"));
    if (file.open(QIODevice::WriteOnly))
        file.write("# calibrated for the benchmarks\ninput=finger\n");
}

Sandbox::~Sandbox()
{
    releaseLeftoverMarkers();
}

void Sandbox::releaseLeftoverMarkers()
{
    if (!temporary.isValid())
        return;
    // The toolkit's single-instance marker and its lock are System V objects
    // keyed by ftok() of a file in the temporary folder. An application that
    // ended while a child it had just forked still held the marker leaves
    // both behind; once the folder is gone a later run whose key file gets
    // the same inode would find them and take itself for a second instance.
    QDirIterator files(temporary.path(), {QStringLiteral("qipc_*")}, QDir::Files);
    while (files.hasNext()) {
        const QString file = files.next();
        const key_t key = ftok(QFile::encodeName(file).constData(), 'Q');
        if (key == -1)
            continue;
        if (QFileInfo(file).fileName().startsWith(QLatin1String("qipc_sharedmemory_"))) {
            const int id = shmget(key, 0, 0400);
            shmid_ds state{};
            if (id != -1 && shmctl(id, IPC_STAT, &state) == 0 && state.shm_nattch == 0)
                shmctl(id, IPC_RMID, nullptr);
        } else if (QFileInfo(file).fileName().startsWith(QLatin1String("qipc_systemsem_"))) {
            const int id = semget(key, 1, 0400);
            if (id != -1)
                semctl(id, 0, IPC_RMID);
        }
    }
}

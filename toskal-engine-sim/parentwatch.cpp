#include "parentwatch.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <unistd.h>

void ParentWatch::endWithParent()
{
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    // The parent may have ended before the request above was made; this
    // process then already belongs to the system's first process.
    if (::getppid() == 1)
        ::_exit(0);
}

void ParentWatch::endWithInputPipe(QCoreApplication* app)
{
    struct stat info;
    if (::fstat(STDIN_FILENO, &info) != 0 || !S_ISFIFO(info.st_mode))
        return;
    auto* notifier = new QSocketNotifier(STDIN_FILENO, QSocketNotifier::Read, app);
    QObject::connect(notifier, &QSocketNotifier::activated, app, [app, notifier]() {
        char buffer[256];
        const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (n == 0 || (n < 0 && errno != EINTR && errno != EAGAIN)) {
            notifier->setEnabled(false);
            app->exit(0);
        }
    });
}

void ParentWatch::outliveParent()
{
    ::prctl(PR_SET_PDEATHSIG, 0);
    ::signal(SIGPIPE, SIG_IGN);
}

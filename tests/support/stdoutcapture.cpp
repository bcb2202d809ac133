/*
 * Points the standard output descriptor at a temporary file with dup2(), so raw writes are caught
 * as well as stdio, until contents() or the destructor restores it.
 */
#include "stdoutcapture.h"

#include <cstdio>
#include <unistd.h>

StdoutCapture::StdoutCapture()
{
    file.open();
    std::fflush(stdout);
    saved = ::dup(STDOUT_FILENO);
    ::dup2(file.handle(), STDOUT_FILENO);
}

StdoutCapture::~StdoutCapture()
{
    restore();
}

QByteArray StdoutCapture::contents()
{
    restore();
    file.seek(0);
    return file.readAll();
}

void StdoutCapture::restore()
{
    if (saved < 0)
        return;
    std::fflush(stdout);
    ::dup2(saved, STDOUT_FILENO);
    ::close(saved);
    saved = -1;
}

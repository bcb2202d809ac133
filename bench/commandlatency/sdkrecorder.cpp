// Stands in for the command tool in the command latency benchmark: notes the
// moment it started and ends at once. It is deliberately tiny (no toolkit),
// so what is measured is the application's way to the tool, not the tool.
//
// Appends "<argument> <monotonic ns>" to the file named by
// BENCH_COMMAND_RECORD_FILE.
#include "monotonicclock.h"

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

int main(int argc, char** argv)
{
    const std::int64_t started = monotonicNs();
    const char* path = std::getenv("BENCH_COMMAND_RECORD_FILE");
    if (!path || argc != 2)
        return 64;
    char line[64];
    const int length =
        std::snprintf(line, sizeof line, "%s %lld\n", argv[1], static_cast<long long>(started));
    const int file = ::open(path, O_WRONLY | O_CREAT | O_APPEND, 0644);
    if (file < 0)
        return 1;
    // One write: lines of tools running side by side never mix.
    const bool written = ::write(file, line, size_t(length)) == length;
    ::close(file);
    return written ? 0 : 1;
}

#ifndef MONOTONICCLOCK_H
#define MONOTONICCLOCK_H

#include <cstdint>
#include <ctime>

// The one clock every benchmark program and hook reads, so times taken in
// different processes can be compared directly.
inline std::int64_t monotonicNs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return std::int64_t(now.tv_sec) * 1000000000 + now.tv_nsec;
}

inline double nsToMs(std::int64_t ns)
{
    return double(ns) / 1e6;
}

#endif // MONOTONICCLOCK_H

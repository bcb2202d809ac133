#ifndef ALTERNATINGSTARTS_H
#define ALTERNATINGSTARTS_H

#include "benchpaths.h"
#include "sandbox.h"

// One round of a benchmark that starts Toskal and the reference twice each
// in a fresh HOME: a first start (no caches of its own, as after an
// installation) and a later start (finding what the first left, as on
// every other day). The two programs take turns within each start, and who
// goes first alternates from round to round, which evens out slow drifts of
// the machine. measure(program, sandbox, isApplication, start) returns false
// to end the round; start is 0 for the first start, 1 for the later.
template <typename Measure>
bool runAlternatingStarts(const BenchPaths& paths, int round, Measure measure)
{
    Sandbox applicationBox;
    Sandbox referenceBox;
    const bool applicationFirst = round % 2 == 1;
    for (int start = 0; start < 2; ++start) {
        for (int turn = 0; turn < 2; ++turn) {
            const bool isApplication = (turn == 0) == applicationFirst;
            if (!measure(isApplication ? paths.application : paths.reference,
                         isApplication ? applicationBox : referenceBox, isApplication, start))
                return false;
        }
    }
    return true;
}

#endif // ALTERNATINGSTARTS_H

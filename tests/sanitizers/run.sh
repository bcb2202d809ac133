#!/usr/bin/env bash
# The suite under the sanitizers, started by ./test.sh --sanitize[=address|thread]:
#   address  the whole suite built with AddressSanitizer and
#            UndefinedBehaviorSanitizer, in build-asan/
#   thread   the suites labelled "threads" (their subject runs on several
#            threads), built with ThreadSanitizer, in build-tsan/
# --sanitize alone runs both. Further arguments go to ctest.
# The engine stand-ins are built the same way and inherit the options below
# through the environment, so every child process is checked as well.
set -euo pipefail
cd "$(dirname "$0")/../.."
source scripts/deps.sh

case "${1:-}" in
--sanitize) modes=(address thread) ;;
--sanitize=address) modes=(address) ;;
--sanitize=thread) modes=(thread) ;;
*) echo "usage: $0 --sanitize[=address|thread] [ctest arguments]" >&2; exit 2 ;;
esac
shift

# The thread checker runs the suites labelled "threads" (tests/**/CMakeLists.txt):
# those whose subject runs on several threads of its own.
suppressions="$PWD/tests/sanitizers"
toskal_install_deps
export QT_QPA_PLATFORM=offscreen QT_QUICK_BACKEND=software

for mode in "${modes[@]}"; do
    if [ "$mode" = address ]; then
        toskal_build build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTOSKAL_SANITIZE=address
        # Whole allocation stacks: the toolkit is built without frame pointers, and
        # the leak suppressions must see the toolkit frames below its first one.
        export ASAN_OPTIONS="detect_leaks=1:halt_on_error=1:detect_odr_violation=0:fast_unwind_on_malloc=0:malloc_context_size=16"
        export LSAN_OPTIONS="suppressions=$suppressions/lsan.supp:print_suppressions=0"
        export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
        (cd build-asan && ctest --output-on-failure -j"$(( $(nproc) * 2 ))" "$@")
        unset ASAN_OPTIONS LSAN_OPTIONS UBSAN_OPTIONS
    else
        toskal_build build-tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTOSKAL_SANITIZE=thread
        # The toolkit is not built with the checker, so its own synchronisation
        # (its futex-based mutexes around the posted-event queue, thread start
        # and finish) is invisible: an event allocated by one thread and
        # deleted by another inside the toolkit would be reported as a race.
        # ignore_noninstrumented_modules leaves out the memory accesses that
        # uninstrumented libraries make themselves (their malloc, free and
        # memcpy included); every access made by code of ours, inlined
        # toolkit templates included, is still checked, and so is every
        # pthread synchronisation. tsan.supp lists what the toolkit still
        # orders out of the checker's sight, each entry with its reason.
        export TSAN_OPTIONS="suppressions=$suppressions/tsan.supp:halt_on_error=1:second_deadlock_stack=1:ignore_noninstrumented_modules=1:print_suppressions=0"
        (cd build-tsan && ctest --output-on-failure -j"$(( $(nproc) * 2 ))" -L '^threads$' "$@")
        unset TSAN_OPTIONS
    fi
done

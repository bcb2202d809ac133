#!/usr/bin/env bash
# Installs what is missing, builds the Release benchmarks into build-bench/,
# runs every benchmark and prints one table, also written to bench/RESULTS.md.
# Arguments go to the runner: --quick for a short trial run, --only
# startup,idle,status,command,longrun,stress for some of them (neither is
# written to bench/RESULTS.md), --note "<text>" for a line about the
# machine's state.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/deps.sh

# Packages only the benchmarks need, beyond those of the build and tests:
# the display servers the start-up is measured on, Mesa's OpenGL and EGL
# drivers their scenes are drawn with, and the profiler of bench/profile.sh.
TOSKAL_BENCH_PACKAGES=(xvfb weston qtwayland5 libgl1-mesa-dri libegl-mesa0 valgrind)

toskal_install_deps "${TOSKAL_BENCH_PACKAGES[@]}"
toskal_build build-bench -DCMAKE_BUILD_TYPE=Release -DTOSKAL_BUILD_BENCH=ON -DTOSKAL_BUILD_TESTS=OFF

results=()
case " $* " in
*" --quick "* | *" --only "*) ;;
*) results=(--markdown bench/RESULTS.md) ;;
esac
build-bench/bench/bin/toskal-bench "${results[@]}" "$@"

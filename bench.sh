#!/usr/bin/env bash
# Installs what is missing, builds the Release benchmarks into build-bench/,
# runs every benchmark and prints one table, also written to bench/RESULTS.md.
# Arguments go to the runner: --quick for a short trial run, --only
# startup,instructions,firstseconds,idle,status,command,longrun,stress for
# some of them, --displays offscreen,xvfb-gl,xvfb-software,wayland,xorg for
# some displays (none of these is written to bench/RESULTS.md), --note
# "<text>" for a line about the machine's state.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/deps.sh

toskal_install_deps "${TOSKAL_BENCH_PACKAGES[@]}"
toskal_build build-bench -DCMAKE_BUILD_TYPE=Release -DTOSKAL_BUILD_BENCH=ON -DTOSKAL_BUILD_TESTS=OFF

results=()
case " $* " in
*" --quick "* | *" --only "*) ;;
*) results=(--markdown bench/RESULTS.md) ;;
esac
build-bench/bench/bin/toskal-bench "${results[@]}" "$@"

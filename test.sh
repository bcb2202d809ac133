#!/usr/bin/env bash
# Installs what is missing, builds into build/ and runs the whole suite.
set -euo pipefail
cd "$(dirname "$0")"
# ./test.sh --sanitize[=address|thread]: the suite under the sanitizers instead.
case "${1:-}" in --sanitize | --sanitize=*) exec tests/sanitizers/run.sh "$@" ;; esac
source scripts/deps.sh

toskal_install_deps
toskal_build build -DCMAKE_BUILD_TYPE=RelWithDebInfo

cd build
export QT_QPA_PLATFORM=offscreen QT_QUICK_BACKEND=software
ctest --output-on-failure -j"$(toskal_test_jobs)" "$@"

#!/usr/bin/env bash
# Builds the fuzz targets with clang (libFuzzer, AddressSanitizer,
# UndefinedBehaviorSanitizer) into build-fuzz/ and runs each of them in turn.
#
#   ./fuzz.sh [seconds per target] [target ...]
#
# Every target starts from its committed seeds in fuzz/corpus/<target>/ and
# grows its own corpus in build-fuzz/corpus/<target>/, which later runs reuse.
# A crash, leak, hang (10 s per input) or sanitizer finding stops the run with
# a non-zero exit; the input that caused it is left in build-fuzz/findings/.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/deps.sh

# Only fuzzing needs these; the plain build and the test suite do not.
TOSKAL_FUZZ_PACKAGES=(clang libclang-rt-14-dev)

seconds="${1:-60}"
shift || true
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(configfile usersettings statusline engineoutput)

toskal_install_deps "${TOSKAL_FUZZ_PACKAGES[@]}"
# shellcheck disable=SC2046
CXX=clang++ cmake -S fuzz -B build-fuzz -G Ninja $(toskal_compiler_launcher) -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build-fuzz -j"$(nproc)"

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1${ASAN_OPTIONS:+:$ASAN_OPTIONS}"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1${UBSAN_OPTIONS:+:$UBSAN_OPTIONS}"
# The targets write their inputs to files; keep those away from everything else.
export TMPDIR="$PWD/build-fuzz/tmp"
export HOME="$PWD/build-fuzz/home"
mkdir -p "$TMPDIR" "$HOME/Documents" build-fuzz/findings

# Inputs reach past the bounds of the readers that stop reading at one: the
# status line (4 KiB), the user settings (11 lines of 1 KiB) and the
# configuration (124 lines of 8 KiB).
declare -A max_len=([configfile]=2097152 [usersettings]=32768 [statusline]=16384 [engineoutput]=8192)

for target in "${targets[@]}"; do
    mkdir -p "build-fuzz/corpus/$target"
    echo "== fuzz_$target: $seconds s"
    "build-fuzz/fuzz_$target" "build-fuzz/corpus/$target" "fuzz/corpus/$target" \
        -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len="${max_len[$target]:-8192}" \
        -artifact_prefix="build-fuzz/findings/$target-" -print_final_stats=1
done

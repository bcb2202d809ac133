#!/usr/bin/env bash
# Profiles the later start of Toskal and of the reference view up to their
# first frame with callgrind, whose instruction counts repeat even while the
# machine is busy, and prints both totals and the main parts. Uses the build
# of ./bench.sh (build-bench); the profiles stay in the output folder for
# callgrind_annotate or kcachegrind.
#
#   bench/profile.sh [offscreen|xvfb-gl|xvfb-software] [output folder]
set -euo pipefail
cd "$(dirname "$0")/.."
display=${1:-offscreen}
out=$(realpath -m "${2:-build-bench/profile-$display}")
bin=build-bench/bench/bin
application=$PWD/build-bench/Toskal.app/Contents/MacOS/Toskal
reference=$PWD/$bin/bench-reference-view
hook=$PWD/$bin/libbench-first-frame-hook.so
for file in "$application" "$reference" "$hook"; do
    [ -e "$file" ] || { echo "missing $file: run ./bench.sh --quick --only startup first" >&2; exit 2; }
done
command -v valgrind >/dev/null || { echo "valgrind is not installed" >&2; exit 2; }
mkdir -p "$out"
scratch=$(mktemp -d)
xvfb=""
cleanup() {
    [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null
    rm -rf "$scratch"
}
trap cleanup EXIT

platform=(QT_QPA_PLATFORM=offscreen QT_QUICK_BACKEND=software)
case "$display" in
offscreen) ;;
xvfb-gl | xvfb-software)
    Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp 3>"$scratch/display" >/dev/null 2>&1 &
    xvfb=$!
    until [ -s "$scratch/display" ]; do
        kill -0 "$xvfb" 2>/dev/null || { echo "Xvfb did not start" >&2; exit 1; }
        sleep 0.1
    done
    platform=(QT_QPA_PLATFORM=xcb DISPLAY=":$(cat "$scratch/display")")
    [ "$display" = xvfb-software ] && platform+=(QT_QUICK_BACKEND=software)
    ;;
*) echo "unknown display $display" >&2; exit 2 ;;
esac

# Runs a program up to its first frame in its own HOME: once to fill the
# caches a later start finds, then under the profiler.
profile() {
    local name=$1 program=$2 home="$scratch/$1"
    mkdir -p "$home/home/Documents/Toskal" "$home/run"
    chmod 700 "$home/run"
    printf 'input=finger\n' >"$home/home/Documents/Toskal/finger-toskal.ini"
    local env=(env -u WAYLAND_DISPLAY -u DISPLAY -u QT_QUICK_BACKEND HOME="$home/home"
        XDG_CONFIG_HOME="$home/home/.config" XDG_CACHE_HOME="$home/home/.cache"
        XDG_DATA_HOME="$home/home/.local/share" XDG_RUNTIME_DIR="$home/run" "${platform[@]}"
        LD_PRELOAD="$hook" BENCH_FIRST_FRAME_FILE="$home/marks" BENCH_QUIT_AT_FIRST_FRAME=1)
    (cd "$(dirname "$program")" && "${env[@]}" "$program" >"$out/$name-warm-up.log" 2>&1)
    rm -f "$out/$name".*.callgrind
    (cd "$(dirname "$program")" && "${env[@]}" valgrind --tool=callgrind \
        --callgrind-out-file="$out/$name.%p.callgrind" "$program" >"$out/$name.log" 2>&1)
    # A child the program forks without exec dumps a profile of its own.
    local pid total
    pid=$(sed -n 's/^==\([0-9]*\)== Command:.*/\1/p' "$out/$name.log" | head -1)
    mv "$out/$name.$pid.callgrind" "$out/$name.callgrind"
    total=$(sed -n "s/^==$pid== Collected : \([0-9]*\)/\1/p" "$out/$name.log")
    awk -v name="$name" -v total="$total" 'BEGIN { printf "%-10s %6.1f M instructions up to the first frame\n", name, total / 1e6 }'
    callgrind_annotate --auto=no --inclusive=yes "$out/$name.callgrind" 2>/dev/null |
        grep -E 'QQuickView::setSource|MainWindow::MainWindow\(|QFontDatabase::findFont|FcInitLoadConfigAndFonts|FcFontMatch |FcFontSort |FcConfigSubstitute |FT_New_Face|QOpenGLContext::create|QSGRenderLoop::instance|QSGBatchRenderer::Renderer::render\(|_dl_relocate_object \[|QApplication::QApplication|QMenuBar::QMenuBar|QIcon::QIcon' |
        sed -E 's/ \[[^]]*\]$//; s/\?\?\?://; s/^/    /' | cut -c1-120
}

echo "Later start up to the first frame on $display (profiles in $out):"
profile toskal "$application"
profile reference "$reference"

#!/usr/bin/env bash
# A trial run from the checkout, as a new user makes it after ./test.sh:
# - building again changes nothing, not even after a new configure run, and
#   ./run.sh builds nothing either;
# - ./run.sh, on a virtual display, leaves the user's own folders alone: a
#   fresh HOME holds no file afterwards, while the application's settings,
#   documents and login item are in its profile in build/;
# - ./run.sh --home writes into the user's own folders.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/deps.sh

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

scratch=$(mktemp -d)
run_pid=""
cleanup() {
    if [ -n "$run_pid" ]; then
        kill -TERM -- "-$run_pid" 2>/dev/null || true
        wait_for 30 run_group_gone || kill -KILL -- "-$run_pid" 2>/dev/null || true
    fi
    rm -rf "$scratch"
}
trap cleanup EXIT

# Polls for a condition, up to the given number of seconds.
wait_for() {
    local seconds=$1
    shift
    local deadline=$((SECONDS + seconds))
    until "$@"; do
        [ "$SECONDS" -lt "$deadline" ] || return 1
        sleep 0.2
    done
}

echo "== building with the options of test.sh and run.sh"
toskal_build build -DCMAKE_BUILD_TYPE=RelWithDebInfo >"$scratch/first-build.log" 2>&1 ||
    { cat "$scratch/first-build.log"; fail "the build failed"; }

echo "== configuring and building again"
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
ninja -C build -d explain >"$scratch/second-build.log" 2>&1 || true
if ! grep -q '^ninja: no work to do' "$scratch/second-build.log"; then
    cat "$scratch/second-build.log"
    fail "the second build did work (see above for what and why)"
fi

run_started() { grep -aqE 'Debug: status (0|-6) \(' "$scratch/run.out"; }
run_group_gone() { ! kill -0 -- "-$run_pid" 2>/dev/null; }

# Runs ./run.sh with the given HOME and arguments on a virtual display of its
# own until the engine has reported, then ends the application as a user would
# and waits until the script has cleaned up after it.
trial_run() {
    local home=$1
    shift
    # A runtime and temporary folder of its own, so that no other instance on
    # this machine stands in its way.
    mkdir -p "$scratch/run" "$scratch/tmp"
    chmod 700 "$scratch/run"
    env -u DISPLAY -u WAYLAND_DISPLAY -u XDG_CONFIG_HOME -u XDG_DATA_HOME -u XDG_CACHE_HOME -u XDG_STATE_HOME \
        -u QT_QPA_PLATFORM -u QT_QUICK_BACKEND \
        HOME="$home" XDG_RUNTIME_DIR="$scratch/run" TMPDIR="$scratch/tmp" \
        setsid ./run.sh "$@" >"$scratch/run.out" 2>&1 &
    run_pid=$!
    if ! wait_for 180 run_started; then
        cat "$scratch/run.out"
        fail "./run.sh $* did not reach an engine status"
    fi
    local app
    app=$(pgrep -P "$run_pid" -x Toskal) || { cat "$scratch/run.out"; fail "no application below ./run.sh"; }
    kill -TERM "$app"
    local rc=0
    wait "$run_pid" || rc=$?
    [ "$rc" -eq 0 ] || { cat "$scratch/run.out"; fail "./run.sh $* ended with $rc"; }
    # The virtual display, the tray and the engine end with it.
    wait_for 60 run_group_gone || { ps -o pid,cmd -g "$run_pid"; fail "./run.sh $* left processes behind"; }
    run_pid=""
}

echo "== ./run.sh in its own profile, HOME a fresh folder"
home="$scratch/home"
mkdir -p "$home"
trial_run "$home"
grep -q '^Building into build/ \.\.\. up to date\.$' "$scratch/run.out" ||
    { cat "$scratch/run.out"; fail "./run.sh built again after the build above"; }
grep -q 'Toskal runs in its own profile build/profile' "$scratch/run.out" ||
    { cat "$scratch/run.out"; fail "./run.sh does not say where its profile is"; }
written=$(find "$home" -mindepth 1)
[ -z "$written" ] || fail "./run.sh wrote into HOME:"$'\n'"$written"
ls build/profile/config/autostart/*.desktop >/dev/null 2>&1 || fail "no login item in the profile"
[ -f build/profile/Documents/Toskal/user.ini ] || fail "no user settings in the profile's documents folder"

echo "== ./run.sh --home after a change, HOME a fresh folder with a documents folder"
# A build with work to do still shows one line about it, not its log.
touch toskal-engine-sim/toskal-sdk.cpp
home="$scratch/own-home"
mkdir -p "$home/Documents"
trial_run "$home" --home
grep -qE '^Building into build/ \.\.\. done, [0-9]+ steps\.$' "$scratch/run.out" ||
    { cat "$scratch/run.out"; fail "./run.sh did not sum up its build in one line"; }
if grep -qE '^\[[0-9]+/[0-9]+\]|^-- ' "$scratch/run.out"; then
    cat "$scratch/run.out"
    fail "./run.sh showed the log of a build that went well"
fi
ls "$home"/.config/autostart/*.desktop >/dev/null 2>&1 || fail "--home: no login item in HOME"
[ -f "$home/Documents/Toskal/user.ini" ] || fail "--home: no user settings in HOME's documents folder"

echo "PASS: a second build does nothing; ./run.sh leaves HOME alone, ./run.sh --home uses it"

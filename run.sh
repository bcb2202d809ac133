#!/usr/bin/env bash
# Installs what is missing, builds, and starts the application from its bundle
# with the engine stand-ins.
#
# ./run.sh         runs Toskal in a profile of its own in build/profile: its
#                  settings, documents and login item stay there, and the
#                  user's own folders are left as they are.
# ./run.sh --home  runs it on the user's own folders, as an installed Toskal.
# Any further arguments go to the application.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/deps.sh

own_folders=false
if [ "${1:-}" = "--home" ]; then
    own_folders=true
    shift
fi

toskal_install_deps
# The same folder and options as test.sh, so one's build serves the other.
# The build log goes to build/build.log and is shown only when the build fails.
mkdir -p build
printf 'Building into build/ ... '
if ! toskal_build build -DCMAKE_BUILD_TYPE=RelWithDebInfo >build/build.log 2>&1; then
    echo "failed:"
    cat build/build.log
    exit 1
fi
if grep -q '^ninja: no work to do' build/build.log; then
    echo "up to date."
else
    echo "done, $(grep -o '^\[[0-9]*/[0-9]*\]' build/build.log | tail -n 1 | cut -d/ -f2 | tr -d ']') steps."
fi

if ! $own_folders; then
    # The application and the engine stand-ins find their folders through the
    # toolkit's standard paths, which follow these variables; the documents
    # folder comes from the user folders file of the configuration home.
    profile="$PWD/build/profile"
    export XDG_CONFIG_HOME="$profile/config" XDG_DATA_HOME="$profile/data" \
        XDG_CACHE_HOME="$profile/cache" XDG_STATE_HOME="$profile/state"
    mkdir -p "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_CACHE_HOME" "$XDG_STATE_HOME" "$profile/Documents"
    printf 'XDG_DOCUMENTS_DIR="%s"\n' "$profile/Documents" >"$XDG_CONFIG_HOME/user-dirs.dirs"
    echo "Toskal runs in its own profile build/profile (your own folders: ./run.sh --home)."
fi

# The engine stand-ins lie beside the application in the bundle.
app=build/Toskal.app/Contents/MacOS/Toskal

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    # No display: a virtual one, with a system tray so the icon has a home.
    virtual=$(mktemp -d)
    Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$virtual/display" 2>"$virtual/xvfb.log" &
    xvfb_pid=$!
    trap 'kill ${tray_pid:-} $xvfb_pid 2>/dev/null || true; rm -rf "$virtual"' EXIT
    for _ in $(seq 300); do
        [ -s "$virtual/display" ] && break
        sleep 0.1
    done
    if [ ! -s "$virtual/display" ]; then
        echo "Xvfb did not start:" >&2
        cat "$virtual/xvfb.log" >&2
        exit 1
    fi
    export DISPLAY=":$(cat "$virtual/display")"
    # A session bus of its own for the virtual display, ended with the run:
    # without one the bus library would start one for the display by itself,
    # write its address into ~/.dbus and leave the daemon running.
    dbus-daemon --session --nofork --nopidfile --address="unix:path=$virtual/bus" \
        --print-address=4 4>"$virtual/bus-address" 2>"$virtual/dbus.log" &
    bus_pid=$!
    trap 'kill ${tray_pid:-} ${bus_pid:-} $xvfb_pid 2>/dev/null || true; rm -rf "$virtual"' EXIT
    for _ in $(seq 300); do
        [ -s "$virtual/bus-address" ] && break
        sleep 0.1
    done
    if [ ! -s "$virtual/bus-address" ]; then
        echo "The session bus did not start:" >&2
        cat "$virtual/dbus.log" >&2
        exit 1
    fi
    export DBUS_SESSION_BUS_ADDRESS="unix:path=$virtual/bus"
    trayer --edge bottom --align right --widthtype request --height 32 --SetDockType true \
        --transparent false >/dev/null 2>&1 &
    tray_pid=$!
    echo "No display found: Toskal runs on the virtual display $DISPLAY."
    echo "Look at it with: import -display $DISPLAY -window root toskal.png"
    echo "End it with Ctrl+C."
fi

"$app" "$@"

#!/usr/bin/env bash
# Installs what is missing, builds, and starts the application from its bundle
# with the engine stand-ins.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/deps.sh

toskal_install_deps
toskal_build build -DCMAKE_BUILD_TYPE=RelWithDebInfo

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
    unset DBUS_SESSION_BUS_ADDRESS
    trayer --edge bottom --align right --widthtype request --height 32 --SetDockType true \
        --transparent false >/dev/null 2>&1 &
    tray_pid=$!
    echo "No display found: Toskal runs on the virtual display $DISPLAY."
    echo "Look at it with: import -display $DISPLAY -window root toskal.png"
    echo "End it with Ctrl+C."
fi

"$app" "$@"

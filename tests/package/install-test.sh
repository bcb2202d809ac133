#!/usr/bin/env bash
# The Debian packages as a user meets them: checked by lintian, installed with
# apt-get, the application started from its menu entry on a virtual display
# with a fresh HOME, its login item started after an upgrade of the packages,
# and the packages removed again, leaving nothing of theirs outside the user's
# own folders. The desktop entry and the AppStream metadata are validated as
# installed.
#
#   tests/package/install-test.sh [toskal_*.deb toskal-engine-sim_*.deb]
#
# Without packages given, ./package.sh makes them. It installs and removes
# packages on this machine, so it needs root and is not part of ./test.sh.
set -euo pipefail
export LC_ALL=C
source_root="$(cd "$(dirname "$0")/../.." && pwd)"
source "$source_root/scripts/deps.sh"
toskal_install_deps lintian appstream desktop-file-utils dpkg-dev xvfb xauth dex

# Generous: the machine may be busy.
wait_limit=120
app_id=com.toskal.Toskal
bundle=/usr/lib/toskal/Toskal.app
program=$bundle/Contents/MacOS/Toskal
engine=$bundle/Contents/MacOS/toskal-main
desktop_entry=/usr/share/applications/$app_id.desktop
metainfo=/usr/share/metainfo/$app_id.metainfo.xml

fail() {
    echo "FAIL: $*" >&2
    exit 1
}
step() { echo "== $*"; }

apt_get() {
    # Another apt run may hold the lock for a while.
    DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 -y -q "$@"
}

installed() { dpkg-query -W -f='${db:Status-Status}' "$1" 2>/dev/null | grep -qx installed; }

# Polls until the command succeeds, at most wait_limit seconds.
wait_for() {
    local what="$1"
    shift
    local deadline=$((SECONDS + wait_limit))
    until "$@" >/dev/null; do
        [ $SECONDS -lt $deadline ] || fail "gave up waiting for $what"
        sleep 0.2
    done
}

if [ $# -eq 0 ]; then
    # The build's lines go on to standard error as they come: through the
    # descriptor itself, for "tee /dev/stderr" opens it anew and empties a
    # log file that standard error was sent to.
    mapfile -t debs < <("$source_root/package.sh" | tee >(cat >&2) | grep '^/.*\.deb$')
else
    debs=()
    for deb in "$@"; do debs+=("$(realpath "$deb")"); done
fi
app_deb="" sim_deb=""
for deb in "${debs[@]}"; do
    case "$(dpkg-deb -f "$deb" Package)" in
    toskal) app_deb=$deb ;;
    toskal-engine-sim) sim_deb=$deb ;;
    esac
done
[ -n "$app_deb" ] && [ -n "$sim_deb" ] || fail "need the packages toskal and toskal-engine-sim, got: ${debs[*]}"
for pkg in toskal toskal-engine-sim; do
    ! installed $pkg || fail "$pkg is installed already; remove it first (apt-get remove $pkg)"
done
version=$(dpkg-deb -f "$app_deb" Version)

work=$(mktemp -d)
xvfb_pid="" app_pid="" launcher_pid="" bus_pid="" we_installed=""
cleanup() {
    local pid
    for pid in $app_pid $launcher_pid $bus_pid $xvfb_pid; do kill "$pid" 2>/dev/null || true; done
    if [ -n "$we_installed" ]; then
        installed toskal-engine-sim && apt_get remove toskal-engine-sim >/dev/null
        installed toskal && apt_get remove toskal >/dev/null
    fi
    rm -rf "$work"
}
trap cleanup EXIT

step "lintian"
lintian --fail-on error "$app_deb" "$sim_deb" || fail "lintian reports errors"

step "one version everywhere: $version"
[ "$(dpkg-deb -f "$sim_deb" Version)" = "$version" ] || fail "the two packages disagree on the version"
[[ "$version" =~ ^[0-9]+(\.[0-9]+)+$ ]] || fail "odd version '$version'"

# What lies outside the user's folders before, to compare with after the removal.
scan_system() {
    find /usr /opt /etc /srv /var -xdev \
        \( -path /var/lib/dpkg -o -path /var/lib/apt -o -path /var/cache -o -path /var/log \
        -o -path /var/tmp -o -path /var/spool -o -path /var/mail \) -prune -o -print 2>/dev/null | sort
}
scan_system >"$work/before"

step "apt-get install"
we_installed=1
apt_get install "$app_deb" "$sim_deb" >"$work/apt-install.log" || { cat "$work/apt-install.log"; fail "apt-get install"; }
dpkg-query -L toskal toskal-engine-sim | sort -u >"$work/package-files"
grep -qx "$engine" "$work/package-files" || fail "no engine stand-in at $engine"
[ "$(readlink -f /usr/bin/toskal)" = "$program" ] || fail "the command toskal does not lead to $program"
[ -d "$bundle/Contents/PlugIns/platforms" ] || fail "Contents/PlugIns does not reach the system's plug-ins"
# Nothing installed names the folder the packages were built in: no source
# file or build folder path.
while read -r file; do
    [ -f "$file" ] && [ ! -L "$file" ] || continue
    ! grep -qF -e "$source_root/toskal-" -e "$source_root/build-package" -- "$file" ||
        fail "$file names the folder the packages were built in, $source_root"
done <"$work/package-files"

step "installed desktop entry and metadata"
# SingleMainWindow belongs to version 1.5 of the desktop entry format, newer
# than this system's validator, which takes it for an unknown key: the rest of
# the entry is validated, and the key checked by hand.
grep -qx 'SingleMainWindow=true' "$desktop_entry" || fail "the desktop entry does not say SingleMainWindow=true"
grep -vx 'SingleMainWindow=true' "$desktop_entry" >"$work/entry-without-1.5-keys.desktop"
desktop-file-validate "$work/entry-without-1.5-keys.desktop" || fail "desktop-file-validate"
appstreamcli validate --no-net "$metainfo" || fail "appstreamcli validate"
for language in de fr; do
    grep -q "^Name\[$language\]=" "$desktop_entry" || fail "the desktop entry has no Name[$language]"
    grep -q "<summary xml:lang=\"$language\">" "$metainfo" || fail "the metadata has no summary in $language"
done
grep -q "<release version=\"$version\"" "$metainfo" || fail "the metadata's release is not $version"
zcat /usr/share/doc/toskal/changelog.gz | head -n1 | grep -qF "($version)" || fail "the changelog is not at $version"
for icon in scalable/apps/$app_id.svg 48x48/apps/$app_id.png 256x256/apps/$app_id.png; do
    [ -s "/usr/share/icons/hicolor/$icon" ] || fail "no icon $icon"
done

step "toskalctl and the session bus files"
[ "$(readlink -f /usr/bin/toskalctl)" = "$bundle/Contents/MacOS/toskalctl" ] || fail "the command toskalctl does not lead to the bundle"
service_file=/usr/share/dbus-1/services/$app_id.service
grep -qx "Name=$app_id" "$service_file" || fail "no bus service $app_id in $service_file"
grep -qx "Exec=$program" "$service_file" || fail "the bus service does not start $program"
[ -s /usr/share/dbus-1/interfaces/com.toskal.Toskal1.xml ] || fail "no interface description"
[ -s /usr/share/bash-completion/completions/toskalctl ] || fail "no completion for toskalctl"
[ -s /usr/share/man/man1/toskalctl.1.gz ] || fail "no manual page of toskalctl"
toskalctl --version | grep -qxF "toskalctl $version" || fail "toskalctl --version"

step "a virtual display and a fresh HOME"
mkdir -p "$work/home/Documents/Toskal" "$work/run" "$work/tmp"
chmod 700 "$work/run"
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_DATA_HOME="$work/home/.local/share"
export XDG_CACHE_HOME="$work/home/.cache" XDG_RUNTIME_DIR="$work/run" TMPDIR="$work/tmp"
unset QT_QPA_PLATFORM QT_QUICK_BACKEND WAYLAND_DISPLAY
# No session bus: one started for the display would activate whatever
# desktop services the machine has installed.
export DBUS_SESSION_BUS_ADDRESS="unix:path=$work/no-session-bus"
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb_pid=$!
wait_for "Xvfb" test -s "$work/display"
export DISPLAY=":$(cat "$work/display")"
# The user settings with autostart on (the third line), as the settings view leaves them.
printf '0\n0\n1\n1\n0\n1\n1\n0\n0\n1\n1' >"$HOME/Documents/Toskal/user.ini"

# The pid of a process started by (a child of) $1 that runs $2.
child_running() {
    local child
    for child in $(pgrep -P "$1"); do
        [ "$(readlink "/proc/$child/exe" 2>/dev/null)" = "$2" ] && echo "$child" && return 0
    done
    return 1
}
# The engine stand-in has reached its status after start-up: 0, or -6 without a calibration.
engine_ready() { grep -Eq ': Debug: status (0|-6) \(' "$1"; }
ended() { ! kill -0 "$1" 2>/dev/null; }
# The shell that runs an Exec line replaces itself with the program a moment
# after it starts; until then the process is still the shell.
runs_program() { [ "$(readlink "/proc/$1/exe")" = "$program" ] || ! kill -0 "$1" 2>/dev/null; }

# Every file the running processes $@ have mapped (libraries, plug-ins, the
# scene's modules, fonts) belongs to a package that the installed packages
# depend on, directly or through others, or that those recommend (apt installs
# them too): nothing may work only because the machine that built them
# happened to have it. libX11 loads libXcursor for cursor themes when it is
# there and does without it otherwise. Font files are the exception: the
# packages depend on the fonts the scene names and on a fallback, and
# fontconfig then picks the best of all the fonts installed, whichever
# package brought them.
check_mapped_files_are_dependencies() {
    local pid
    { apt-cache depends --recurse --installed --no-suggests --no-conflicts --no-breaks --no-replaces \
        --no-enhances toskal toskal-engine-sim | grep -v '^ ' && echo libxcursor1; } | sort -u >"$work/needed"
    for pid in "$@"; do awk '$6 ~ /^\// && NF == 6 { print $6 }' "/proc/$pid/maps"; done | sort -u >"$work/mapped"
    # The package database may still name a library by its path before /usr merged with /.
    sed 's|^/usr/|/|' "$work/mapped" | cat - "$work/mapped" | sort -u >"$work/mapped-paths"
    grep -Fx -f "$work/mapped-paths" /var/lib/dpkg/info/*.list |
        sed -E 's|^/var/lib/dpkg/info/([^:]+)(:[a-z0-9]+)?\.list:|\1 |' >"$work/owners"
    local missing
    missing=$(awk 'NR == FNR { needed[$1] = 1; next }
                   { path = $2; sub("^/usr/", "/", path)
                     if (path ~ "^/share/fonts/") next
                     if (needed[$1]) ok[path] = 1; else owners[path] = owners[path] " " $1 }
                   END { for (path in owners) if (!ok[path]) print path " (" substr(owners[path], 2) ")" }' \
        "$work/needed" "$work/owners")
    [ -z "$missing" ] || fail "loaded, but from packages nothing depends on: $missing"
}

# Waits for the application $1 writing to $2: running the installed program,
# the engine stand-in beside it started and ready. Then ends it as the
# session would, and waits until it and its engine have ended.
check_run_and_end() {
    local app=$1 log=$2 engine_pid
    wait_for "the started program" runs_program "$app"
    [ "$(readlink "/proc/$app/exe")" = "$program" ] || fail "not the installed program: $(readlink "/proc/$app/exe")"
    wait_for "the engine's status (log: $log)" engine_ready "$log"
    engine_pid=$(child_running "$app" "$engine") || fail "no engine started from $engine"
    grep -q "^changed library paths: $bundle/Contents/PlugIns$" "$log" || fail "plug-ins not from the bundle"
    # Log lines name the source files as they lie in the source tree.
    grep -Eq ': Debug: Run Toskal \(toskal-menu-desktop/app/main\.cpp:[0-9]+, int main\(int, char\*\*\)\)$' "$log" ||
        fail "the log does not name toskal-menu-desktop/app/main.cpp relative to the source tree"
    check_mapped_files_are_dependencies "$app" "$engine_pid"
    kill -TERM "$app"
    wait_for "the application to end" ended "$app"
    wait_for "the engine to end" ended "$engine_pid"
}

step "start from the menu entry"
exec_line=$(sed -n 's/^Exec=//p' "$desktop_entry" | head -n1 | sed 's/ %[fFuUick]//g')
(cd "$HOME" && exec sh -c "exec $exec_line") >"$work/menu-start.log" 2>&1 &
app_pid=$!
check_run_and_end "$app_pid" "$work/menu-start.log"
app_pid=""

step "the login item"
login_item=""
for item in "$XDG_CONFIG_HOME"/autostart/*.desktop; do
    [ -f "$item" ] && grep -qF "$program" "$item" && login_item=$item
done
[ -n "$login_item" ] || fail "no login item for $program in $XDG_CONFIG_HOME/autostart"
desktop-file-validate "$login_item" || fail "the login item does not validate"
# The menu entry is activated over the bus; the login item starts the program itself.
! grep -q '^DBusActivatable=true' "$login_item" || fail "the login item would be activated over the bus"

step "upgrade to $version+1"
mkdir "$work/upgrade"
for deb in "$app_deb" "$sim_deb"; do
    tree="$work/upgrade/$(basename "$deb" .deb)"
    dpkg-deb -R "$deb" "$tree"
    sed -i -e "s/^Version: .*/Version: $version+1/" -e "s/(= $version)/(= $version+1)/" "$tree/DEBIAN/control"
    dpkg-deb --root-owner-group -b "$tree" "$tree.deb" >/dev/null
done
apt_get install "$work"/upgrade/*.deb >"$work/apt-upgrade.log" || { cat "$work/apt-upgrade.log"; fail "upgrade"; }
[ "$(dpkg-query -W -f='${Version}' toskal)" = "$version+1" ] || fail "not upgraded"

step "start the login item after the upgrade"
(cd "$HOME" && exec dex -w "$login_item") >"$work/login-start.log" 2>&1 &
launcher_pid=$!
wait_for "the login item's program" child_running "$launcher_pid" "$program"
app_pid=$(child_running "$launcher_pid" "$program")
check_run_and_end "$app_pid" "$work/login-start.log"
app_pid=""
wait_for "the launcher to end" ended "$launcher_pid"
launcher_pid=""

step "activated over the session bus, driven by toskalctl"
bus_info=$(dbus-daemon --session --fork --print-address=1 --print-pid=1)
bus_pid=$(sed -n 2p <<<"$bus_info")
export DBUS_SESSION_BUS_ADDRESS=$(sed -n 1p <<<"$bus_info")
rc=0
toskalctl status 2>"$work/ctl.err" || rc=$?
[ $rc -eq 3 ] && grep -q "Toskal is not running" "$work/ctl.err" || fail "toskalctl status without Toskal: exit $rc"
# What GNOME and Plasma do for the menu entry: the bus starts the installed service.
(cd "$HOME" && gapplication launch $app_id) || fail "gapplication launch $app_id"
ctl_ready() { toskalctl status --json 2>/dev/null | grep -q '"ready":true'; }
wait_for "toskalctl status to report the engine ready" ctl_ready
toskalctl calibrate || fail "toskalctl calibrate"
toskalctl quit || fail "toskalctl quit"
kill "$bus_pid"
bus_pid=""
unset DBUS_SESSION_BUS_ADDRESS

step "apt-get remove"
apt_get remove toskal toskal-engine-sim >"$work/apt-remove.log" || { cat "$work/apt-remove.log"; fail "apt-get remove"; }
we_installed=""
for pkg in toskal toskal-engine-sim; do
    ! installed $pkg || fail "$pkg still installed"
done
# The packages' own files, apart from folders that other packages share.
left=()
while read -r path; do
    [ -e "$path" ] || [ -L "$path" ] || continue
    [ -d "$path" ] && [ ! -L "$path" ] && dpkg-query -S "$path" >/dev/null 2>&1 && continue
    left+=("$path")
done <"$work/package-files"
# And whatever the programs made that belongs to no package now.
scan_system >"$work/after"
cat /var/lib/dpkg/info/*.list | sort -u >"$work/owned"
mapfile -t made < <(comm -13 "$work/before" "$work/after" | comm -23 - "$work/owned")
left+=("${made[@]}")
[ ${#left[@]} -eq 0 ] || fail "left behind: ${left[*]}"

step "passed"

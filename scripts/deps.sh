# Sourced by run.sh, test.sh and bench.sh: installs what the build, the
# application and the tests need on a Debian machine, only when missing.

TOSKAL_PACKAGES=(
    cmake ninja-build g++ pkg-config ccache
    qtbase5-dev qtbase5-dev-tools qtbase5-private-dev qtdeclarative5-dev qtdeclarative5-dev-tools
    qml-module-qtquick2 qml-module-qtquick-window2 qml-module-qttest qml-module-qtqml-models2
    fonts-font-awesome fonts-urw-base35 locales
    xvfb xauth xdotool trayer x11-xserver-utils x11-utils libxcb1-dev
    libglib2.0-dev libglib2.0-bin
    desktop-file-utils dex
    imagemagick
    libkf5notifications-dev
    dbus-daemon libdbus-1-dev libsm-dev libice-dev
    qtwayland5 weston twm libwayland-dev wayland-protocols
    libarchive-dev
    qttools5-dev qttools5-dev-tools qttranslations5-l10n
    at-spi2-core python3-pyatspi
)

# The desktops' own programs that the suites run the application on (window
# managers, session manager, panel, notification service, a settings daemon
# that sends the font resolution as desktops do), and dbus-x11,
# which every desktop machine has: with it a program without a session bus
# starts one of its own, and the suites must not be reached by it. Without
# their recommendations: those are whole desktops.
TOSKAL_DESKTOP_PACKAGES=(
    mutter xfwm4 openbox xfce4-session xfce4-panel dunst dbus-x11
    xsettingsd
    # What turns the font settings of Plasma into the settings service's
    # resolution (Plasma itself recommends it).
    kde-config-gtk-style
    # Whole desktop sessions: GNOME Shell (on Wayland and X11, with the
    # AppIndicator extension) and Plasma on X11.
    gnome-shell gnome-session-bin gnome-shell-extension-appindicator gjs
    plasma-workspace kwin-x11 plasma-desktop
)

# Packages only the benchmarks need (bench.sh installs them), beyond those
# of the build and tests: the display servers the start-up is measured on
# (Xvfb, weston, and X.Org with its dummy video driver as a real X server
# that draws into memory), Mesa's OpenGL and EGL drivers their scenes are
# drawn with, and the profiler of the instruction counts.
TOSKAL_BENCH_PACKAGES=(
    xvfb weston qtwayland5 xserver-xorg-core xserver-xorg-video-dummy
    libgl1-mesa-dri libegl-mesa0 valgrind
)

toskal_install_deps() {
    local missing=()
    local pkg
    local desktop_missing=()
    for pkg in "${TOSKAL_PACKAGES[@]}" "$@"; do
        if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed"; then
            missing+=("$pkg")
        fi
    done
    for pkg in "${TOSKAL_DESKTOP_PACKAGES[@]}"; do
        if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed"; then
            desktop_missing+=("$pkg")
        fi
    done
    if [ ${#missing[@]} -gt 0 ] || [ ${#desktop_missing[@]} -gt 0 ]; then
        echo "Installing: ${missing[*]} ${desktop_missing[*]}"
        local sudo=""
        [ "$(id -u)" -ne 0 ] && sudo="sudo"
        $sudo apt-get update -qq
        if [ ${#missing[@]} -gt 0 ]; then
            DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}" >/dev/null
        fi
        if [ ${#desktop_missing[@]} -gt 0 ]; then
            DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends \
                "${desktop_missing[@]}" >/dev/null
        fi
    fi
    # The configuration reader is tested under a locale whose decimal
    # separator is a comma; the translations under German and French ones.
    local locale_name
    for locale_name in de_DE fr_FR; do
        if ! locale -a 2>/dev/null | grep -qi "^${locale_name}\.utf-\?8$"; then
            local sudo=""
            [ "$(id -u)" -ne 0 ] && sudo="sudo"
            $sudo sed -i "s/^# *\(${locale_name}.UTF-8 UTF-8\)/\1/" /etc/locale.gen
            grep -q "^${locale_name}.UTF-8 UTF-8" /etc/locale.gen ||
                echo "${locale_name}.UTF-8 UTF-8" | $sudo tee -a /etc/locale.gen >/dev/null
            $sudo locale-gen >/dev/null
        fi
    done
}

# The compiler cache for a build folder's configuration, where there is one:
# a build of files already compiled with the same flags takes them from the
# cache. Where it lies and how it is shared is ccache's own configuration
# (CCACHE_DIR and the others; .ci/run sets them for CI); CCACHE_DISABLE=1
# makes every compile a real one.
toskal_compiler_launcher() {
    local launcher=""
    command -v ccache >/dev/null && launcher=ccache
    echo "-DCMAKE_C_COMPILER_LAUNCHER=$launcher" "-DCMAKE_CXX_COMPILER_LAUNCHER=$launcher"
}

# CTest's parallelism: most suites spend their time waiting for the
# processes they drive (the application, the engine stand-in, display
# servers, desktops), so more of them run at once than there are processors;
# an end-to-end suite counts as two (tests/CMakeLists.txt). TOSKAL_TEST_JOBS
# sets it.
toskal_test_jobs() {
    echo "${TOSKAL_TEST_JOBS:-$(($(nproc) * 3))}"
}

toskal_build() {
    local dir="$1"
    shift
    # shellcheck disable=SC2046
    cmake -S . -B "$dir" -G Ninja $(toskal_compiler_launcher) "$@" >/dev/null
    # The suites include a precompiled header, which the cache takes only
    # when told to (no source uses __DATE__ or __TIME__).
    CCACHE_SLOPPINESS="${CCACHE_SLOPPINESS:+$CCACHE_SLOPPINESS,}pch_defines,time_macros" \
        cmake --build "$dir" -j"$(nproc)"
}

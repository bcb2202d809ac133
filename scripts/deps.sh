# Sourced by run.sh, test.sh and bench.sh: installs what the build, the
# application and the tests need on a Debian machine, only when missing.

TOSKAL_PACKAGES=(
    cmake ninja-build g++ pkg-config
    qtbase5-dev qtbase5-dev-tools qtbase5-private-dev qtdeclarative5-dev qtdeclarative5-dev-tools
    qml-module-qtquick2 qml-module-qtquick-window2 qml-module-qttest qml-module-qtqml-models2
    fonts-font-awesome fonts-urw-base35 locales
    xvfb xauth xdotool trayer x11-xserver-utils x11-utils libxcb1-dev
    libglib2.0-dev libglib2.0-bin
    desktop-file-utils dex
    imagemagick
    libkf5notifications-dev
    dbus-daemon libsm-dev libice-dev
    qtwayland5 weston twm
    libarchive-dev
    at-spi2-core python3-pyatspi
)

toskal_install_deps() {
    local missing=()
    local pkg
    for pkg in "${TOSKAL_PACKAGES[@]}" "$@"; do
        if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed"; then
            missing+=("$pkg")
        fi
    done
    if [ ${#missing[@]} -gt 0 ]; then
        echo "Installing: ${missing[*]}"
        local sudo=""
        [ "$(id -u)" -ne 0 ] && sudo="sudo"
        $sudo apt-get update -qq
        DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}" >/dev/null
    fi
    # The configuration reader is tested under a locale whose decimal
    # separator is a comma.
    if ! locale -a 2>/dev/null | grep -qi '^de_DE\.utf-\?8$'; then
        local sudo=""
        [ "$(id -u)" -ne 0 ] && sudo="sudo"
        $sudo sed -i 's/^# *\(de_DE.UTF-8 UTF-8\)/\1/' /etc/locale.gen
        grep -q '^de_DE.UTF-8 UTF-8' /etc/locale.gen || echo 'de_DE.UTF-8 UTF-8' | $sudo tee -a /etc/locale.gen >/dev/null
        $sudo locale-gen >/dev/null
    fi
}

toskal_build() {
    local dir="$1"
    shift
    cmake -S . -B "$dir" -G Ninja "$@" >/dev/null
    cmake --build "$dir" -j"$(nproc)"
}

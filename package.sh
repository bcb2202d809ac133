#!/usr/bin/env bash
# Installs what is missing, builds Release into build-package/ and makes the
# Debian packages toskal and toskal-engine-sim. The paths of the packages it
# made are its last output, one per line.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/deps.sh

# dpkg-shlibdeps computes the library dependencies, file tells it the programs.
toskal_install_deps dpkg-dev file

# Debian's own compiler and linker flags: hardening, and file names in the
# programs that do not depend on where the source lay.
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
eval "$(dpkg-buildflags --export=sh)"
export CXXFLAGS="$CXXFLAGS $CPPFLAGS"
# A compiler cache speeds it up where there is one; it is not needed.
if command -v ccache >/dev/null; then
    export CMAKE_CXX_COMPILER_LAUNCHER=ccache
else
    unset CMAKE_CXX_COMPILER_LAUNCHER
fi

toskal_build build-package -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr -DTOSKAL_BUILD_TESTS=OFF
rm -f build-package/*.deb
(cd build-package && cpack -G DEB) >&2
realpath build-package/*.deb

#!/usr/bin/env bash
# Installs what is missing, builds Release into build-package/ and makes the
# Debian packages toskal and toskal-engine-sim. The paths of the packages it
# made are its last output, one per line.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/deps.sh

# dpkg-shlibdeps computes the library dependencies, file tells it the programs.
toskal_install_deps dpkg-dev file

# Every time stamp that ends up in the packages is the commit's (the resource
# bundle's entries, the members of the package archives), so that two builds
# of one commit give the same bytes. Outside a git checkout, the release date.
if [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
    SOURCE_DATE_EPOCH=$(git -C . log -1 --format=%ct 2>/dev/null || true)
    if [ -z "$SOURCE_DATE_EPOCH" ]; then
        release_date=$(sed -n 's/^set(TOSKAL_RELEASE_DATE \([0-9-]*\))$/\1/p' CMakeLists.txt)
        SOURCE_DATE_EPOCH=$(date -u -d "$release_date" +%s)
    fi
fi
export SOURCE_DATE_EPOCH

# Debian's own compiler and linker flags: hardening, and file names in the
# programs that do not depend on where the source lay.
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
eval "$(dpkg-buildflags --export=sh)"
export CXXFLAGS="$CXXFLAGS $CPPFLAGS"
# The packages' programs are the bytes an uncached build gives them: a
# compiler cache that hands the compiler file names relative to the build
# folder (its base_dir) changes their debug information, and so their build
# IDs. With the cache's base_dir off, its objects are those of the compiler.
export CCACHE_BASEDIR=
toskal_build build-package -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr -DTOSKAL_BUILD_TESTS=OFF
rm -f build-package/*.deb
(cd build-package && cpack -G DEB) >&2
realpath build-package/*.deb

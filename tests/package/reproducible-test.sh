#!/usr/bin/env bash
# Anyone can rebuild the packages bit for bit: the packages of this tree,
# made by ./package.sh in its own folder, and those made from a copy of the
# tree in another folder (another name, another depth) must be the same
# bytes. Where they differ, diffoscope shows what differs.
#
# Usage: tests/package/reproducible-test.sh
# The build in this tree is reused where it exists (CI made it for the
# install test just before), so the check costs one Release build.
set -euo pipefail
source_root="$(cd "$(dirname "$0")/../.." && pwd)"
cd "$source_root"
source scripts/deps.sh
toskal_install_deps git

started=$(date +%s)
step() { echo "== $* ($(($(date +%s) - started)) s)"; }

# Both builds take their time stamps from the same commit; the copy has no
# history of its own.
SOURCE_DATE_EPOCH=${SOURCE_DATE_EPOCH:-$(git log -1 --format=%ct)}
export SOURCE_DATE_EPOCH

copy_root=$(mktemp -d /var/tmp/toskal-rebuild.XXXXXX)
trap 'rm -rf "$copy_root"' EXIT
copy="$copy_root/elsewhere/toskal-source"
mkdir -p "$copy"

step "build in $source_root"
mapfile -t first < <(./package.sh | grep '^/.*\.deb$')
[ ${#first[@]} -eq 2 ] || { echo "FAIL: expected two packages, got: ${first[*]}"; exit 1; }

step "copy of the tree's files to $copy"
# What git would check out, as it is now in the tree (changes not yet
# committed included); no build folder, nothing ignored. The files get the
# time of the copy, as a checkout gives them its own: no file time may reach
# the packages.
git ls-files -z --cached --others --exclude-standard |
    tar --null -T - -cf - | tar -xmf - -C "$copy"

step "build in $copy"
# Every file compiled anew: a compiler cache would hand this build what the
# first one compiled, and the check would compare a build with itself.
mapfile -t second < <(CCACHE_DISABLE=1 "$copy/package.sh" | grep '^/.*\.deb$')
[ ${#second[@]} -eq 2 ] || { echo "FAIL: expected two packages, got: ${second[*]}"; exit 1; }

step "comparison"
different=()
for deb in "${first[@]}"; do
    other="$copy/build-package/$(basename "$deb")"
    [ -f "$other" ] || { echo "FAIL: the second build made no $(basename "$deb")"; exit 1; }
    if cmp -s "$deb" "$other"; then
        echo "same bytes: $(basename "$deb") ($(sha256sum < "$deb" | cut -c1-16))"
    else
        different+=("$deb")
    fi
done

if [ ${#different[@]} -gt 0 ]; then
    # Its recommended tools would bring hundreds of packages; the archives,
    # programs and texts of these packages need none of them.
    if ! command -v diffoscope >/dev/null; then
        sudo=""
        [ "$(id -u)" -ne 0 ] && sudo="sudo"
        DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends \
            diffoscope binutils xz-utils >/dev/null
    fi
    for deb in "${different[@]}"; do
        echo "FAIL: $(basename "$deb") differs between the two builds:"
        diffoscope --no-progress --text - "$deb" "$copy/build-package/$(basename "$deb")" || true
    done
    exit 1
fi
step "PASS: both builds gave the same packages"

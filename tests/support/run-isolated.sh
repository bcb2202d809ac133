#!/bin/sh
# Runs one test program with a private HOME, runtime folder and temporary
# folder, so no test ever touches the real user's files and tests that use
# shared memory or semaphores do not see each other.
root=$(mktemp -d "${TMPDIR:-/tmp}/toskal-test.XXXXXX") || exit 1
mkdir -p "$root/home/Documents" "$root/run" "$root/tmp"
chmod 700 "$root/run"
HOME="$root/home"
XDG_CONFIG_HOME="$root/home/.config"
XDG_DATA_HOME="$root/home/.local/share"
XDG_CACHE_HOME="$root/home/.cache"
XDG_RUNTIME_DIR="$root/run"
TMPDIR="$root/tmp"
export HOME XDG_CONFIG_HOME XDG_DATA_HOME XDG_CACHE_HOME XDG_RUNTIME_DIR TMPDIR
"$@"
rc=$?
rm -rf "$root"
exit $rc

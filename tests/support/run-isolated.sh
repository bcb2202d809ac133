#!/bin/sh
# Runs one test program with a private HOME, runtime folder and temporary
# folder, so no test ever touches the real user's files and tests that use
# shared memory or semaphores do not see each other.

# Where the system allows it (as root), the suite runs in a System V IPC
# namespace of its own: the toolkit names its shared memory and semaphores by
# keys made of 16 bits of a key file's inode, so another suite running at
# the same time, or any program on the machine, can hold the key this suite's
# marker or lock gets ("the marker ... cannot be made: already exists"). The
# namespace ends with the suite and takes with it whatever was left in it.
if [ -z "${TOSKAL_TEST_OWN_IPC:-}" ] && [ "$(id -u)" -eq 0 ] && unshare --ipc true 2>/dev/null; then
    TOSKAL_TEST_OWN_IPC=1 exec unshare --ipc sh "$0" "$@"
fi
unset TOSKAL_TEST_OWN_IPC

root=$(mktemp -d "${TMPDIR:-/tmp}/toskal-test.XXXXXX") || exit 1
mkdir -p "$root/home/Documents" "$root/run" "$root/tmp"
chmod 700 "$root/run"
HOME="$root/home"
XDG_CONFIG_HOME="$root/home/.config"
XDG_DATA_HOME="$root/home/.local/share"
XDG_CACHE_HOME="$root/home/.cache"
XDG_STATE_HOME="$root/home/.local/state"
XDG_RUNTIME_DIR="$root/run"
TMPDIR="$root/tmp"
export HOME XDG_CONFIG_HOME XDG_DATA_HOME XDG_CACHE_HOME XDG_STATE_HOME XDG_RUNTIME_DIR TMPDIR
# The suites read the application's texts in English, whatever the language
# of the machine's user; a suite about another language sets it itself.
LANGUAGE=en
export LANGUAGE
"$@"
rc=$?

# The toolkit's shared memory and system semaphores are System V objects whose
# keys come from the inode of a key file in TMPDIR (the family's instance
# marker and its semaphore among them). A process killed by a test leaves
# its object behind; once the folder is gone, a later key file that reuses
# the inode would find that orphan. Remove what belongs to this test's files.
for keyfile in "$TMPDIR"/qipc_*; do
    [ -e "$keyfile" ] || continue
    set -- $(stat -c '%i %d' "$keyfile")
    key=$(( (0x51 << 24) | (($2 & 0xff) << 16) | ($1 & 0xffff) ))
    ipcrm -M "$key" 2>/dev/null
    ipcrm -S "$key" 2>/dev/null
done
rm -rf "$root"
exit $rc

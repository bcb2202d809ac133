#!/usr/bin/env bash
# Brings the translation files up to date with the texts in the code: new
# texts are added (marked unfinished, for the translator), texts no longer in
# the code are dropped. Run it after texts were added or changed, translate
# what it marks unfinished (Qt Linguist: `linguist translations/*.ts`, or any
# editor), and commit the .ts files; the suite fails until every text is
# translated.
#
# Usage: scripts/update-translations.sh [FOLDER]
# FOLDER holds the .ts files to update (default: translations/); the suite
# runs it on copies to see whether the code has texts the files lack.
set -euo pipefail
source_root="$(cd "$(dirname "$0")/.." && pwd)"
folder="$(cd "${1:-$source_root/translations}" && pwd)"

lupdate="${LUPDATE:-}"
if [ -z "$lupdate" ]; then
    if [ -x /usr/lib/qt5/bin/lupdate ]; then
        lupdate=/usr/lib/qt5/bin/lupdate
    elif command -v lupdate >/dev/null; then
        lupdate=lupdate
    else
        echo "lupdate not found: install qttools5-dev-tools" >&2
        exit 1
    fi
fi

shopt -s nullglob
ts_files=("$folder"/toskal_*.ts)
[ ${#ts_files[@]} -gt 0 ] || { echo "no toskal_*.ts in $folder" >&2; exit 1; }

# Every text a person reads lives in the application and the shared code
# (C++ and the scene); the places of the texts are left out of the files, so
# that moving code does not change them.
cd "$source_root"
"$lupdate" -silent -no-obsolete -locations none -extensions cpp,h,qml,js \
    toskal-menu-desktop toskal-utils -ts "${ts_files[@]}"

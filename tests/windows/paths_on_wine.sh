#!/usr/bin/env bash
# kelmora-cli.exe on the program directories of a care home's network: a share given as
# \\server\share\... and as \\?\UNC\server\share\... (a share set up in the Wine prefix), and a
# program directory past 260 characters. Every command works on each, and the paths in its
# messages use the backslash only.
#
#   paths_on_wine.sh WINDOWS_EXE WINE LINUX_CLI
set -euo pipefail
exe=$1
wine=$2
linux=$3
export WINEDEBUG=-all
prefix=${WINEPREFIX:-$HOME/.wine}
work=$(mktemp -d)
share="kelmora-$$"
trap 'rm -rf "$work" "$prefix/dosdevices/unc/server/$share"' EXIT
fail() {
    echo "FEHLER: $*" >&2
    exit 1
}
# Wine maps \\server\share to dosdevices/unc/server/share.
mkdir -p "$prefix/dosdevices/unc/server"
ln -sfn "$work/netz" "$prefix/dosdevices/unc/server/$share"
mkdir -p "$work/netz"
long="$work/lang"
for n in 01 02 03 04 05 06 07 08 09; do long="$long/Verzeichnis-mit-langem-Namen-$n"; done
long="$long/KMV"
winlong="Z:$(printf '%s' "$long" | tr / '\\')"
[ ${#winlong} -gt 260 ] || fail "Pfad nur ${#winlong} Zeichen lang"

run() {
    local code=0
    "$wine" "$exe" "$@" >"$work/out" 2>&1 || code=$?
    tr -d '\r' <"$work/out" >"$work/text"
    return $code
}
for dir in "\\\\server\\$share\\KMV" "\\\\?\\UNC\\server\\$share\\KMV" "$winlong"; do
    case "$dir" in
        *"$share"*) unix="$work/netz/KMV" ;;
        *) unix="$long" ;;
    esac
    rm -rf "$unix"
    mkdir -p "$(dirname "$unix")"
    "$linux" demo "$unix" >/dev/null 2>&1 || fail "demo in $unix"
    for command in "check $dir\\9999" \
        "care --program-dir $dir --client 9999 --list" \
        "care --program-dir $dir --client 9999 --preview" \
        "care --program-dir $dir --client all" \
        "billing --program-dir $dir --client 9999" \
        "report --program-dir $dir --client 9999 compressed --text" \
        "restore --program-dir $dir --client 9999 --list" \
        "restore --program-dir $dir --client 9999"; do
        # The words split at blanks; the paths hold none.
        # shellcheck disable=SC2086
        run $command || fail "$command: Exitcode $?: $(cat "$work/text")"
        [ -s "$work/text" ] || fail "$command: keine Ausgabe"
        ! grep -E '(Z:|\\\\)[^ ]*/' "$work/text" >/dev/null ||
            fail "$command: Pfad mit \"/\": $(grep -E '(Z:|\\\\)[^ ]*/' "$work/text" | head -1)"
    done
done
echo "kelmora-cli.exe unter Wine: Freigabe, \\\\?\\UNC und Pfade über 260 Zeichen"

#!/usr/bin/env bash
# Builds kelmora-cli.exe for 64-bit Windows (preset `windows`, statically linked) and packs
# build/release/kelmora-cli-windows-x64.zip: the exe, LIESMICH.txt (a short German guide for
# IT staff) and the licence texts of what is linked into the exe, as Debian ships them with
# the cross compiler, plus the licence of the font whose widths the reports use.
#
#   scripts/release-windows.sh [OUTPUT_DIR]
set -euo pipefail
# A relative OUTPUT_DIR is taken from where the script is called.
out=$(realpath -m "${1:-$(dirname "$0")/../build/release}")
cd "$(dirname "$0")/.."
cmake --preset windows >/dev/null
cmake --build --preset windows --target kelmora-cli
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
pack="$stage/kelmora-cli"
mkdir -p "$pack/LIZENZEN"
# Without its debugging symbols: a third of the size, the same program.
x86_64-w64-mingw32-strip -o "$pack/kelmora-cli.exe" build/windows/src/kelmora-cli.exe
# Windows editors expect CR LF.
sed 's/$/\r/' packaging/windows/LIESMICH.txt >"$pack/LIESMICH.txt"
licence() {
    local from=$1 to=$2
    [ -f "$from" ] || { echo "Lizenztext fehlt: $from" >&2; exit 1; }
    sed 's/$/\r/' "$from" >"$pack/LIZENZEN/$to"
}
licence /usr/share/doc/gcc-mingw-w64-base/copyright GCC-Laufzeit.txt
licence /usr/share/doc/mingw-w64-x86-64-dev/copyright MinGW-w64.txt
licence /usr/share/doc/fonts-liberation2/copyright Liberation-Sans.txt
mkdir -p "$out"
rm -f "$out/kelmora-cli-windows-x64.zip"
(cd "$stage" && zip -qr -X "$out/kelmora-cli-windows-x64.zip" kelmora-cli)
echo "$out/kelmora-cli-windows-x64.zip"

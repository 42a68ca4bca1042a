#!/usr/bin/env bash
# Builds the Windows programs (statically linked, 64 bit) and packs
# build/release/kelmora-windows-x64.zip: in a folder Kelmora the wizard kelmora.exe (against
# the static Qt of scripts/build-qt-windows.sh), the command line kelmora-cli.exe, LIESMICH.txt
# (the German guide, UTF-16 with byte order mark and CR LF, so that Notepad and "type" both
# read its umlauts) and the licence texts of what is linked into the programs, as Debian ships
# them, plus the licence of the report font.
#
#   scripts/release-windows.sh [OUTPUT_DIR]
set -euo pipefail
# A relative OUTPUT_DIR is taken from where the script is called.
out=$(realpath -m "${1:-$(dirname "$0")/../build/release}")
cd "$(dirname "$0")/.."
cmake --preset windows >/dev/null
cmake --build --preset windows --target kelmora-cli
export KELMORA_QT_WINDOWS_SDK="${KELMORA_QT_WINDOWS_SDK:-$(scripts/build-qt-windows.sh | tail -1)}"
cmake --preset windows-gui >/dev/null
cmake --build --preset windows-gui --target kelmora
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
pack="$stage/Kelmora"
mkdir -p "$pack/LIZENZEN"
# Without their debugging symbols: the same programs, a fraction of the size.
x86_64-w64-mingw32-strip -o "$pack/kelmora-cli.exe" build/windows/src/kelmora-cli.exe
x86_64-w64-mingw32-strip -o "$pack/kelmora.exe" build/windows-gui/src/kelmora.exe
# UTF-16LE with a byte order mark and CR LF: Notepad and cmd's "type" both show the umlauts.
{
    printf '\xff\xfe'
    sed 's/$/\r/' packaging/windows/LIESMICH.txt | iconv -f UTF-8 -t UTF-16LE
} >"$pack/LIESMICH.txt"
licence() {
    local from=$1 to=$2
    [ -f "$from" ] || { echo "Lizenztext fehlt: $from" >&2; exit 1; }
    sed 's/$/\r/' "$from" >"$pack/LIZENZEN/$to"
}
licence /usr/share/doc/gcc-mingw-w64-base/copyright GCC-Laufzeit.txt
licence /usr/share/doc/mingw-w64-x86-64-dev/copyright MinGW-w64.txt
licence /usr/share/doc/libqt6core6/copyright Qt6.txt
licence /usr/share/doc/fonts-liberation2/copyright Liberation-Sans.txt
mkdir -p "$out"
rm -f "$out/kelmora-windows-x64.zip"
(cd "$stage" && zip -qr -X "$out/kelmora-windows-x64.zip" Kelmora)
echo "$out/kelmora-windows-x64.zip"

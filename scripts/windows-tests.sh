#!/usr/bin/env bash
# Cross-builds everything for 64-bit Windows (MinGW-w64) and runs the tests under Wine: the
# engine, the data layer, both conversions, the demo suite, the all-or-nothing runs and the
# command line, with the real sample tables (kelmora-cli.exe converts a demo suite it wrote
# itself, byte for byte as the Linux build does); the wizard kelmora.exe against a static Qt,
# with its widget tests and a self-test in a virtual display; the release zip with both.
set -euo pipefail
cd "$(dirname "$0")/.."
export WINEDEBUG=-all
export WINEPREFIX="${WINEPREFIX:-$PWD/build/wineprefix}"
# The Linux kelmora-cli, where ./test has built it, to compare the two builds' tables with.
host_cli=""
[ -x build/ci/src/kelmora-cli ] && host_cli="$PWD/build/ci/src/kelmora-cli"
cmake --preset windows -DKELMORA_HOST_CLI="$host_cli" >/dev/null
cmake --build --preset windows
# A fresh Wine prefix is made once, before any test starts: two tests starting Wine at the same
# time on a new prefix race each other.
wine=$(sed -n 's/^KELMORA_WINE:FILEPATH=//p' build/windows/CMakeCache.txt)
"$wine" wineboot --init >/dev/null 2>&1 || true
"$(dirname "$wine")/wineserver" -w 2>/dev/null || true
ctest --preset windows -j2
# The wizard: Qt for Windows (unpacked from ../shared/qt-windows or built once into the cache),
# kelmora.exe and the widget tests against it, run under Wine on the offscreen platform as on
# Linux, on the three office screens too; then kelmora.exe itself with the Windows platform
# plugin in a virtual display (its self-test: page 1 to 2, the compressed overview as PDF).
sdk=$(scripts/build-qt-windows.sh | tail -1)
export KELMORA_QT_WINDOWS_SDK="$sdk"
cmake --preset windows-gui >/dev/null
cmake --build --preset windows-gui --target kelmora gui_tests gui_screen_tests
(
    cd build/windows-gui/tests
    "$wine" gui_tests.exe
    for screen in 1366x728@96 1366x728@120 1600x960@160; do
        "$wine" gui_screen_tests.exe --screen="$screen"
    done
)
if [ -n "$host_cli" ]; then
    tests/windows/wizard_on_wine.sh build/windows-gui/src/kelmora.exe "$wine" "$host_cli"
else
    echo "kelmora.exe-Selbsttest übersprungen: erst ./test baut den Linux-kelmora-cli" >&2
fi
# The release zip: built, and its exe runs from where it was unpacked.
zip=$(scripts/release-windows.sh build/release | tail -1)
unpacked=$(mktemp -d)
trap 'rm -rf "$unpacked"' EXIT
unzip -q "$zip" -d "$unpacked"
for f in kelmora.exe kelmora-cli.exe LIESMICH.txt LIZENZEN/GCC-Laufzeit.txt LIZENZEN/MinGW-w64.txt \
         LIZENZEN/Qt6.txt LIZENZEN/Liberation-Sans.txt; do
    [ -s "$unpacked/Kelmora/$f" ] || { echo "Im Paket fehlt $f" >&2; exit 1; }
done
code=0
"$wine" "$unpacked/Kelmora/kelmora-cli.exe" >/dev/null 2>"$unpacked/usage" || code=$?
if [ "$code" -ne 2 ]; then
    echo "kelmora-cli.exe ohne Argumente endet mit Exitcode $code statt 2" >&2
    exit 1
fi
grep -q "Aufruf: kelmora-cli" "$unpacked/usage" || { echo "keine Aufrufhilfe" >&2; exit 1; }
# Outputs are read whole before they are searched: "grep -q" would stop reading at the first
# match and, with pipefail, fail the pipeline whose writer it cut off.
help=$("$wine" "$unpacked/Kelmora/kelmora.exe" --help 2>/dev/null || true)
grep -q "Aufruf: kelmora " <<<"$help" || { echo "kelmora.exe --help ohne Aufrufhilfe" >&2; exit 1; }
# LIESMICH.txt as Notepad and "type" read it: UTF-16 with a byte order mark.
[ "$(head -c 2 "$unpacked/Kelmora/LIESMICH.txt" | od -An -tx1 | tr -d ' ')" = fffe ] ||
    { echo "LIESMICH.txt ohne Byte-Order-Mark" >&2; exit 1; }
readme=$(iconv -f UTF-16 -t UTF-8 "$unpacked/Kelmora/LIESMICH.txt") ||
    { echo "LIESMICH.txt nicht lesbar" >&2; exit 1; }
grep -q "Der Assistent (kelmora.exe)" <<<"$readme" || { echo "LIESMICH.txt nicht lesbar" >&2; exit 1; }
echo "Paket in Ordnung: $zip"

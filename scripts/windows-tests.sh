#!/usr/bin/env bash
# Cross-builds the Qt-free libraries and their tests for 64-bit Windows (MinGW-w64) and runs
# the tests under Wine: the engine, the data layer, both conversions, the demo suite, the
# all-or-nothing runs and the command line, with the real sample tables; kelmora-cli.exe
# converts a demo suite it wrote itself, byte for byte as the Linux build does.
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

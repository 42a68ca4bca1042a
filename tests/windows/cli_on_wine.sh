#!/usr/bin/env bash
# kelmora-cli.exe as IT staff run it on Windows, here under Wine: it writes a demo suite into a
# program directory whose name holds a blank and umlauts, converts both clients (care, then
# billing), finds every table sound, prints a report as text, refuses a PDF (no Qt in this
# build) and takes the program directory as a drive path with backslashes. Given the Linux
# kelmora-cli as well, it does the same there with the clock fixed and requires every table
# file of both suites to be byte-identical.
#
#   cli_on_wine.sh WINDOWS_EXE WINE [LINUX_CLI]
set -euo pipefail
exe=$1
wine=$2
linux=${3:-}
export WINEDEBUG=-all
# The tables keep the time of their writes; both builds write at the same fixed moment.
export KELMORA_FIXED_TIME=1483264800
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() {
    echo "FEHLER: $*" >&2
    exit 1
}
# The Windows console writes CRLF line ends; the checks below read lines.
win() {
    local code=0
    "$wine" "$exe" "$@" >"$work/raw.out" 2>"$work/raw.err" || code=$?
    tr -d '\r' <"$work/raw.out"
    tr -d '\r' <"$work/raw.err" >&2
    return $code
}

# Writes the demo into $2 with the CLI $1 ("win" or the Linux path) and converts it.
convert() {
    local cli=$1 prog=$2
    "$cli" demo "$prog" --residents 80 --clients 9999,0001 >"$work/out" 2>&1 ||
        fail "demo: $(cat "$work/out")"
    for client in 9999 0001; do
        "$cli" care --program-dir "$prog" --client "$client" >"$work/out" 2>&1 ||
            fail "care $client: $(cat "$work/out")"
        grep -q "Information: Umstellung erfolgreich beendet." "$work/out" ||
            fail "care $client meldet keinen Erfolg: $(cat "$work/out")"
        "$cli" billing --program-dir "$prog" --client "$client" >"$work/out" 2>&1 ||
            fail "billing $client: $(cat "$work/out")"
        grep -q "Information: Umstellung erfolgreich beendet." "$work/out" ||
            fail "billing $client meldet keinen Erfolg: $(cat "$work/out")"
    done
}

prog="$work/windows/Pflegeheim Süd"
convert win "$prog"
[ -d "$prog/Kelmora-Sicherung/9999" ] || fail "keine Sicherung unter $prog/Kelmora-Sicherung"

for client in 9999 0001; do
    win check "$prog/$client" >"$work/check" 2>&1 || fail "check $client: $(cat "$work/check")"
    [ "$(grep -c ': OK$' "$work/check")" -eq 16 ] || fail "check $client: $(cat "$work/check")"
done

win report protocol --program-dir "$prog" --text >"$work/report" || fail "report --text"
grep -q "Umstellung Pflegestufen in Pflegegrade gestartet." "$work/report" ||
    fail "report --text ohne den Lauf: $(head -5 "$work/report")"

set +e
win report station --program-dir "$prog" --pdf "$work/station.pdf" 2>"$work/err"
code=$?
set -e
[ "$code" -eq 2 ] || fail "--pdf endet mit $code statt 2"
grep -q "PDF-Dateien schreibt nur die Programmversion mit Qt" "$work/err" ||
    fail "--pdf ohne Hinweis: $(cat "$work/err")"
[ ! -e "$work/station.pdf" ] || fail "--pdf hat eine Datei geschrieben"

# A write-protected table (Wine shows a file without write permission as read-only): the
# run is refused before it writes; a restore puts the files back and leaves it protected.
chmod a-w "$prog/9999/GP_PSTUFEN.DB"
set +e
win care --program-dir "$prog" --client 9999 >"$work/out" 2>&1
code=$?
set -e
[ "$code" -eq 1 ] || fail "care auf schreibgeschützter Tabelle endet mit $code statt 1"
grep -q "schreibgeschützt: GP_PSTUFEN.DB" "$work/out" || fail "kein Hinweis: $(cat "$work/out")"
win restore --program-dir "$prog" --client 9999 >"$work/out" 2>&1 || fail "restore: $(cat "$work/out")"
# The owner's write bit (root may write anyway, so not "test -w").
[ "$(stat -c %A "$prog/9999/GP_PSTUFEN.DB" | cut -c3)" = - ] ||
    fail "restore hat den Schreibschutz entfernt: $(stat -c %A "$prog/9999/GP_PSTUFEN.DB")"
chmod u+w "$prog/9999/GP_PSTUFEN.DB"
win restore --program-dir "$prog" --client 9999 >"$work/out" 2>&1 ||
    fail "restore zurück: $(cat "$work/out")"

# Written to a console (Wine makes a terminal the program's console): the umlauts arrive
# whole, through the console's wide-character interface.
if command -v script >/dev/null; then
    LANG=C.UTF-8 script -qec "'$wine' '$exe' --help" /dev/null >"$work/console" 2>&1 || true
    grep -aq "Präfix der kopierten Leistungsarten" "$work/console" ||
        fail "Umlaute in der Konsole: $(grep -a Pr "$work/console" | head -2)"
fi

# The program directory as Windows users type it: drive letter and backslashes.
drive_path="Z:${prog//\//\\}"
win care --program-dir "$drive_path" --client 0001 --list >"$work/list" 2>&1 ||
    fail "care --list mit $drive_path: $(cat "$work/list")"
head -1 "$work/list" | grep -q "^INTBNR" || fail "care --list: $(head -3 "$work/list")"

if [ -n "$linux" ]; then
    convert "$linux" "$work/linux/Pflegeheim Süd"
    compared=0
    for client in 9999 0001; do
        while IFS= read -r -d '' file; do
            name=$(basename "$file")
            cmp -s "$file" "$work/linux/Pflegeheim Süd/$client/$name" ||
                fail "$client/$name: Windows und Linux schreiben verschiedene Bytes"
            compared=$((compared + 1))
        done < <(find "$prog/$client" -maxdepth 1 -type f ! -name Kelmora.lock -print0)
        # Windows locks the client with the file Kelmora.lock, Linux the directory itself.
        [ "$(ls "$prog/$client" | grep -vcx Kelmora.lock)" -eq "$(ls "$work/linux/Pflegeheim Süd/$client" | wc -l)" ] ||
            fail "$client: Windows und Linux schreiben verschiedene Dateien"
    done
    echo "$compared Tabellendateien gleich unter Windows und Linux"
    # The same output bytes: redirected, no text-mode translation (a memo's line breaks as
    # stored, "\n" as "\n").
    for table in "9999/GP_BTRStamm.DB" "9999/ABR_BERFORMEL.DB"; do
        "$wine" "$exe" dump "$prog/$table" >"$work/dump.win" 2>/dev/null || fail "dump $table (Windows)"
        "$linux" dump "$prog/$table" >"$work/dump.linux" 2>/dev/null || fail "dump $table (Linux)"
        cmp -s "$work/dump.win" "$work/dump.linux" ||
            fail "dump $table: Windows schreibt andere Bytes als Linux"
    done
fi
echo "kelmora-cli.exe: Demo, Umstellungen, Prüfung und Bericht unter Wine in Ordnung"

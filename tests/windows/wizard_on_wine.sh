#!/usr/bin/env bash
# kelmora.exe as the care home starts it, here under Wine in a virtual X display with the
# Windows platform plugin: on a demo suite in a program directory whose name holds a blank and
# umlauts, its self-test opens client 9999, goes from page 1 to page 2 and writes the
# compressed overview as a PDF through the print menu's report code; the PDF's text must be
# the overview's. With SHOTS=DIR the pages are grabbed as docs' screenshots.
#
#   wizard_on_wine.sh KELMORA_EXE WINE LINUX_CLI
set -euo pipefail
exe=$1
wine=$2
cli=$3
export WINEDEBUG=-all
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() {
    echo "FEHLER: $*" >&2
    exit 1
}
prog="$work/Pflegeheim Süd"
"$cli" demo "$prog" >"$work/out" 2>&1 || fail "demo: $(cat "$work/out")"
cp "$exe" "$prog/kelmora.exe"
tables() { (cd "$prog/9999" && find . -type f ! -name Kelmora.lock -exec sha256sum {} + | sort | sha256sum); }
before=$(tables)
pdf='Z:'$(printf '%s' "$work/Übersicht.pdf" | tr / '\\')
code=0
KELMORA_SELBSTTEST_BILDER=${SHOTS:+Z:$(printf '%s' "$SHOTS" | tr / '\\')} \
    timeout 300 xvfb-run -a -s "-screen 0 1366x768x24" \
    "$wine" "$prog/kelmora.exe" --selbsttest "$pdf" >"$work/out" 2>&1 || code=$?
[ "$code" -eq 0 ] || fail "Selbsttest endet mit $code: $(cat "$work/out")"
grep -q "Selbsttest bestanden" "$work/out" || fail "keine Meldung: $(cat "$work/out")"
[ -s "$work/Übersicht.pdf" ] || fail "kein PDF"
text=$(pdftotext "$work/Übersicht.pdf" -)
for expected in "Übersicht Pflegestufen und Pflegegrade (komprimiert)" "9999" "01.01.2017"; do
    grep -qF "$expected" <<<"$text" || fail "im PDF fehlt \"$expected\""
done
# The report font the wizard carries is the one in the PDF.
fonts=$(pdffonts "$work/Übersicht.pdf")  # read whole: "grep -q" would cut the writer off
grep -q "LiberationSans" <<<"$fonts" || fail "PDF ohne Liberation Sans"
after=$(tables)
[ "$before" = "$after" ] || fail "der Selbsttest hat Tabellen verändert"
echo "kelmora.exe unter Wine: Seite 1 → 2, Übersicht komprimiert als PDF"

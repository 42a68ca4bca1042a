#!/bin/sh
# Builds the fuzz targets (clang, libFuzzer, AddressSanitizer, UndefinedBehaviorSanitizer) in
# build/fuzz and runs one of them, at the lowest priority and one process at a time.
#
#   fuzz/run.sh TARGET [RUNS | SECONDSs] [extra libFuzzer options]
#   fuzz/run.sh open_read 10000000      # ten million executions
#   fuzz/run.sh append_edit 3600s       # one hour
#   fuzz/run.sh filter 0                # build and seed only
#   fuzz/run.sh append_edit replay      # run the saved findings (fuzz/crashes/TARGET-*) once
#
# TARGET: open_read, append_edit or filter. The corpus grows in build/fuzz/corpus/TARGET
# (seeded from the sample tables, fuzz/seeds/TARGET and fuzz/crashes/TARGET-*); crash inputs
# land in build/fuzz/artifacts/TARGET/. Replay one: build/fuzz/TARGET_fuzzer FILE
# (KELMORA_FUZZ_TRACE=1 makes append_edit print every operation).
set -eu

root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build/fuzz"
target=${1:?"usage: fuzz/run.sh open_read|append_edit|filter [RUNS|SECONDSs] [libFuzzer options]"}
amount=${2:-1000000}
[ $# -ge 2 ] && shift 2 || shift $#

case "$target" in
    open_read) max_len=65536 ;;
    append_edit) max_len=4096 ;;
    filter) max_len=512 ;;
    *) echo "unknown target: $target" >&2; exit 2 ;;
esac

if [ ! -f "$build/build.ninja" ]; then
    if [ -z "${CXX:-}" ]; then
        CXX=clang++
        for v in 19 18 17 16; do
            if command -v clang++-$v >/dev/null; then CXX=clang++-$v; break; fi
        done
    fi
    CXX=$CXX nice -n 19 cmake -S "$root/fuzz" -B "$build" -G Ninja >/dev/null
fi
nice -n 19 cmake --build "$build" -j1 --target "${target}_fuzzer" make_seeds

corpus="$build/corpus/$target"
artifacts="$build/artifacts/$target"
mkdir -p "$corpus" "$artifacts"
if [ "$target" = open_read ] && [ -z "$(ls -A "$corpus")" ]; then
    "$build/make_seeds" "${KELMORA_SAMPLES_DIR:-$root/../shared/paradox-samples}" "$corpus"
fi
if [ -d "$root/fuzz/seeds/$target" ]; then
    cp -n "$root/fuzz/seeds/$target"/* "$corpus"/ 2>/dev/null || true
fi
# The inputs of earlier findings seed the corpus too.
for f in "$root/fuzz/crashes/$target"-*; do
    if [ -f "$f" ]; then cp -n "$f" "$corpus"/; fi
done

if [ "$amount" = replay ]; then
    exec nice -n 19 "$build/${target}_fuzzer" "$root/fuzz/crashes/$target"-*
fi

[ "$amount" = 0 ] && exit 0
case "$amount" in
    *s) limit="-max_total_time=${amount%s}" ;;
    *) limit="-runs=$amount" ;;
esac

# One process (libFuzzer's default: no -jobs/-workers), at the lowest priority: the machine
# is shared.
exec nice -n 19 "$build/${target}_fuzzer" "$corpus" -artifact_prefix="$artifacts/" \
    -max_len="$max_len" -timeout=25 -rss_limit_mb=2048 -print_final_stats=1 "$limit" "$@"

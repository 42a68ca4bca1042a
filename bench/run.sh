#!/bin/sh
# Builds kelmora_bench in Release and runs it. Arguments go to the benchmark
# (--records N, --appends N, --dir DIR, --keep).
#   BUILD_DIR  build directory (default: build/bench in the repository)
#   JOBS       parallel build jobs (default: 1)
set -eu
repo=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$repo/build/bench}
cmake -S "$repo" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKELMORA_BUILD_GUI=OFF >/dev/null
cmake --build "$build" -j"${JOBS:-1}" --target kelmora_bench
exec "$build/bench/kelmora_bench" "$@"

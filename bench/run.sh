#!/bin/sh
# Builds a benchmark in Release and runs it; arguments go to the benchmark (see README.md).
#   BENCH      kelmora_bench (default), kelmora_billing_bench or kelmora_data_bench
#   BUILD_DIR  build directory (default: build/bench in the repository)
#   JOBS       parallel build jobs (default: 1)
set -eu
repo=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$repo/build/bench}
cmake -S "$repo" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKELMORA_BUILD_GUI=OFF >/dev/null
bench=${BENCH:-kelmora_bench}
cmake --build "$build" -j"${JOBS:-1}" --target "$bench"
exec "$build/bench/$bench" "$@"

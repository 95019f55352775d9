#!/usr/bin/env bash
# Builds the benchmarks (optimised) and runs them; each prints its own figures.
# Usage: scripts/bench.sh [bench_name ...]
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
export BUILD_DIR="${BENCH_BUILD_DIR:-build-bench}"
BUILD_TYPE=Release bash scripts/build.sh -DSELECTSQL_TESTS=OFF
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
    for f in bench/bench_*.cpp; do targets+=("$(basename "$f" .cpp)"); done
fi
for t in "${targets[@]}"; do
    echo "== $t"
    QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}" "$BUILD_DIR/bench/$t"
done

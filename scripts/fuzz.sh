#!/usr/bin/env bash
# Builds the libFuzzer targets of fuzz/ with clang and runs each one for a
# bounded time (FUZZ_SECONDS, default 60). Seeds: fuzz/seeds/<target>/.
# Usage: scripts/fuzz.sh [target ...]
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
BUILD_DIR="${FUZZ_BUILD_DIR:-build-fuzz}"
CC=clang CXX=clang++ cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DSELECTSQL_FUZZ=ON -DSELECTSQL_TESTS=OFF -DSELECTSQL_BENCH=OFF >/dev/null
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
    for f in fuzz/fuzz_*.cpp; do targets+=("$(basename "$f" .cpp)"); done
fi
cmake --build "$BUILD_DIR" -j"$(nproc)" --target "${targets[@]}"
status=0
for t in "${targets[@]}"; do
    corpus="fuzz/corpus-$t"
    mkdir -p "$corpus"
    seeds=()
    [ -d "fuzz/seeds/$t" ] && seeds=("fuzz/seeds/$t")
    echo "== $t (${FUZZ_SECONDS:-60} s)"
    QT_QPA_PLATFORM=offscreen "$BUILD_DIR/fuzz/$t" -max_total_time="${FUZZ_SECONDS:-60}" -timeout=10 \
        -rss_limit_mb=4096 -artifact_prefix="fuzz/" "$corpus" "${seeds[@]}" 2>&1 | tail -n 4 || status=1
done
exit $status

#!/usr/bin/env bash
# Builds in build-asan with AddressSanitizer and UndefinedBehaviorSanitizer and
# runs the tests there (with the loopback server). Extra arguments go to ctest.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
export BUILD_DIR=build-asan
BUILD_TYPE=Debug bash scripts/build.sh -DSELECTSQL_SANITIZE=ON -DSELECTSQL_BENCH=OFF
# Leak detection stays on; what system libraries keep until exit is listed in
# scripts/lsan.supp.
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0"
export LSAN_OPTIONS="suppressions=$PWD/scripts/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
bash scripts/with-fbserver.sh ctest --test-dir "$BUILD_DIR" --output-on-failure -j2 "$@"

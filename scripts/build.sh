#!/usr/bin/env bash
# Configures and builds the project in build/ (or the folder in $BUILD_DIR).
# Extra arguments go to cmake's configure step; $BUILD_TARGET, when set,
# builds only that target.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR="${BUILD_DIR:-build}"
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE="${BUILD_TYPE:-RelWithDebInfo}" "$@" >/dev/null
if [ -n "${BUILD_TARGET:-}" ]; then
    cmake --build "$BUILD_DIR" -j"$(nproc)" --target "$BUILD_TARGET"
else
    cmake --build "$BUILD_DIR" -j"$(nproc)"
fi

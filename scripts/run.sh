#!/usr/bin/env bash
# Installs what is needed, builds the program and starts it on its embedded
# default: a demo database and a Mirvane.ini beside the program.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
BUILD_TARGET=SelectSQL bash scripts/build.sh
BIN_DIR="${BUILD_DIR:-build}/app"
if [ -f scripts/demo.sh ]; then
    bash scripts/demo.sh "$BIN_DIR"
fi
exec "$BIN_DIR/SelectSQL" "$@"
